// Small questions and edits of a text the tests share: how often a piece
// stands in it, and the text with a piece replaced.
#pragma once

#include <cstddef>
#include <string>

namespace kelvora_test {

// How many times what stands in text, overlapping ones counted.
inline std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The text with its first what replaced by with (unchanged without one).
inline std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// The text with every what replaced by with.
inline std::string replaced_all(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}   // namespace kelvora_test
