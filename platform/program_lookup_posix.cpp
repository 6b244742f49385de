// missing_program for POSIX: the first word of a command line looked up as
// /bin/sh would look it up.
#include <array>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/child_process.h"

namespace KORVEL::platform {

namespace {

// Words that sh runs itself or treats as syntax; a line starting with one of
// them says nothing about a program.
constexpr std::array<std::string_view, 34> shell_words = {
    "!",    "{",    "}",     "case",   "do",   "done", "elif",  "else", "esac",  "fi",    "for",     "if",
    "in",   "then", "until", "while",  ".",    ":",    "alias", "bg",   "break", "cd",    "command", "continue",
    "eval", "exec", "exit",  "export", "read", "set",  "shift", "trap", "type",  "ulimit"};

// Characters that make a line more than "program arguments...": quoting,
// expansion, redirection, lists, globs, comments, assignments.
constexpr std::string_view shell_operators = "|&;<>()$`\\\"'*?[]{}~#=%\n\t";

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> judge_path(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return path + " not found";
    }
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
        return path + " is not executable";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> missing_program(const std::string& command_line) {
    if (command_line.find_first_of(shell_operators) != std::string::npos) {
        return std::nullopt;
    }
    const std::size_t begin = command_line.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return std::nullopt;  // sh runs an empty line happily
    }
    const std::size_t end = command_line.find(' ', begin);
    const std::string word = command_line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    for (std::string_view keyword : shell_words) {
        if (word == keyword) {
            return std::nullopt;
        }
    }
    if (word.find('/') != std::string::npos) {
        return judge_path(word);
    }
    const char* path_variable = std::getenv("PATH");
    // sh's own default when PATH is unset.
    const std::string search = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = search.find(':', from);
        std::string folder = search.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (folder.empty()) {
            folder = ".";  // an empty entry is the current folder
        }
        if (is_executable_file(folder + "/" + word)) {
            return std::nullopt;
        }
        if (colon == std::string::npos) {
            return word + " not found on PATH";
        }
        from = colon + 1;
    }
}

}  // namespace KORVEL::platform
