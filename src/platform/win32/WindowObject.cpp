/*
 * Finds the resolution of a window's screen, falling back to the system's figure and then to 96.
 */
#include "platform/win32/WindowObject.h"

namespace win32 {

int DpiOf(HWND window)
{
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    // Looked up by name once, so the program still starts where user32.dll lacks it.
    static const auto call = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (call && window)
        if (const UINT dpi = call(window))
            return static_cast<int>(dpi);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace win32
