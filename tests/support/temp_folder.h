#ifndef KORVEL_TESTS_SUPPORT_TEMP_FOLDER_H
#define KORVEL_TESTS_SUPPORT_TEMP_FOLDER_H

// A fresh folder for one test or one benchmark run.

#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace korvel_test {

namespace fs = std::filesystem;

// A fresh folder of its own under the system's temporary folder, removed with
// everything in it at the end. folder() ends with the platform's separator,
// as Korvel's folder texts do. On Windows its name holds blanks, so that
// every path under it must be quoted to work.
class TempFolder {
public:
    explicit TempFolder(const std::string& name_part = "") {
        static int serial = 0;
        const fs::path base = base_folder();
        for (;;) {
            path_ = base / (stem() + std::to_string(++serial) + name_part);
            if (fs::create_directory(path_)) break;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
#ifdef _WIN32
    std::string folder() const { return path_.string() + "\\"; }
#else
    std::string folder() const { return path_.string() + "/"; }
#endif

private:
#ifdef _WIN32
    // The user's temporary folder as the system reports it, in the ANSI code page.
    static fs::path base_folder() {
        char buffer[MAX_PATH + 1] = {};
        const DWORD n = ::GetTempPathA(sizeof buffer, buffer);
        return n > 0 && n < sizeof buffer ? fs::path(std::string(buffer, n)) : fs::path();
    }
    static std::string stem() { return "korvel win " + std::to_string(::GetCurrentProcessId()) + " "; }
#else
    static fs::path base_folder() { return fs::temp_directory_path(); }
    static std::string stem() { return "korvel-test-" + std::to_string(static_cast<long>(::getpid())) + "-"; }
#endif

    fs::path path_;
};

}  // namespace korvel_test

#endif
