// The C++ examples run as a user runs them, each drawing its PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

namespace {

namespace fs = std::filesystem;

// name=program pairs, as the build lists them.
std::vector<std::pair<std::string, std::string>> examples() {
    std::vector<std::pair<std::string, std::string>> found;
    std::istringstream in(KORVEL_CPP_EXAMPLES);
    for (std::string item; std::getline(in, item, ',');) {
        const auto eq = item.find('=');
        found.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return found;
}

// Width and height from a PNG's header chunk, or nothing when file is no PNG.
std::pair<unsigned, unsigned> png_size(const std::string& bytes) {
    const std::string signature = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.compare(0, signature.size(), signature) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto be32 = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {be32(16), be32(20)};
}

TEST(CppExamples, EachRunsAndDrawsItsPng) {
    const auto all = examples();
    ASSERT_EQ(all.size(), 5u);
    for (const auto& [name, program] : all) {
        SCOPED_TRACE(name);
        korvel_test::TempFolder folder;
        const fs::path png = fs::path(folder.folder()) / (name + ".png");
        const std::string command = "cd '" + folder.folder() + "' && '" + program + "' '" + png.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string bytes = korvel_test::read_file(png);
        const auto [width, height] = png_size(bytes);
        EXPECT_GE(width, 640u);
        EXPECT_GE(height, 400u);
        // A drawn plot, not an empty canvas: far more than a blank PNG's bytes.
        EXPECT_GT(bytes.size(), 10000u);
    }
}

}  // namespace
