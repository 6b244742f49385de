#include "tools/korvel-sheet/run/host_bridge.h"

#include <memory>
#include <stdexcept>

#include "tools/korvel-sheet/formula/ignore_case.h"
#include "tools/korvel-sheet/run/plot_message_reader.h"

namespace korvel_sheet {

std::uintptr_t sheet_id_of(int sheet) {
    const std::uintptr_t head = sheet_id / 1000 * 1000;
    return head + (sheet_id % 1000 + std::uintptr_t(sheet)) % 1000;
}

LoadedAddin load_addin_in_host(const std::string& path) {
    auto host = std::make_shared<xlhost::Host>(path, xlhost::Mode::excel12);
    if (host->auto_open() != 1) throw std::runtime_error("xlAutoOpen did not succeed");
    std::vector<std::string> names;
    for (const xlhost::Registration& r : host->registrations())
        if (r.accepted) names.push_back(r.function_text());
    if (names.empty()) throw std::runtime_error("it registered no worksheet function");

    LoadedAddin loaded;
    loaded.owner = host;
    xlhost::Host* h = host.get();
    loaded.functions.find = [names](const std::string& written) -> std::optional<std::string> {
        for (const std::string& n : names)
            if (equals_ignoring_case(n, written)) return n;
        return std::nullopt;
    };
    // An add-in without the peek still calculates; its plots' messages are
    // then not read, and nothing waits for its gnuplots. One without the
    // input state is an older build that has no held inline data, whose
    // message reads could land inside a block: it is not read either. One
    // that can mark calls lets its plots' gnuplots work side by side, read
    // once the calculation is done.
    using Ask = const char* (*)(const char*);
    using Mark = const char* (*)(const char*, unsigned long);
    using Stem = const char* (*)();
    auto peek = reinterpret_cast<Ask>(host->symbol("korvel_peek_plot_messages"));
    auto input_state = reinterpret_cast<Ask>(host->symbol("korvel_plot_input_state"));
    auto end_reason = reinterpret_cast<Ask>(host->symbol("korvel_plot_end_reason"));
    auto mark = reinterpret_cast<Mark>(host->symbol("korvel_plot_send_marker"));
    auto stem = reinterpret_cast<Stem>(host->symbol("korvel_runner_marker_stem"));
    auto asking = [](Ask ask) -> std::function<std::optional<std::string>(const std::string&)> {
        if (ask == nullptr) return nullptr;
        return [ask](const std::string& handle) -> std::optional<std::string> {
            const char* text = ask(handle.c_str());
            if (text == nullptr) return std::nullopt;
            return std::string(text);
        };
    };
    std::shared_ptr<PlotMessageReader> reader;
    if (peek && mark && stem) {
        MarkedPlots marked;
        marked.peek = asking(peek);
        marked.end_reason = asking(end_reason);
        marked.marker_stem = stem();
        marked.send_marker = [mark](const std::string& handle, unsigned long serial) -> std::optional<std::string> {
            const char* text = mark(handle.c_str(), serial);
            if (text == nullptr) return std::nullopt;
            return std::string(text);
        };
        reader = std::make_shared<PlotMessageReader>(std::move(marked));
    } else if (peek && input_state) {
        reader = std::make_shared<PlotMessageReader>(asking(peek), asking(input_state), asking(end_reason));
    }
    loaded.functions.call = [h, reader](const std::string& name, const std::vector<ArgValue>& args,
                                        const CellAddress& caller) {
        // The arguments are the emulator's values already: they cross as they are.
        if (reader) reader->before_call(name, args);
        h->set_caller(xlhost::Caller::cell(sheet_id_of(caller.sheet), caller.row, caller.column));
        return shown_value(h->call(name, args));
    };
    if (reader) {
        loaded.functions.after_call = [reader](const std::string& function, const std::vector<ArgValue>& args,
                                               const CellAddress& caller, const CellValue& shown) {
            return reader->after_call(function, args, caller, shown);
        };
        loaded.functions.settle = [reader] { return reader->settle(); };
    }
    return loaded;
}

}  // namespace korvel_sheet
