#ifndef KORVEL_TESTS_ENGINE_SUPPORT_H
#define KORVEL_TESTS_ENGINE_SUPPORT_H

// Helpers shared by the tests that drive KORVEL::Plot.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/korvel.h"
#include "engine/text_routines.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvel_test {

namespace fs = std::filesystem;

// What a call threw: the text, and whether it came as a C text (const char*)
// rather than a std::string. thrown is false when the call returned.
struct ThrownText {
    bool thrown = false;
    bool as_c_text = false;
    std::string text;
};

template <class Call>
ThrownText error_text_of(Call&& call) {
    ThrownText result;
    try {
        call();
    } catch (const std::string& text) {
        result = {true, false, text};
    } catch (const char* text) {
        result = {true, true, text};
    }
    return result;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& content) {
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

// Number of times line (a whole line) occurs in text.
inline int count_lines(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    int count = 0;
    for (std::string l; std::getline(in, l);) {
        count += l == line ? 1 : 0;
    }
    return count;
}

// The gnuplot command line that changes to folder.
inline std::string cd_line(const fs::path& folder) {
    return "cd '" + KORVEL::escape_single_quoted(folder.string()) + "'";
}

// A fresh folder of its own for one test, made Korvel's temporary folder
// (so value queries of parallel tests never share an exchange file) for the
// test's lifetime; removed afterwards. folder() ends with the separator.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(const std::string& name_part = "") : previous_(KORVEL::get_path_temp()) {
        static int serial = 0;
        const fs::path base = fs::temp_directory_path();
        for (;;) {
            root_ = base / ("korvel-test-" + std::to_string(process_id()) + "-" + std::to_string(++serial) + name_part);
            if (fs::create_directory(root_)) {
                break;
            }
        }
        KORVEL::set_path_temp(folder());
    }
    ~PrivateTempFolder() {
        KORVEL::set_path_temp(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const fs::path& path() const { return root_; }
    std::string folder() const { return root_.string() + "/"; }

private:
    static long process_id() {
#ifdef _WIN32
        return static_cast<long>(_getpid());
#else
        return static_cast<long>(::getpid());
#endif
    }

    std::string previous_;
    fs::path root_;
};

// Makes the recording stand-in the gnuplot of the plots created while it
// lives: it logs to log_path() and answers from the given variable table.
class Standin {
public:
    explicit Standin(const PrivateTempFolder& folder, const std::string& variables = "")
        : previous_exe_(KORVEL::get_path_exe()), log_(folder.path() / "standin.log") {
        const fs::path table = folder.path() / "standin.vars";
        write_file(table, variables);
        set_environment("KORVEL_STANDIN_LOG", log_.string());
        set_environment("KORVEL_STANDIN_VARS", table.string());
        KORVEL::set_path_exe(std::string("\"") + KORVEL_STANDIN_PATH + "\"");
    }
    ~Standin() { KORVEL::set_path_exe(previous_exe_); }
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    // Everything the stand-in has read so far.
    std::string log() const { return read_file(log_); }

private:
    std::string previous_exe_;
    fs::path log_;
};

// The file's text once it holds needle, or after ten seconds what it holds
// then: a child process writes at its own pace.
inline std::string wait_for_text(const fs::path& path, const std::string& needle) {
    std::string text = read_file(path);
    for (int i = 0; i < 1000 && text.find(needle) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = read_file(path);
    }
    return text;
}

// Waits (up to a generous limit) until the file holds at least `lines` whole
// lines and returns them; gnuplot writes asynchronously to its commands.
inline std::vector<std::string> wait_for_lines(const fs::path& file, std::size_t lines) {
    std::vector<std::string> found;
    for (int i = 0; i < 400; ++i) {
        found.clear();
        std::istringstream in(read_file(file));
        for (std::string line; std::getline(in, line);) found.push_back(line);
        const std::string all = read_file(file);
        if (found.size() >= lines && !all.empty() && all.back() == '\n') return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return found;
}

// Waits until a freshly started gnuplot answers value queries, within a few
// answer bounds. Gives up after a few tries.
inline bool wait_until_answering(KORVEL::Plot& plot, int tries = 10) {
    plot.command("korvel_test_ready = 1");
    for (int i = 0; i < tries; ++i) {
        if (plot.get_value_double("korvel_test_ready") == 1.0) return true;
    }
    return false;
}

// Contents of a golden file in tests/golden.
inline std::string golden(const std::string& name) {
    return read_file(fs::path(KORVEL_GOLDEN_DIR) / name);
}

}  // namespace korvel_test

#endif
