// A fresh temporary directory for a test, removed with all it holds when it
// goes; and whole files read and written, as logs and descriptions are.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;

private:
    std::string m_path;
};

namespace kelvora_test {

// The file's bytes; empty when it cannot be read.
std::string read_text(const std::string& path);
// Replaces the file's bytes; whether all were written.
bool write_text(const std::string& path, const std::string& text);

}   // namespace kelvora_test
