// Texts on their way between the program's 8-bit world and a directory
// server's UTF-8 one: conversion, DN escaping, bindery-style name patterns,
// and a buffer that wipes what it held.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text.h"

namespace nwcalls::ldap {

// A text that holds a password (or anything else worth wiping) on its way
// to the server. Its bytes are wiped when it goes out of scope; it reserves
// its room up front so that no reallocation leaves a copy behind.
class Secret {
public:
    explicit Secret(std::size_t room);
    ~Secret();
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    std::string& text() { return m_text; }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

using nwcalls::latin1_to_utf8;

// Latin-1 for a UTF-8 text; false when the text is not valid UTF-8 or holds
// a character beyond U+00FF.
bool utf8_to_latin1(std::string_view in, std::string& out);

// One attribute value escaped for a distinguished name (RFC 4514), so that
// it can only ever name a single value of a single RDN.
std::string escape_dn_value(std::string_view utf8);

}   // namespace nwcalls::ldap

namespace nwcalls::ldap {

// One assertion value escaped for a search filter (RFC 4515): "*", "(",
// ")", "\" and NUL lose their meaning.
std::string escape_filter_value(std::string_view utf8);

}   // namespace nwcalls::ldap
