#ifndef KORVEL_TESTS_SUPPORT_WORKBOOK_H
#define KORVEL_TESTS_SUPPORT_WORKBOOK_H

// Korvel's built library as an Excel add-in in the host emulator, for the
// tests and benchmarks that call the worksheet functions as Excel does.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/korvel.h"
#include "host/host.h"
#include "tests/support/library_symbols.h"
#include "tests/support/standin.h"
#include "tests/support/temp_folder.h"

namespace korvel_test {

using xlhost::Caller;
using xlhost::Mode;
using xlhost::Value;

// The emulator's default sheet: 305419896 in decimal, so its keys end in _896.
constexpr std::uintptr_t sheet_896 = 0x12345678;

// The cell named like "C5" or "AB12" on the given sheet.
inline Caller cell_at(const std::string& a1, std::uintptr_t sheet = sheet_896) {
    int column = 0;
    std::size_t i = 0;
    for (; i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z'; ++i) column = column * 26 + (a1[i] - 'A' + 1);
    return Caller::cell(sheet, std::stoi(a1.substr(i)) - 1, column - 1);
}

// What a cell shows, as text: the text itself, or the value's short form in
// angle brackets (<#VALUE!>, <null>, <1.5>) for anything that is not a text.
inline std::string shown(const Value& value) {
    if (value.null_result()) return "<null>";
    if (value.kind() == Value::Kind::text) return value.text_value();
    return "<" + value.describe() + ">";
}

// Where a Workbook reads and makes the library's settings.
struct LibrarySettings {
    GetText get_temp;
    SetText set_temp;
    GetText get_exe;
    SetText set_exe;
};

// The settings of the copy a program links: the emulator's load of the
// library finds that copy already loaded.
inline const LibrarySettings* linked_settings() {
    static const LibrarySettings linked{&KORVEL::get_path_temp, &KORVEL::set_path_temp, &KORVEL::get_path_exe,
                                        &KORVEL::set_path_exe};
    return &linked;
}

// How a Workbook is set up.
struct BookSetup {
    Mode mode = Mode::excel12;
    std::string library = KORVEL_LIBRARY_PATH;
    bool set_temp = true;                // a folder as the library's temporary folder while the book lives:
    const TempFolder* folder = nullptr;  // this one, or else a fresh one of the book's own
    bool standin = false;                // the recording stand-in, logging into that folder, as gnuplot
    std::string standin_variables;
    std::string name_part;                      // in the name of the book's own folder
    bool must_open = false;                     // throw std::runtime_error when xlAutoOpen fails
    const LibrarySettings* settings = nullptr;  // or else through the library's exports
};

// The library loaded in the emulator under one interface and opened
// (xlAutoOpen), with a temp folder and gnuplot of the book's own while it
// lives; the old settings come back before it unloads. A program that does
// not link the library sets them through the library's exports.
class Workbook {
public:
    // For a program that links the library.
    explicit Workbook(Mode mode = Mode::excel12, bool with_standin = false, const std::string& name_part = "")
        : Workbook(BookSetup{mode, KORVEL_LIBRARY_PATH, true, nullptr, with_standin, "", name_part, false,
                             linked_settings()}) {}
    explicit Workbook(const BookSetup& setup) : host_(std::make_unique<xlhost::Host>(setup.library, setup.mode)) {
        settings_ =
            setup.settings != nullptr
                ? *setup.settings
                : LibrarySettings{exported<GetText>(get_path_temp_symbol), exported<SetText>(set_path_temp_symbol),
                                  exported<GetText>(get_path_exe_symbol), exported<SetText>(set_path_exe_symbol)};
        if (setup.set_temp) {
            if (setup.folder == nullptr) own_temp_.emplace(setup.name_part);
            temp_ = setup.folder != nullptr ? setup.folder : &*own_temp_;
            previous_temp_ = settings_.get_temp();
            settings_.set_temp(temp_->folder());
        }
        if (setup.standin) {
            if (temp_ == nullptr) throw std::logic_error("the stand-in logs into the book's temp folder");
            standin_.emplace(*temp_, setup.standin_variables);
            previous_exe_ = settings_.get_exe();
            settings_.set_exe(standin_->command());
        }
        opened_ = host_->auto_open();
        if (setup.must_open && opened_ != 1) throw std::runtime_error("xlAutoOpen failed");
    }
    ~Workbook() { unload(); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    xlhost::Host& host() { return *host_; }
    int opened() const { return opened_; }
    const TempFolder& temp() const { return *temp_; }
    const StandinProgram& standin() const { return *standin_; }
    std::string log() const { return standin_ ? standin_->log() : std::string(); }

    // Calls from the given cell (or VBA) from now on.
    void from(const Caller& caller) { host_->set_caller(caller); }
    void from(const std::string& a1) { host_->set_caller(cell_at(a1)); }

    // What the cell shows after calling the function with these arguments.
    std::string call(const std::string& function, const std::vector<Value>& args = {}) {
        return shown(host_->call(function, args));
    }

    // The text the cell shows where the function must succeed: throws when it
    // answers an error text or anything but a text (a benchmark must not time
    // failures).
    std::string checked_call(const std::string& function, const std::vector<Value>& args = {}) {
        const Value v = host_->call(function, args);
        if (v.kind() != Value::Kind::text || v.text_value().rfind("#Err", 0) == 0) {
            throw std::runtime_error(function + " answered " + v.describe());
        }
        return v.text_value();
    }

    // Sets one of the library's text settings through its export
    // (set_path_exe_symbol, ...).
    void set_text(const char* symbol, const std::string& text) { exported<SetText>(symbol)(text); }

    // Unloads the library (xlAutoClose first): its plots close, so the
    // stand-in's log is complete. The temp folder stays until the book ends.
    void unload() {
        if (!host_) return;
        if (previous_exe_) settings_.set_exe(*previous_exe_);
        if (previous_temp_) settings_.set_temp(*previous_temp_);
        host_.reset();
    }

private:
    template <class Function>
    Function exported(const char* symbol) const {
        const auto function = reinterpret_cast<Function>(host_->symbol(symbol));
        if (function == nullptr) throw std::runtime_error(std::string("the library exports no ") + symbol);
        return function;
    }

    std::optional<TempFolder> own_temp_;
    const TempFolder* temp_ = nullptr;
    std::optional<StandinProgram> standin_;
    std::unique_ptr<xlhost::Host> host_;
    LibrarySettings settings_{};
    std::optional<std::string> previous_temp_;
    std::optional<std::string> previous_exe_;
    int opened_ = 0;
};

}  // namespace korvel_test

#endif
