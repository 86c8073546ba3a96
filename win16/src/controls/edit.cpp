// Placeholder until this part of the layer is written.
#include "internal.h"
