#ifndef KORVEL_BENCH_TEMP_DIR_H
#define KORVEL_BENCH_TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvel_bench {

// A private folder for one benchmark run (under $TMPDIR or /tmp), removed
// with everything in it at the end.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvel-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a folder from " + pattern);
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as Korvel's folder texts end: with the separator.
    std::string folder() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

}  // namespace korvel_bench

#endif
