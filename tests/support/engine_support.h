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
#include <string>
#include <thread>
#include <vector>

#include "engine/korvel.h"
#include "engine/text_routines.h"
#include "tests/support/standin.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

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
// test's lifetime; removed afterwards.
class PrivateTempFolder : public TempFolder {
public:
    explicit PrivateTempFolder(const std::string& name_part = "")
        : TempFolder(name_part), previous_(KORVEL::get_path_temp()) {
        KORVEL::set_path_temp(folder());
    }
    ~PrivateTempFolder() { KORVEL::set_path_temp(previous_); }

private:
    std::string previous_;
};

// Makes the recording stand-in the gnuplot of the plots created while it
// lives.
class Standin : public StandinProgram {
public:
    explicit Standin(const TempFolder& folder, const std::string& variables = "")
        : StandinProgram(folder, variables), previous_exe_(KORVEL::get_path_exe()) {
        KORVEL::set_path_exe(command());
    }
    ~Standin() { KORVEL::set_path_exe(previous_exe_); }

private:
    std::string previous_exe_;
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

}  // namespace korvel_test

#endif
