// The kit's conversions of arbitrary Excel values. Built twice: as
// korvel_fuzz_oper12 the program exports MdCallBack12 and the kit speaks
// version 12 (XLOPER12); as korvel_fuzz_oper4 (KORVEL_FUZZ_EXCEL4) it exports
// only Excel4v and the kit speaks version 4 (XLOPER).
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
#include "xlkit/xlkit.h"

namespace {

#ifdef KORVEL_FUZZ_EXCEL4
using Oper = xl::XLOPER;
using Char = char;
constexpr std::size_t text_limit = 255;
constexpr std::size_t result_text_limit = 254;
#else
using Oper = xl::XLOPER12;
using Char = xl::XCHAR;
constexpr std::size_t text_limit = 32767;
constexpr std::size_t result_text_limit = 32767;
#endif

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
class ValueMaker {
public:
    explicit ValueMaker(FuzzedDataProvider& in) : in_(in) {}

    void make(Oper& op, Blocks& blocks, int depth = 0) {
        static const xl::DWORD kinds[] = {xl::xltypeNum,  xl::xltypeStr,     xl::xltypeBool, xl::xltypeRef,
                                          xl::xltypeErr,  xl::xltypeFlow,    xl::xltypeMulti, xl::xltypeMissing,
                                          xl::xltypeNil,  xl::xltypeSRef,    xl::xltypeInt,  xl::xltypeBigData};
        op = Oper{};
        const unsigned choice = in_.ConsumeIntegralInRange<unsigned>(0, 13);
        xl::DWORD type = 0;
        if (choice < 12) {
            type = kinds[choice];
        } else {
            type = in_.ConsumeIntegral<std::uint16_t>();  // any tag at all, combinations and unknown bits
        }
        if (in_.ConsumeIntegralInRange<int>(0, 15) == 0) type |= in_.PickValueInArray({xl::xlbitXLFree, xl::xlbitDLLFree});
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
            chars[i] = in_.remaining_bytes() >= sizeof(Char) ? static_cast<Char>(in_.ConsumeIntegral<std::make_unsigned_t<Char>>())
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
        auto* mref = static_cast<MRef*>(allocate(blocks, offsetof(MRef, reftbl) + std::max<std::size_t>(count, 1) * sizeof(Area)));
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
struct FakeExcel {
    FuzzedDataProvider* in = nullptr;
    std::map<const void*, Blocks> handed_out;

    static const void* memory_of(const Oper& op) {
        switch (op.xltype & xl::xltypeMask) {
            case xl::xltypeStr: return op.val.str;
            case xl::xltypeMulti: return op.val.array.lparray;
            case xl::xltypeRef: return op.val.mref.lpmref;
            default: return nullptr;
        }
    }

    int answer(int xlfn, int count, Oper** args, Oper* result) {
        check(count >= 0 && (count == 0 || args != nullptr));
        for (int i = 0; i < count; ++i) check(args[i] != nullptr);
        if (xlfn == xl::xlFree) {
            for (int i = 0; i < count; ++i) {
                const void* memory = memory_of(*args[i]);
                if (memory == nullptr) continue;
                // Only what was handed out, and only once.
                check(handed_out.erase(memory) == 1);
            }
            return xl::xlretSuccess;
        }
        check(result != nullptr && in != nullptr);
        static const int codes[] = {xl::xlretSuccess, xl::xlretSuccess, xl::xlretSuccess,  xl::xlretSuccess,
                                    xl::xlretAbort,   xl::xlretInvXlfn, xl::xlretInvCount, xl::xlretInvXloper,
                                    xl::xlretStackOvfl, xl::xlretFailed, xl::xlretUncalced, 0x1234};
        const int code = in->PickValueInArray(codes);
        if (code != xl::xlretSuccess) {
            *result = Oper{};
            result->xltype = xl::xltypeErr;
            result->val.err = xl::xlerrValue;
            return code;
        }
        Blocks blocks;
        ValueMaker(*in).make(*result, blocks);
        result->xltype &= xl::xltypeMask;
        if (const void* memory = memory_of(*result)) {
            check(handed_out.count(memory) == 0);
            handed_out[memory] = std::move(blocks);
        }
        return xl::xlretSuccess;
    }
};

FakeExcel excel;

// A text result must be a well-formed counted string of at most `limit`
// units that holds the longest prefix of `narrow` that fits.
void check_text_value(const Oper& op, const std::string& narrow, std::size_t limit) {
    check((op.xltype & xl::xltypeMask) == xl::xltypeStr && op.val.str != nullptr);
    const std::size_t count = static_cast<std::make_unsigned_t<Char>>(op.val.str[0]);
    check(count <= limit);
    const std::string back = XlfOper(const_cast<Oper*>(&op)).as_string();
    check(narrow.compare(0, back.size(), back) == 0);
    if (narrow.size() <= limit) check(back == narrow);
}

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
            if ((cell.xltype & xl::xltypeMask) == xl::xltypeStr) check_text_value(cell, *s, text_limit);
            else check((cell.xltype & xl::xltypeMask) == xl::xltypeErr);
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
void run_one(FuzzedDataProvider& in, const XlfOper& value) {
    try {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0: value.is_missing(), value.is_nil(), value.is_ref(), value.is_error(); break;
            case 1: value.as_string(); break;
            case 2: value.as_double(); break;
            case 3: value.as_bool(); break;
            case 4: {
                // Either form: with a gap value, empty cells and #N/A are read without Excel.
                if (in.ConsumeBool()) {
                    value.as_double_vector();
                } else {
                    value.as_double_vector(-1.0);
                }
                break;
            }
            case 5: value.as_ref(); break;
            case 6: {
                const std::size_t max_length = in.ConsumeIntegralInRange<std::size_t>(0, 40000);
                const std::string narrow = in.ConsumeRandomLengthString(400);
                const XlfOper text = XlfOper::text(narrow, max_length);
                check_text_value(*static_cast<const Oper*>(text.get()), narrow, std::min(max_length, text_limit));
                break;
            }
            case 7: {
                const std::string narrow = in.ConsumeRandomLengthString(40000);
                check_text_value(*static_cast<const Oper*>(XlfOper::text_result(narrow)), narrow, result_text_limit);
                break;
            }
            case 8: {
                const int code = in.ConsumeIntegral<int>();
                const auto& op = *static_cast<const Oper*>(XlfOper::error_result(code));
                check((op.xltype & xl::xltypeMask) == xl::xltypeErr);
                break;
            }
            default: {
                const CellMatrix m = make_matrix(in);
                check_matrix(*static_cast<const Oper*>(XlfOper::matrix_result(m)), m);
                break;
            }
        }
    } catch (const std::exception&) {
        // A refusal the frame turns into the cell's value.
    }
}

}  // namespace

#ifdef KORVEL_FUZZ_EXCEL4
XLL_EXPORT int XLL_STDCALL Excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** args) {
    return excel.answer(xlfn, count, args, result);
}
#else
XLL_EXPORT int XLL_STDCALL MdCallBack12(int xlfn, int count, xl::XLOPER12** args, xl::XLOPER12* result) {
    return excel.answer(xlfn, count, args, result);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    excel.in = &in;
    check(XlfExcel::instance().version() == (sizeof(Oper) == sizeof(xl::XLOPER12) ? 12 : 4));
    XlfExcel::instance().free_memory();
    {
        Blocks blocks;
        Oper op;
        ValueMaker(in).make(op, blocks);
        const XlfOper value(&op);  // borrowed, as a worksheet argument is
        const int steps = in.ConsumeIntegralInRange<int>(1, 8);
        for (int i = 0; i < steps; ++i) run_one(in, value);
    }
    // Everything Excel handed out has come back.
    check(excel.handed_out.empty());
    XlfExcel::instance().free_memory();
    return 0;
}
