#ifndef KORVEL_TESTS_SUPPORT_STANDIN_H
#define KORVEL_TESTS_SUPPORT_STANDIN_H

// The recording stand-in for gnuplot (tools/gnuplot-standin), for tests that
// compare the exact bytes Korvel sends.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

// A program that never starts the stand-in (a benchmark) is built without
// its path; one that tries to gets a clear error.
#ifndef KORVEL_STANDIN_PATH
#define KORVEL_STANDIN_PATH ""
#endif

namespace korvel_test {

// The stand-in, logging what it reads to log() and answering value queries
// from the given variable table, both kept in the folder. On Windows it runs
// from a copy in a folder whose name holds a blank, so that cmd.exe must take
// the quoted path as one word.
class StandinProgram {
public:
    explicit StandinProgram(const TempFolder& folder, const std::string& variables = "")
        : exe_(program_in(folder)), log_(folder.path() / "standin.log") {
        const fs::path table = folder.path() / "standin.vars";
        write_file(table, variables);
        set_environment("KORVEL_STANDIN_LOG", log_.string());
        set_environment("KORVEL_STANDIN_VARS", table.string());
    }
    StandinProgram(const StandinProgram&) = delete;
    StandinProgram& operator=(const StandinProgram&) = delete;

    // The path_exe text that starts it: the quoted path.
    std::string command() const { return "\"" + exe_.string() + "\""; }
    // Everything the stand-in has read so far.
    std::string log() const { return read_file(log_); }
    bool started() const { return fs::exists(log_); }

private:
    static fs::path built_program() {
        if (std::string(KORVEL_STANDIN_PATH).empty()) throw std::logic_error("built without KORVEL_STANDIN_PATH");
        return KORVEL_STANDIN_PATH;
    }
#ifdef _WIN32
    static fs::path program_in(const TempFolder& folder) {
        const fs::path exe = folder.path() / "stand in" / "gnuplot.exe";
        fs::create_directories(exe.parent_path());
        fs::copy_file(built_program(), exe, fs::copy_options::overwrite_existing);
        return exe;
    }
#else
    static fs::path program_in(const TempFolder&) { return built_program(); }
#endif

    fs::path exe_;
    fs::path log_;
};

}  // namespace korvel_test

#endif
