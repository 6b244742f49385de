#ifndef KORVEL_TESTS_TEXT_FILE_H
#define KORVEL_TESTS_TEXT_FILE_H

// Whole files as text, for tests that need no other support.

#include <fstream>
#include <iterator>
#include <string>

namespace korvel_test {

// The file's bytes; empty when it cannot be read.
inline std::string read_text_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace korvel_test

#endif
