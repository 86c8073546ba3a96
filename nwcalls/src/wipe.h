// Wiping buffers that held a password.
#pragma once

#include <string.h>

#include <string>

namespace nwcalls {

inline void wipe(void* data, std::size_t size) {
    explicit_bzero(data, size);
}

// Wipes the string's whole buffer, not only its current length.
inline void wipe(std::string& text) {
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

}   // namespace nwcalls
