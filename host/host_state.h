#ifndef KORVEL_HOST_HOST_STATE_H
#define KORVEL_HOST_HOST_STATE_H

// Inside the emulator: what one Host keeps, shared by the files that play
// Excel's parts (host.cpp, memory_ledger.cpp, excel_functions.cpp).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/value.h"
#include "host/oper_codec.h"

namespace xlhost {

// Excel's names (of functions, of sheets) ignore case: their lower-case form.
std::string lower(std::string s);

struct HostState {
    struct Handout {
        std::string origin;
        codec::Blocks blocks;
    };

    Mode mode = Mode::excel12;
    std::string addin_path;
    std::string addin_name;
    void* callbacks = nullptr;
    void* addin = nullptr;
    bool opened = false;

    bool inside = false;
    std::string entry;
    std::string breach;

    std::vector<Registration> registrations;
    struct Callable {
        std::size_t registration;
        void* procedure;
    };
    std::unordered_map<std::string, Callable> callable;  // by lower-case Excel name; the latest wins
    Caller caller;
    bool caller_as_ref = false;
    bool wizard = false;
    std::uintptr_t main_window = 0x5A17C0DE;
    std::map<std::tuple<std::uintptr_t, long long, long long>, Value> cells;
    std::map<std::uintptr_t, std::string> sheet_names;
    std::map<int, std::deque<int>> failures;
    std::map<int, std::size_t> counts;
    double next_register_id = 1;

    std::unordered_map<const void*, Handout> handouts;
    std::unordered_map<const void*, std::string> given_back;  // memory already freed, by origin
    codec::Blocks argument_blocks;                            // the current call's arguments
    std::vector<codec::Region> returned;                      // bytes of the last result
    std::string returned_by;

    ~HostState();

    void record_breach(const std::string& what) {
        if (breach.empty()) breach = what;
    }

    void throw_breach() {
        if (breach.empty()) return;
        std::string what = std::move(breach);
        breach.clear();
        throw HostError(what);
    }

    Value read_cells(std::uintptr_t sheet, long long r1, long long r2, long long c1, long long c2) const;
    codec::CellReader reader() const;

    // Runs one entry point of the add-in: callbacks are allowed meanwhile, and
    // an exception that escapes is a breach.
    template <class F>
    auto enter(const std::string& what, F&& f) {
        verify_returned();
        inside = true;
        entry = what;
        struct Leave {
            bool& inside;
            ~Leave() { inside = false; }
        } leave{inside};
        try {
            return f();
        } catch (...) {
            inside = false;
            record_breach("an exception escaped from " + what + " into Excel");
            throw_breach();
            throw;
        }
    }

    // The memory ledger (memory_ledger.cpp): what Excel hands out and gets back.
    bool in_arguments(const void* p) const;
    void verify_returned();
    void check_given_back(const std::string& what);
    template <class Oper>
    void hand_out(Oper& result, codec::Blocks blocks, const std::string& origin);
    template <class Oper>
    void hand_out_value(Oper& result, const Value& v, const std::string& origin);
    template <class Oper>
    void hand_out_ref(Oper& result, std::uintptr_t sheet, const std::vector<typename codec::Traits<Oper>::Ref>& areas,
                      const std::string& origin);
    template <class Oper>
    void give_back(const Oper* op);
    template <class Oper>
    Value take_result(void* raw, const std::string& what);

    // The Excel functions the emulator answers (excel_functions.cpp).
    template <class Oper>
    int dispatch(int xlfn, int count, Oper** args, Oper* result);
    template <class Oper>
    int do_register(int count, Oper** args, Oper* result);
    template <class Oper>
    int do_coerce(int count, Oper** args, Oper* result);
    template <class Oper>
    int do_caller(Oper* result);
    template <class Oper>
    int do_sheet_id(int count, Oper** args, Oper* result);
    template <class Oper>
    void do_hwnd(Oper* result) const;
};

}  // namespace xlhost

#endif
