// The appended file as the error output uses it, on either platform: a
// writer appends while this side reads at its own offsets and frees what it
// has read, and nothing the writer wrote is lost or changed by the freeing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/appended_file.h"

using KORVEL::platform::AppendedFile;
namespace fs = std::filesystem;

namespace {

// A file of its own under the temporary folder, removed at the end.
struct ScratchFile {
    fs::path path;
    explicit ScratchFile(const char* name) : path(fs::temp_directory_path() / name) { fs::remove(path); }
    ~ScratchFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
};

void append(std::FILE* writer, const std::string& text) {
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), writer), text.size());
    ASSERT_EQ(std::fflush(writer), 0);
}

// Everything from offset to the file's end, read in small pieces.
std::string read_from(AppendedFile& file, std::uint64_t offset) {
    std::string text;
    char buffer[1000];
    for (std::size_t got; (got = file.read_at(offset + text.size(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace

TEST(AppendedFile, ReadsWhatIsAppendedWhileFreeingWhatWasRead) {
    ScratchFile scratch("korvel-appended-file-test.txt");
    std::FILE* writer = std::fopen(scratch.path.string().c_str(), "ab");
    ASSERT_NE(writer, nullptr);
    AppendedFile file;
    ASSERT_TRUE(file.open(scratch.path.string()));
    std::uint64_t offset = 0;
    std::string expected;
    bool freed_every_time = true;
    for (int round = 0; round < 40; ++round) {
        std::string piece;
        for (int i = 0; i < 2000; ++i) {
            piece += "round " + std::to_string(round) + " line " + std::to_string(i) + "\n";
        }
        append(writer, piece);
        const std::string got = read_from(file, offset);
        EXPECT_EQ(got, piece) << "round " << round;
        offset += got.size();
        expected += piece;
        freed_every_time = file.free_before(offset) && freed_every_time;
    }
    std::fclose(writer);
    EXPECT_EQ(fs::file_size(scratch.path), expected.size());
    // Freeing moved no end: nothing is past the last read.
    EXPECT_EQ(read_from(file, offset), "");
    const std::int64_t on_disk = file.bytes_on_disk();
    std::printf("freed every time: %s; %lld bytes on disk for %zu\n", freed_every_time ? "yes" : "no",
                static_cast<long long>(on_disk), expected.size());
    if (freed_every_time && on_disk >= 0) {
        EXPECT_LT(on_disk, static_cast<std::int64_t>(expected.size() / 4));
    }
}

// Offsets past 4 GiB, as a long-running gnuplot's error output may reach:
// the file is made sparse by growing it, so it takes no disk.
TEST(AppendedFile, ReadsPastFourGibibytes) {
    ScratchFile scratch("korvel-appended-file-large.txt");
    const std::uint64_t start = (std::uint64_t{5} << 30) + 17;
    {
        std::FILE* create = std::fopen(scratch.path.string().c_str(), "wb");
        ASSERT_NE(create, nullptr);
        std::fclose(create);
    }
    std::error_code grown;
    fs::resize_file(scratch.path, start, grown);
    if (grown) {
        GTEST_SKIP() << "the file system takes no file of 5 GiB: " << grown.message();
    }
    std::FILE* writer = std::fopen(scratch.path.string().c_str(), "ab");
    ASSERT_NE(writer, nullptr);
    append(writer, "far out\n");
    std::fclose(writer);
    AppendedFile file;
    ASSERT_TRUE(file.open(scratch.path.string()));
    EXPECT_EQ(read_from(file, start), "far out\n");
    EXPECT_EQ(read_from(file, start + 4), "out\n");
}

TEST(AppendedFile, MissingFileDoesNotOpen) {
    ScratchFile scratch("korvel-appended-file-missing.txt");
    AppendedFile file;
    EXPECT_FALSE(file.open(scratch.path.string()));
    EXPECT_FALSE(file.is_open());
    char buffer[4];
    EXPECT_EQ(file.read_at(0, buffer, sizeof buffer), 0u);
    EXPECT_FALSE(file.free_before(1 << 20));
}
