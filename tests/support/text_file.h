#ifndef KORVEL_TESTS_TEXT_FILE_H
#define KORVEL_TESTS_TEXT_FILE_H

// Whole files as text, and the environment the test's children inherit.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korvel_test {

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline void set_environment(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

// Contents of a golden file in tests/golden.
inline std::string golden(const std::string& name) {
    return read_file(std::filesystem::path(KORVEL_GOLDEN_DIR) / name);
}

}  // namespace korvel_test

#endif
