// The kit's conversions of arbitrary Excel values, under both interfaces:
// the input's first byte picks version 12 (XLOPER12, low bit clear) or
// version 4 (XLOPER, low bit set), and the program plays Excel through a
// binding of the kit to its own callbacks.
//
// "Arbitrary" means: any type tag, memory bits included, any union contents,
// counted strings of every count (past Excel's maximum too) and arrays of
// every shape (0 x N and N x 0 with huge N, nested arrays), always in
// memory that really holds what the header describes (a count never exceeds
// its buffer, as no host could lay that out). Excel's answers to the kit's
// calls are arbitrary too: any return code, and on success any well-formed
// value of any type. Nothing may crash, and every value Excel hands out must
// come back through xlFree exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/narrow_text.h"
#include "tests/support/excel_memory.h"
#include "xlkit/oper_traits.h"
#include "xlkit/xlkit.h"

using namespace KORVEL::xlkit;

namespace {

using detail::CharOf;
using detail::OperTraits;

// The longest text the kit may keep: in a value it builds for a call, and
// in a worksheet result (one byte less under version 4).
template <class Oper>
constexpr std::size_t text_limit = OperTraits<Oper>::version == 12 ? 32767 : 255;
template <class Oper>
constexpr std::size_t result_text_limit = OperTraits<Oper>::version == 12 ? 32767 : 254;

void check(bool condition) {
    if (!condition) std::abort();
}

using Blocks = std::vector<std::unique_ptr<unsigned char[]>>;

void* allocate(Blocks& blocks, std::size_t bytes) {
    // Exactly the bytes asked for, so that reading one past them is caught.
    blocks.emplace_back(new unsigned char[bytes == 0 ? 1 : bytes]());
    return blocks.back().get();
}

// Builds well-formed values of any kind from the fuzzer's bytes.
template <class Oper>
class ValueMaker {
    using Char = CharOf<Oper>;

public:
    explicit ValueMaker(FuzzedDataProvider& in) : in_(in) {}

    void make(Oper& op, Blocks& blocks, int depth = 0) {
        static const xl::DWORD kinds[] = {xl::xltypeNum, xl::xltypeStr,  xl::xltypeBool,  xl::xltypeRef,
                                          xl::xltypeErr, xl::xltypeFlow, xl::xltypeMulti, xl::xltypeMissing,
                                          xl::xltypeNil, xl::xltypeSRef, xl::xltypeInt,   xl::xltypeBigData};
        op = Oper{};
        const unsigned choice = in_.ConsumeIntegralInRange<unsigned>(0, 13);
        xl::DWORD type = 0;
        if (choice < 12) {
            type = kinds[choice];
        } else {
            type = in_.ConsumeIntegral<std::uint16_t>();  // any tag at all, combinations and unknown bits
        }
        if (in_.ConsumeIntegralInRange<int>(0, 15) == 0)
            type |= in_.PickValueInArray({xl::xlbitXLFree, xl::xlbitDLLFree});
        const xl::DWORD base = type & xl::xltypeMask;
        if (base == xl::xltypeStr) {
            make_text(op, blocks);
        } else if (base == xl::xltypeMulti) {
            make_array(op, blocks, depth);
        } else if (base == xl::xltypeRef) {
            make_reference(op, blocks);
        } else if (base == xl::xltypeNum) {
            const auto bits = in_.ConsumeIntegral<std::uint64_t>();  // NaNs and infinities included
            std::memcpy(&op.val.num, &bits, sizeof bits);
        } else {
            // Every other kind holds no pointer that the kit may follow, so any
            // bytes are well-formed: flows, big data, sheet references, unknowns.
            std::vector<std::uint8_t> raw = in_.ConsumeBytes<std::uint8_t>(sizeof op.val);
            if (base == xl::xltypeBigData || (base & ~(xl::xltypeStr | xl::xltypeMulti | xl::xltypeRef)) != base) {
                raw.assign(raw.size(), 0);  // tags that mix pointer kinds keep null pointers
            }
            if (!raw.empty()) std::memcpy(&op.val, raw.data(), raw.size());
        }
        op.xltype = static_cast<decltype(op.xltype)>(type);
    }

private:
    void make_text(Oper& op, Blocks& blocks) {
        if (in_.ConsumeIntegralInRange<int>(0, 31) == 0) {
            op.val.str = nullptr;
            return;
        }
        std::size_t count = 0;
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: count = in_.ConsumeIntegralInRange<std::size_t>(0, 40); break;
            case 1: count = in_.PickValueInArray<std::size_t>({254, 255, 32766, 32767, 32768, 65535}); break;
            default: count = in_.ConsumeIntegralInRange<std::size_t>(0, 300); break;
        }
        count = std::min<std::size_t>(count, std::numeric_limits<std::make_unsigned_t<Char>>::max());
        auto* chars = static_cast<Char*>(allocate(blocks, (count + 1) * sizeof(Char)));
        chars[0] = static_cast<Char>(count);
        for (std::size_t i = 1; i <= count; ++i) {
            // Bytes from the input while they last, then a pattern that mixes
            // plain letters with surrogate halves.
            chars[i] = in_.remaining_bytes() >= sizeof(Char)
                           ? static_cast<Char>(in_.ConsumeIntegral<std::make_unsigned_t<Char>>())
                           : static_cast<Char>(i % 7 == 0 ? 0xD800u + i : 'a' + i % 26);
        }
        op.val.str = chars;
    }

    void make_array(Oper& op, Blocks& blocks, int depth) {
        using Rows = decltype(op.val.array.rows);
        using Columns = decltype(op.val.array.columns);
        long long rows = 0;
        long long columns = 0;
        switch (in_.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:  // no cells, one side as large as the type holds
                rows = in_.ConsumeBool() ? 0 : std::numeric_limits<Rows>::max();
                columns = rows == 0 ? in_.ConsumeIntegral<Columns>() : 0;
                break;
            case 1:  // one row or one column
                rows = 1;
                columns = in_.ConsumeIntegralInRange<int>(0, 64);
                if (in_.ConsumeBool()) std::swap(rows, columns);
                break;
            default:
                rows = in_.ConsumeIntegralInRange<int>(0, 8);
                columns = in_.ConsumeIntegralInRange<int>(0, 8);
                break;
        }
        const std::size_t cells = rows > 0 && columns > 0 ? static_cast<std::size_t>(rows * columns) : 0;
        auto* array = static_cast<Oper*>(allocate(blocks, cells * sizeof(Oper)));
        for (std::size_t i = 0; i < cells; ++i) {
            if (depth < 2 && in_.ConsumeIntegralInRange<int>(0, 7) != 0) {
                make(array[i], blocks, depth + 1);
            } else {
                array[i].xltype = xl::xltypeNum;
                array[i].val.num = static_cast<double>(i);
            }
        }
        op.val.array.lparray = cells == 0 && in_.ConsumeBool() ? nullptr : array;
        op.val.array.rows = static_cast<Rows>(rows);
        op.val.array.columns = static_cast<Columns>(columns);
    }

    void make_reference(Oper& op, Blocks& blocks) {
        using MRef = std::remove_pointer_t<decltype(op.val.mref.lpmref)>;
        using Area = std::remove_extent_t<decltype(MRef::reftbl)>;
        const std::size_t count = in_.ConsumeIntegralInRange<std::size_t>(0, 4);
        auto* mref = static_cast<MRef*>(
            allocate(blocks, offsetof(MRef, reftbl) + std::max<std::size_t>(count, 1) * sizeof(Area)));
        mref->count = static_cast<xl::WORD>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::uint8_t> raw = in_.ConsumeBytes<std::uint8_t>(sizeof(Area));
            if (!raw.empty()) std::memcpy(&mref->reftbl[i], raw.data(), raw.size());
        }
        op.val.mref.lpmref = in_.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : mref;
        op.val.mref.idSheet = in_.ConsumeIntegral<xl::IDSHEET>();
    }

    FuzzedDataProvider& in_;
};

// Plays Excel for the kit: answers every call from the fuzzer's bytes and
// keeps account of what it hands out.
template <class Oper>
struct FakeExcel {
    FuzzedDataProvider* in = nullptr;
    std::map<const void*, Blocks> handed_out;

    int answer(int xlfn, int count, Oper** args, Oper* result) {
        check(count >= 0 && (count == 0 || args != nullptr));
        for (int i = 0; i < count; ++i) check(args[i] != nullptr);
        if (xlfn == xl::xlFree) {
            for (int i = 0; i < count; ++i) {
                const void* memory = korvel_test::excel_memory_of(*args[i]);
                if (memory == nullptr) continue;
                // Only what was handed out, and only once.
                check(handed_out.erase(memory) == 1);
            }
            return xl::xlretSuccess;
        }
        check(result != nullptr && in != nullptr);
        static const int codes[] = {xl::xlretSuccess,   xl::xlretSuccess, xl::xlretSuccess,  xl::xlretSuccess,
                                    xl::xlretAbort,     xl::xlretInvXlfn, xl::xlretInvCount, xl::xlretInvXloper,
                                    xl::xlretStackOvfl, xl::xlretFailed,  xl::xlretUncalced, 0x1234};
        const int code = in->PickValueInArray(codes);
        if (code != xl::xlretSuccess) {
            *result = Oper{};
            result->xltype = xl::xltypeErr;
            result->val.err = xl::xlerrValue;
            return code;
        }
        Blocks blocks;
        ValueMaker<Oper>(*in).make(*result, blocks);
        result->xltype &= xl::xltypeMask;
        if (const void* memory = korvel_test::excel_memory_of(*result)) {
            check(handed_out.count(memory) == 0);
            handed_out[memory] = std::move(blocks);
        }
        return xl::xlretSuccess;
    }
};

FakeExcel<xl::XLOPER12> excel12;
FakeExcel<xl::XLOPER> excel4;

int XLL_STDCALL answer12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return excel12.answer(xlfn, count, args, result);
}

int XLL_STDCALL answer4(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
    return excel4.answer(xlfn, count, args, result);
}

// The kit's bindings to the two fakes.
XlfExcel& binding(int version) {
    static XlfExcel binding12(&answer12, nullptr);
    static XlfExcel binding4(nullptr, &answer4);
    return version == 12 ? binding12 : binding4;
}

// A text result must be a well-formed counted string of at most `limit`
// units that holds the longest prefix of `narrow` that fits.
template <class Oper>
void check_text_value(const Oper& op, const std::string& narrow, std::size_t limit) {
    using Char = CharOf<Oper>;
    constexpr int version = OperTraits<Oper>::version;
    check((op.xltype & xl::xltypeMask) == xl::xltypeStr && op.val.str != nullptr);
    const std::size_t count = static_cast<std::make_unsigned_t<Char>>(op.val.str[0]);
    check(count <= limit);
    const std::string back = as_string(XlfOper(const_cast<Oper*>(&op), version), binding(version));
    check(narrow.compare(0, back.size(), back) == 0);
    if (narrow.size() <= limit) check(back == narrow);
}

template <class Oper>
void check_matrix(const Oper& op, const CellMatrix& m) {
    if (m.rows() == 0 || m.columns() == 0) {
        check((op.xltype & xl::xltypeMask) == xl::xltypeErr);
        return;
    }
    check((op.xltype & xl::xltypeMask) == xl::xltypeMulti);
    check(static_cast<std::size_t>(op.val.array.rows) == m.rows() &&
          static_cast<std::size_t>(op.val.array.columns) == m.columns());
    for (std::size_t i = 0; i < m.rows() * m.columns(); ++i) {
        const Oper& cell = op.val.array.lparray[i];
        if (const auto* s = std::get_if<std::string>(&m(i / m.columns(), i % m.columns()))) {
            if ((cell.xltype & xl::xltypeMask) == xl::xltypeStr)
                check_text_value(cell, *s, text_limit<Oper>);
            else
                check((cell.xltype & xl::xltypeMask) == xl::xltypeErr);
        }
    }
}

CellMatrix make_matrix(FuzzedDataProvider& in) {
    CellMatrix m(in.ConsumeIntegralInRange<std::size_t>(0, 6), in.ConsumeIntegralInRange<std::size_t>(0, 6));
    for (std::size_t r = 0; r < m.rows(); ++r) {
        for (std::size_t c = 0; c < m.columns(); ++c) {
            switch (in.ConsumeIntegralInRange<int>(0, 4)) {
                case 0: break;
                case 1: m(r, c) = in.ConsumeFloatingPoint<double>(); break;
                case 2: m(r, c) = in.ConsumeBool(); break;
                case 3: m(r, c) = in.ConsumeRandomLengthString(64); break;
                default: m(r, c) = CellError{in.ConsumeIntegral<int>()}; break;
            }
        }
    }
    return m;
}

// One conversion or build; whatever the kit throws must be a standard exception.
template <class Oper>
void run_one(FuzzedDataProvider& in, const XlfOper& value) {
    constexpr int version = OperTraits<Oper>::version;
    XlfExcel& excel = binding(version);
    try {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0: value.is_missing(), value.is_nil(), value.is_ref(), value.is_error(); break;
            case 1: as_string(value, excel); break;
            case 2: as_double(value, excel); break;
            case 3: as_bool(value, excel); break;
            case 4: {
                // Either form: with a gap value, empty cells and #N/A are read without Excel.
                if (in.ConsumeBool()) {
                    as_double_vector(value, excel);
                } else {
                    as_double_vector(value, -1.0, excel);
                }
                break;
            }
            case 5: as_ref(value, excel); break;
            case 6: {
                const std::size_t max_length = in.ConsumeIntegralInRange<std::size_t>(0, 40000);
                const std::string narrow = in.ConsumeRandomLengthString(400);
                const XlfOper text = XlfOper::text(narrow, version, max_length);
                check_text_value(*static_cast<const Oper*>(text.get()), narrow, std::min(max_length, text_limit<Oper>));
                break;
            }
            case 7: {
                const std::string narrow = in.ConsumeRandomLengthString(40000);
                check_text_value(*static_cast<const Oper*>(text_result(narrow, version)), narrow,
                                 result_text_limit<Oper>);
                break;
            }
            case 8: {
                const int code = in.ConsumeIntegral<int>();
                const auto& op = *static_cast<const Oper*>(error_result(code, version));
                check((op.xltype & xl::xltypeMask) == xl::xltypeErr);
                break;
            }
            default: {
                const CellMatrix m = make_matrix(in);
                check_matrix(*static_cast<const Oper*>(matrix_result(m, version)), m);
                break;
            }
        }
    } catch (const std::exception&) {
        // A refusal the frame turns into the cell's value.
    }
}

// One input under the interface of `Oper`.
template <class Oper>
void run_input(FuzzedDataProvider& in, FakeExcel<Oper>& excel) {
    excel.in = &in;
    check(binding(OperTraits<Oper>::version).version() == OperTraits<Oper>::version);
    free_temp_memory();
    {
        Blocks blocks;
        Oper op;
        ValueMaker<Oper>(in).make(op, blocks);
        const XlfOper value(&op, OperTraits<Oper>::version);  // borrowed, as a worksheet argument is
        const int steps = in.ConsumeIntegralInRange<int>(1, 8);
        for (int i = 0; i < steps; ++i) run_one<Oper>(in, value);
    }
    // Everything Excel handed out has come back.
    check(excel.handed_out.empty());
    free_temp_memory();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // From the front, so that the rest reads as an input of one version alone.
    const std::vector<std::uint8_t> first = in.ConsumeBytes<std::uint8_t>(1);
    if (!first.empty() && (first[0] & 1) != 0) {
        run_input(in, excel4);
    } else {
        run_input(in, excel12);
    }
    return 0;
}
