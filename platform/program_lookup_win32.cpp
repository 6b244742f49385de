#include "platform/program_lookup_win32.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "platform/child_process.h"
#include "platform/narrow_text.h"

namespace KORVEL::platform {

namespace {

// Splits a list such as PATH or PATHEXT at its semicolons; quotes around an
// entry (a PATH folder may be quoted) are dropped, empty entries left out.
std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> entries;
    std::string entry;
    bool quoted = false;
    for (const char c : list + ';') {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            if (!entry.empty()) entries.push_back(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    return entries;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The extensions cmd tries for a name without one, from PATHEXT; ".exe" is
// always among them.
std::vector<std::string> program_extensions() {
    std::vector<std::string> extensions = split_list(environment_value("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"));
    const bool has_exe =
        std::any_of(extensions.begin(), extensions.end(), [](const std::string& e) { return lower(e) == ".exe"; });
    if (!has_exe) extensions.push_back(".exe");
    return extensions;
}

// Whether the file name's last part has an extension of its own.
bool has_extension(const std::string& path) {
    const std::string::size_type dot = path.find_last_of('.');
    return dot != std::string::npos && path.find_first_of("\\/:", dot) == std::string::npos;
}

// Whether path, or path with one of cmd's extensions, is a file: what cmd
// would run for it.
bool program_exists(const std::string& path, const std::vector<std::string>& extensions) {
    if (file_exists(path)) return true;
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& e) { return file_exists(path + e); });
}

// cmd's own commands: a line that starts with one runs no program of that name.
bool is_builtin(const std::string& word) {
    static const char* const builtins[] = {
        "assoc", "break",    "call",  "cd",    "chdir",  "cls",   "color", "copy", "date",   "del",    "dir",
        "echo",  "endlocal", "erase", "exit",  "for",    "ftype", "goto",  "if",   "md",     "mkdir",  "mklink",
        "move",  "path",     "pause", "popd",  "prompt", "pushd", "rd",    "rem",  "ren",    "rename", "rmdir",
        "set",   "setlocal", "shift", "start", "time",   "title", "type",  "ver",  "verify", "vol"};
    // cmd knows its commands even when a dot or slash follows at once ("echo.", "cd\").
    std::string::size_type end = 0;
    while (end < word.size() && std::isalpha(static_cast<unsigned char>(word[end]))) ++end;
    if (end < word.size() && std::isdigit(static_cast<unsigned char>(word[end]))) return false;
    const std::string name = lower(word.substr(0, end));
    return std::any_of(std::begin(builtins), std::end(builtins), [&](const char* b) { return name == b; });
}

// The line's first word (without its quotes) when the line is a plain
// program call that may be judged: no cmd operator outside quotes, no
// variable to expand, no command of cmd's own.
std::optional<std::string> judged_program(const std::string& line) {
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && std::string("&|<>^()").find(c) != std::string::npos) {
            return std::nullopt;
        }
    }
    const std::string::size_type at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return std::nullopt;
    std::string word;
    if (line[at] == '"') {
        const std::string::size_type close = line.find('"', at + 1);
        if (close == std::string::npos) return std::nullopt;
        word = line.substr(at + 1, close - at - 1);
    } else {
        word = line.substr(at, line.find_first_of(" \t", at) - at);
        // A slash starts a switch for cmd, and these split or prefix a word.
        if (word.find_first_of("/,;=@") != std::string::npos) return std::nullopt;
    }
    if (word.empty() || word.find_first_of("%!*?") != std::string::npos || word[0] == ':' || is_builtin(word)) {
        return std::nullopt;
    }
    return word;
}

}  // namespace

std::wstring wide(const std::string& narrow) {
    const std::u16string text = narrow_to_utf16(narrow);
    return std::wstring(text.begin(), text.end());
}

bool file_exists(const std::string& path) {
    try {
        const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::optional<std::string> environment_value(const char* name) {
    try {
        const std::wstring wide_name = wide(name);
        const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
        if (size == 0) return std::nullopt;
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), &value[0], size);
        value.resize(length < size ? length : 0);
        return utf16_to_narrow(std::u16string(value.begin(), value.end()));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

std::optional<std::string> search_path(const std::string& name) {
    for (const std::string& folder : split_list(environment_value("PATH").value_or(""))) {
        const std::string candidate = join_path(folder, name);
        if (file_exists(candidate)) return candidate;
    }
    return std::nullopt;
}

// cmd runs a word with a backslash or a drive as a path, relative to the
// current folder; any other name it looks for in the current folder and then
// in PATH, trying PATHEXT's extensions on a name that has none.
std::optional<std::string> missing_program(const std::string& command_line) {
    const std::optional<std::string> word = judged_program(command_line);
    if (!word) return std::nullopt;
    const std::vector<std::string> extensions =
        has_extension(*word) ? std::vector<std::string>{} : program_extensions();
    if (word->find_first_of("\\/:") != std::string::npos) {
        if (program_exists(*word, extensions)) return std::nullopt;
        return *word + " not found";
    }
    if (program_exists(*word, extensions)) return std::nullopt;
    for (const std::string& folder : split_list(environment_value("PATH").value_or(""))) {
        if (program_exists(join_path(folder, *word), extensions)) return std::nullopt;
    }
    return *word + " not found on PATH";
}

}  // namespace KORVEL::platform
