// A text that held a password: read whole from a control, and wiped from
// memory when it goes.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include <win16.h>

class SecretText {
public:
    SecretText() = default;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { wipe(); }

    // The control's whole text, of any length.
    void read_from(HWND control) {
        wipe();
        int length = GetWindowTextLength(control);
        m_bytes.assign(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
        int got = GetWindowText(control, m_bytes.data(), static_cast<int>(m_bytes.size()));
        m_length = got < 0 ? 0 : static_cast<size_t>(got);
    }

    // A copy with every byte passed through a rule, like upper-casing.
    template <typename Rule>
    void assign_transformed(const SecretText& from, Rule rule) {
        wipe();
        m_bytes.assign(from.m_length + 1, '\0');
        for (size_t i = 0; i < from.m_length; ++i)
            m_bytes[i] = rule(from.m_bytes[i]);
        m_length = from.m_length;
    }

    const char* c_str() const { return m_bytes.empty() ? "" : m_bytes.data(); }
    std::string_view view() const { return {c_str(), m_length}; }

    void wipe() {
        if (!m_bytes.empty()) explicit_bzero(m_bytes.data(), m_bytes.size());
        m_bytes.clear();
        m_length = 0;
    }

private:
    std::vector<char> m_bytes;   // the text and its NUL
    size_t m_length = 0;
};
