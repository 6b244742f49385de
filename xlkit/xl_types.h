#ifndef KORVEL_XLKIT_XL_TYPES_H
#define KORVEL_XLKIT_XL_TYPES_H

// Excel's C API values and constants, declared from their documented memory
// layout. Fixed-width types throughout, so that the layout is Excel's on
// every compiler: on Linux wchar_t and long are wider than on Windows, so
// neither appears here. Everything lives in namespace xl so that WORD, BOOL
// and friends never meet the Windows headers' own typedefs.

#include <cstdint>

#include "platform/excel_abi.h"

namespace xl {

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using RW = std::int32_t;   // row index, version 12
using COL = std::int32_t;  // column index, version 12
using XCHAR = char16_t;    // one UTF-16 code unit
using IDSHEET = std::uintptr_t;
using LONG32 = std::int32_t;  // Windows' long

// One rectangle of cells, version 4 (0-based).
struct XLREF {
    WORD rwFirst;
    WORD rwLast;
    BYTE colFirst;
    BYTE colLast;
};

// One rectangle of cells, version 12 (0-based).
struct XLREF12 {
    RW rwFirst;
    RW rwLast;
    COL colFirst;
    COL colLast;
};

// A reference of `count` areas; the areas follow the count in memory.
struct XLMREF {
    WORD count;
    XLREF reftbl[1];
};

struct XLMREF12 {
    WORD count;
    XLREF12 reftbl[1];
};

// A block of bytes (xltypeBigData), the same in both versions.
struct XLBIGDATA {
    union {
        BYTE* lpbData;
        void* hdata;
    } h;
    LONG32 cbData;
};

// One Excel value, version 4. Texts are counted byte strings: the first byte
// is the length, no terminator.
struct XLOPER {
    union {
        double num;
        char* str;
        WORD xbool;
        WORD err;
        short w;
        struct {
            WORD count;
            XLREF ref;
        } sref;
        struct {
            XLMREF* lpmref;
            IDSHEET idSheet;
        } mref;
        struct {
            XLOPER* lparray;  // rows * columns cells, row-major
            WORD rows;
            WORD columns;
        } array;
        struct {
            union {
                short level;
                short tbctrl;
                IDSHEET idSheet;
            } valflow;
            WORD rw;
            BYTE col;
            BYTE xlflow;
        } flow;
        XLBIGDATA bigdata;
    } val;
    WORD xltype;
};

// One Excel value, version 12. Texts are counted XCHAR strings: the first
// unit is the length (at most 32767), no terminator.
struct XLOPER12 {
    union {
        double num;
        XCHAR* str;
        BOOL xbool;
        int err;
        int w;
        struct {
            WORD count;
            XLREF12 ref;
        } sref;
        struct {
            XLMREF12* lpmref;
            IDSHEET idSheet;
        } mref;
        struct {
            XLOPER12* lparray;  // rows * columns cells, row-major
            RW rows;
            COL columns;
        } array;
        struct {
            union {
                int level;
                int tbctrl;
                IDSHEET idSheet;
            } valflow;
            RW rw;
            COL col;
            BYTE xlflow;
        } flow;
        XLBIGDATA bigdata;
    } val;
    DWORD xltype;
};

// Value types (the xltype field, memory bits masked off).
constexpr DWORD xltypeNum = 0x0001;
constexpr DWORD xltypeStr = 0x0002;
constexpr DWORD xltypeBool = 0x0004;
constexpr DWORD xltypeRef = 0x0008;
constexpr DWORD xltypeErr = 0x0010;
constexpr DWORD xltypeFlow = 0x0020;
constexpr DWORD xltypeMulti = 0x0040;
constexpr DWORD xltypeMissing = 0x0080;
constexpr DWORD xltypeNil = 0x0100;
constexpr DWORD xltypeSRef = 0x0400;
constexpr DWORD xltypeInt = 0x0800;
constexpr DWORD xltypeBigData = xltypeStr | xltypeInt;

// Who owns a value's memory: Excel (give it back with xlFree) or the add-in
// (Excel calls xlAutoFree / xlAutoFree12 when done with it).
constexpr DWORD xlbitXLFree = 0x1000;
constexpr DWORD xlbitDLLFree = 0x4000;
constexpr DWORD xltypeMask = ~(xlbitXLFree | xlbitDLLFree);

// Error values (val.err of an xltypeErr).
constexpr int xlerrNull = 0;
constexpr int xlerrDiv0 = 7;
constexpr int xlerrValue = 15;
constexpr int xlerrRef = 23;
constexpr int xlerrName = 29;
constexpr int xlerrNum = 36;
constexpr int xlerrNA = 42;
constexpr int xlerrGettingData = 43;

// What a callback returns. On a failure the result holds #VALUE!.
constexpr int xlretSuccess = 0;
constexpr int xlretAbort = 1;
constexpr int xlretInvXlfn = 2;
constexpr int xlretInvCount = 4;
constexpr int xlretInvXloper = 8;
constexpr int xlretStackOvfl = 16;
constexpr int xlretFailed = 32;
constexpr int xlretUncalced = 64;
constexpr int xlretNotThreadSafe = 128;

// Function numbers.
constexpr int xlSpecial = 0x4000;
constexpr int xlFree = 0 | xlSpecial;
constexpr int xlCoerce = 2 | xlSpecial;
constexpr int xlSheetId = 4 | xlSpecial;
constexpr int xlSheetNm = 5 | xlSpecial;
constexpr int xlGetHwnd = 8 | xlSpecial;
constexpr int xlGetName = 9 | xlSpecial;
constexpr int xlfCaller = 89;
constexpr int xlfRegister = 149;
constexpr int xlfUnregister = 201;

// Longest counted texts.
constexpr int max_text_length4 = 255;
constexpr int max_text_length12 = 32767;

// The two callbacks, as the host process exports them.
using MdCallBack12Proc = int(XLL_STDCALL*)(int xlfn, int count, XLOPER12** args, XLOPER12* result);
using Excel4vProc = int(XLL_STDCALL*)(int xlfn, XLOPER* result, int count, XLOPER** args);

}  // namespace xl

#endif
