// A fresh process for the tests of how the directory module is found: it
// starts the requester on the description NWCALLS_CONFIG names, which opens
// the module when the description names a server of its kinds, and prints
// the start's code.
#include <stdio.h>

#include "nwcalls.h"

int main() {
    printf("0x%04X\n", NWCALLSINIT(nullptr, nullptr));
    return 0;
}
