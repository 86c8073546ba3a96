/*
 * Supplies an empty resource table: no entries, a count of zero.
 */
#include "resources.h"

const MODULERESOURCES& ProgramResources() {
    static const MODULERESOURCES none{nullptr, 0};
    return none;
}
