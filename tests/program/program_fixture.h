// Shared pieces of the program's scenario tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "program_runner.h"

// A run on the shipped demo network, copied into a fresh state directory.
class DemoNetworkTest : public ::testing::Test {
protected:
    RunOptions options() const {
        RunOptions o;
        o.state_dir = m_dir.file("state");
        return o;
    }
    TempDir m_dir;
};

inline Step Keys(std::initializer_list<UINT> keys) {
    std::vector<UINT> list(keys);
    return [list](Script& s) {
        for (UINT k : list)
            s.key(k);
    };
}

// Types the three fields, starting from OldPasswordEdit.
inline Step Fill(const std::string& old_password, const std::string& new_password, const std::string& retyped) {
    return [=](Script& s) { s.fill_passwords(old_password, new_password, retyped); };
}

inline Step NoteFocus(const std::string& key) {
    return [key](Script& s) { s.note(key, s.focus()); };
}

// One step that does a, then b.
inline Step Then(Step a, Step b) {
    return [=](Script& s) {
        a(s);
        b(s);
    };
}

// The server list's rows, "1" for selected and "0" for not, top to bottom.
inline std::string selection(const Script& s) {
    std::string marks;
    for (bool selected : s.list_selection())
        marks += selected ? '1' : '0';
    return marks;
}
