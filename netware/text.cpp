// Text rules of the NetWare operations.
#include "netware/text.h"

#include <cstring>

std::string_view TrimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    // Empty or all-blank text ends here, since substr from npos would throw.
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(' ');
    // Both ends are inclusive, hence the 1: " AB " has first 1, last 2, length 2.
    return text.substr(first, last - first + 1);
}

std::string_view UpToNul(const char* buffer, std::size_t size) {
    const void* nul = std::memchr(buffer, '\0', size);
    // The view points into the caller's buffer and must not outlive it.
    return {buffer, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - buffer) : size};
}
