// korvel_windows_wizard_helper OWNER READY DONE: shows a window of the
// function wizard's class in a process other than the host's, owned by the
// window whose handle is OWNER (0 for none), signals the named event READY
// and keeps the window until the named event DONE is set.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const auto owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[1], nullptr, 10)));
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "bosa_sdm_XL9";
    ::RegisterClassA(&wc);
    HWND window = ::CreateWindowExA(0, wc.lpszClassName, "Function Arguments", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                    owner, nullptr, wc.hInstance, nullptr);
    HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE done = ::OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    if (!window || !ready || !done) return 1;
    ::SetEvent(ready);
    ::WaitForSingleObject(done, 60000);
    ::DestroyWindow(window);
    return 0;
}
