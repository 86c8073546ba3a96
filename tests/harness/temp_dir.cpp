// Temporary directories and whole files for tests.
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs the string's own
    // writable buffer.
    char* made = mkdtemp(pattern.data());
    // An empty path marks a folder that could not be made; the destructor then removes nothing.
    m_path = made != nullptr ? made : "";
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    kelvora_test::write_text(file(name), content);
}

std::string TempDir::read(const std::string& name) const {
    return kelvora_test::read_text(file(name));
}

namespace kelvora_test {

std::string read_text(const std::string& path) {
    // A file that does not open yields no bytes, hence an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}   // namespace kelvora_test
