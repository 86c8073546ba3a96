// A completion code as the tests print it: "0x89D8".
#pragma once

#include <cstdio>
#include <string>

namespace kelvora_test {

inline std::string hex(unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

}   // namespace kelvora_test
