// A program of the client library's own for the tests of the reading
// ahead: the library reads its description as it is loaded, so each run is
// a fresh process. Before it starts the requester it may wait a little and
// then move FROM over TO (a file replaced), copy FROM into TO in place, or
// point NWCALLS_CONFIG at FROM. It prints the start's code and then the
// file servers the home server's bindery lists, one a line. Told to exit
// with a status, it does so at once, as a program whose display is missing
// ends before it starts the requester.
// Usage: read_ahead_probe [replace|overwrite|point FROM [TO] | exit STATUS]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "nwcalls.h"

namespace {

bool overwrite(const char* from, const char* to) {
    std::ifstream in(from, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream out(to, std::ios::binary | std::ios::in | std::ios::out);
    out << text.str();
    return static_cast<bool>(out);
}

bool change_before_start(int argc, char** argv) {
    if (argc < 3) return true;
    // Long enough for the reading ahead to be done with the file.
    usleep(200 * 1000);
    if (strcmp(argv[1], "replace") == 0) return argc > 3 && rename(argv[2], argv[3]) == 0;
    if (strcmp(argv[1], "overwrite") == 0) return argc > 3 && overwrite(argv[2], argv[3]);
    if (strcmp(argv[1], "point") == 0) return setenv("NWCALLS_CONFIG", argv[2], 1) == 0;
    return false;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "exit") == 0) {
        usleep(static_cast<useconds_t>(atoi(argv[3])));
        exit(atoi(argv[2]));
    }
    if (!change_before_start(argc, argv)) {
        fprintf(stderr, "read_ahead_probe: the change before the start failed\n");
        return 2;
    }
    printf("start %04X\n", static_cast<unsigned>(NWCALLSINIT(nullptr, nullptr)));
    NWOBJ_ID scan = 0xFFFFFFFF;
    char name[NW_MAX_OBJECT_NAME_LEN];
    NWOBJ_TYPE type = 0;
    std::uint8_t properties = 0, flags = 0, security = 0;
    while (NWSCANOBJECT(1, "*", OT_FILE_SERVER, &scan, name, &type, &properties, &flags, &security) == NWE_OK)
        printf("%s\n", name);
    return 0;
}
