// The object behind each of the program's windows and dialogs, kept with the window
// when it is made and found again for every message; GDI selections undone at the
// end of their scope; lengths of 96 dpi at a screen's resolution.
#pragma once

#include <windows.h>

namespace win32 {

// The procedure of a window class whose windows are made with CreateWindowEx given
// a T* as their creation parameter: kept with the window at WM_NCCREATE (and in
// its m_hwnd), each message goes to its Handle(message, wParam, lParam); a message
// before that (or after the object let go of the window) to the system's default.
// T declares this its friend.
template <class T>
LRESULT CALLBACK ObjectProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hwnd = hwnd;
    }
    auto* self = reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A dialog's object, the T* it was opened with (DialogBoxParam's last argument):
// kept at WM_INITDIALOG; null for a message before it.
template <class T>
T* DialogObject(HWND dialog, UINT message, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return reinterpret_cast<T*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

// A GDI object selected into a device context for a scope: the one it replaced is
// selected again at the end, so that neither is left behind in the context.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : m_dc(dc), m_before(::SelectObject(dc, object)) {}
    ~Selected() { ::SelectObject(m_dc, m_before); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_before;
};

// The screen's pixels an inch where window is (null: the system's figure, as where
// Windows 10's call for a window's own is missing).
int DpiOf(HWND window);
// A length in pixels of 96 dpi, at dpi.
inline int Scaled(int length, int dpi)
{
    return ::MulDiv(length, dpi, 96);
}

}  // namespace win32
