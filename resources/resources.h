// The program's resources as the build embeds them: the icon (resource 1),
// the eight button pictures and the name table that finds them by name.
#pragma once

#include <win16_host.h>

const MODULERESOURCES& ProgramResources();
