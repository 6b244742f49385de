// The worksheet functions of the built add-in, loaded by the Excel host
// emulator (version 12) and called with fuzzed values from fuzzed cells, in
// fuzzed order, with handles that earlier calls returned, mutated or not.
// gnuplot is a sink ("cat > /dev/null"), so no value query is ever answered.
//
// After every call: no breach of Excel's rules, nothing Excel handed out is
// still outstanding. After every input, once its plots are removed: no child
// process (live or zombie) and no descriptor is left over.
//
// keep is never set here: a kept plot's gnuplot and pipe live on by design
// until the host ends, which a long fuzzing run cannot afford.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/korvel.h"
#include "host/host.h"
#include "tests/support/process_support.h"

using xlhost::Caller;
using xlhost::Value;

namespace {

struct Function {
    const char* name;
    int arguments;
};

const Function functions[] = {
    {"PlotCreate", 5},        {"PlotPermanent", 2},     {"PlotRemove", 1}, {"PlotCurrentDir", 1}, {"PlotCommand", 2},
    {"PlotCommand_arrow", 3}, {"PlotCommand_label", 4}, {"PlotVec", 8},    {"PlotMessages", 1},
};

void fail(const std::string& why) {
    std::fprintf(stderr, "worksheet fuzz: %s\n", why.c_str());
    std::abort();
}

// Valid UTF-8 from any bytes: ASCII as it is (controls, quotes and line
// breaks included), other bytes as one of a few multi-byte characters.
std::string utf8_text(const std::string& bytes) {
    static const char* const wide[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD"};
    std::string text;
    for (unsigned char c : bytes) {
        if (c < 0x80)
            text += static_cast<char>(c);
        else
            text += wide[c % 4];
    }
    return text;
}

class Session {
public:
    Session(xlhost::Host& host, FuzzedDataProvider& in) : host_(host), in_(in) {}

    void run() {
        const int calls = in_.ConsumeIntegralInRange<int>(1, 12);
        for (int i = 0; i < calls && in_.remaining_bytes() > 0; ++i) call_one();
        remove_everything();
    }

private:
    Caller caller() {
        switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: return Caller::vba();
            case 1:
                return Caller::cell(in_.ConsumeIntegral<std::uint32_t>(), in_.ConsumeIntegralInRange<int>(0, 1048575),
                                    in_.ConsumeIntegralInRange<int>(0, 16383));
            case 2: {
                const int row = in_.ConsumeIntegralInRange<int>(0, 20);
                const int column = in_.ConsumeIntegralInRange<int>(0, 20);
                return Caller::range(305419896, row, row + in_.ConsumeIntegralInRange<int>(0, 3), column,
                                     column + in_.ConsumeIntegralInRange<int>(0, 3));
            }
            default:
                return Caller::cell(305419896, in_.ConsumeIntegralInRange<int>(0, 3),
                                    in_.ConsumeIntegralInRange<int>(0, 3));
        }
    }

    double number() {
        static const double interesting[] = {
            0,      -1,    1,      2.9,          -2.9,          0.5,       300,        1e300,
            -1e300, 1e-97, -1e-97, 2147483648.0, -2147483649.0, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0};
        if (in_.ConsumeBool()) return in_.PickValueInArray(interesting);
        return in_.ConsumeFloatingPoint<double>();
    }

    std::string text() {
        if (!handles_.empty() && in_.ConsumeBool()) {
            std::string handle =
                *std::next(handles_.begin(), in_.ConsumeIntegralInRange<std::size_t>(0, handles_.size() - 1));
            switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
                case 0: return handle;
                case 1: return handle.substr(0, in_.ConsumeIntegralInRange<std::size_t>(0, handle.size()));
                case 2: return handle + utf8_text(in_.ConsumeRandomLengthString(8));
                default: return utf8_text(in_.ConsumeRandomLengthString(8)) + handle;
            }
        }
        return utf8_text(in_.ConsumeRandomLengthString(48));
    }

    Value scalar() {
        switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
            case 0: return Value::missing();
            case 1: return Value::nil();
            case 2: return Value::number(number());
            case 3: return Value::boolean(in_.ConsumeBool());
            case 4: return Value::error(in_.PickValueInArray({0, 7, 15, 23, 29, 36, 42, 43}));
            default: return Value::text(text());
        }
    }

    Value value() {
        const int kind = in_.ConsumeIntegralInRange<int>(0, 9);
        if (kind == 0) {
            std::size_t rows = in_.ConsumeIntegralInRange<std::size_t>(0, 4);
            std::size_t columns = in_.ConsumeIntegralInRange<std::size_t>(0, 4);
            if (rows == 0 || columns == 0) rows = columns = 1;
            std::vector<Value> cells;
            for (std::size_t i = 0; i < rows * columns; ++i) {
                Value cell = scalar();
                cells.push_back(cell.kind() == Value::Kind::missing ? Value::nil() : cell);
            }
            return Value::array(rows, columns, cells);
        }
        if (kind == 1) {
            const std::size_t length = in_.ConsumeIntegralInRange<std::size_t>(1, 2000);
            std::vector<double> numbers(length);
            for (double& n : numbers) n = in_.remaining_bytes() > 0 ? number() : 1.5;
            return in_.ConsumeBool() ? Value::number_column(numbers) : Value::numbers_array(1, length, numbers);
        }
        return scalar();
    }

    void call_one() {
        const Function& f = functions[in_.ConsumeIntegralInRange<std::size_t>(0, 7)];
        host_.set_caller(caller());
        host_.set_wizard_open(in_.ConsumeIntegralInRange<int>(0, 31) == 0);
        std::vector<Value> args;
        const int count = in_.ConsumeIntegralInRange<int>(0, f.arguments);
        for (int i = 0; i < count; ++i) args.push_back(value());
        if (f.name == std::string("PlotCreate") && args.size() > 1 && args[1].kind() != Value::Kind::missing) {
            args[1] = Value::boolean(false);
        }
        Value shown;
        try {
            shown = host_.call(f.name, args);
        } catch (const xlhost::HostError& e) {
            fail(std::string(f.name) + " broke Excel's rules: " + e.what());
        }
        if (host_.outstanding() != 0) fail(std::string(f.name) + " kept a value Excel handed out");
        if (shown.kind() == Value::Kind::text && shown.text_value().find('@') != std::string::npos) {
            seen_.insert(shown.text_value());
            if (handles_.size() < 32) handles_.insert(shown.text_value());
        }
    }

    // Every plot made during the input goes: each handle seen is tried with
    // every key it could carry, whichever of its "@" the name ends at.
    void remove_everything() {
        host_.set_wizard_open(false);
        std::set<std::string> keys;
        for (const std::string& h : seen_) {
            for (std::size_t i = h.find('@'); i != std::string::npos; i = h.find('@', i + 1)) {
                for (std::size_t j = h.find('@', i + 1); j != std::string::npos; j = h.find('@', j + 1)) {
                    keys.insert(h.substr(i + 1, j - i - 1));
                }
            }
        }
        for (const std::string& key : keys) {
            const Value r = host_.call("PlotRemove", {Value::text("x@" + key + "@0")});
            if (std::getenv("KORVEL_FUZZ_VERBOSE"))
                std::fprintf(stderr, "remove [%s] -> %s\n", key.c_str(), r.describe().c_str());
        }
        host_.check();
    }

    xlhost::Host& host_;
    FuzzedDataProvider& in_;
    std::set<std::string> handles_;  // what later calls pick from
    std::set<std::string> seen_;     // every handle returned, for the clean-up
};

// Children of this process, zombies included ("pid state name" each), and
// its open descriptors.
std::vector<std::string> children() {
    std::vector<std::string> found;
    const int self = static_cast<int>(::getpid());
    for (const korvel_test::ProcessInfo& p : korvel_test::all_processes()) {
        // The sanitizers' symbolizer is the fuzzer's own child, not a plot's.
        if (p.ppid == self && p.name != "llvm-symbolizer")
            found.push_back(std::to_string(p.pid) + " " + p.state + " " + p.name);
    }
    return found;
}

int descriptor_count() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

xlhost::Host* host = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string temp = [] {
        char folder[] = "/tmp/korvel-worksheet-fuzz-XXXXXX";
        if (::mkdtemp(folder) == nullptr) fail("no temp folder");
        return std::string(folder) + "/";
    }();
    KORVEL::set_path_temp(temp);
    KORVEL::set_path_exe("cat > /dev/null");
    // The sink never answers: a query gives up after a few milliseconds.
    KORVEL::set_time_limits(2, 2, 0.003);
    host = new xlhost::Host(KORVEL_LIBRARY_PATH, xlhost::Mode::excel12);
    if (host->auto_open() != 1) fail("xlAutoOpen failed");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Compared within the input: between inputs libFuzzer may start a
    // symbolizer of its own.
    const std::vector<std::string> children_before = children();
    const int descriptors_before = descriptor_count();
    FuzzedDataProvider in(data, size);
    Session(*host, in).run();
    if (const std::vector<std::string> left = children(); left != children_before) {
        std::string all;
        for (const std::string& c : left) all += "\n  " + c;
        fail("child processes left after every plot was removed:" + all);
    }
    if (const int descriptors = descriptor_count(); descriptors != descriptors_before) {
        fail(std::to_string(descriptors - descriptors_before) + " descriptor(s) left after every plot was removed");
    }
    return 0;
}
