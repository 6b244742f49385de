#ifndef KORVEL_TESTS_SUPPORT_STRICT_CONVERSION_H
#define KORVEL_TESTS_SUPPORT_STRICT_CONVERSION_H

// Windows' two conversion calls held to their documented rules, which Wine
// does not enforce. For the code pages below MultiByteToWideChar and
// WideCharToMultiByte take no flags at all, for UTF-8 and GB18030 only the
// "invalid characters" flag, and anything else fails with
// ERROR_INVALID_FLAGS; for UTF-7 and UTF-8 WideCharToMultiByte fails with
// ERROR_INVALID_PARAMETER when given a default character or the flag that
// reports its use. Allowed calls go to the real functions.

#include <windows.h>

#include "platform/narrow_conversion_win32.h"

namespace korvel_win {

inline bool takes_no_flags(UINT page) {
    return (page >= 50220 && page <= 50222) || page == 50225 || page == 50227 || page == 50229 ||
           (page >= 57002 && page <= 57011) || page == CP_UTF7 || page == 42;
}

inline bool takes_only_the_invalid_flag(UINT page) { return page == CP_UTF8 || page == 54936; }

inline int fail(DWORD error) {
    ::SetLastError(error);
    return 0;
}

inline int WINAPI strict_to_wide(UINT page, DWORD flags, LPCCH text, int size, LPWSTR out, int room) {
    if ((takes_no_flags(page) && flags != 0) ||
        (takes_only_the_invalid_flag(page) && (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0)) {
        return fail(ERROR_INVALID_FLAGS);
    }
    return ::MultiByteToWideChar(page, flags, text, size, out, room);
}

inline int WINAPI strict_to_narrow(UINT page, DWORD flags, LPCWCH text, int size, LPSTR out, int room,
                                   LPCCH default_char, LPBOOL used_default) {
    if ((takes_no_flags(page) && flags != 0) ||
        (takes_only_the_invalid_flag(page) && (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0)) {
        return fail(ERROR_INVALID_FLAGS);
    }
    if ((page == CP_UTF7 || page == CP_UTF8) && (default_char != nullptr || used_default != nullptr)) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    return ::WideCharToMultiByte(page, flags, text, size, out, room, default_char, used_default);
}

// Korvel's narrow text in code page `page`, through the strict calls, while
// the object lives.
class ForcedCodePage {
public:
    explicit ForcedCodePage(UINT page) : conversion_{page, &strict_to_wide, &strict_to_narrow} {
        KORVEL::platform::set_narrow_conversion(&conversion_);
    }
    ~ForcedCodePage() { KORVEL::platform::set_narrow_conversion(nullptr); }
    ForcedCodePage(const ForcedCodePage&) = delete;
    ForcedCodePage& operator=(const ForcedCodePage&) = delete;

private:
    KORVEL::platform::NarrowConversion conversion_;
};

}  // namespace korvel_win

#endif
