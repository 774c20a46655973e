#include "platform/DesktopName.h"

#include <windows.h>
#include <dwmapi.h>

DesktopName DescribeDesktop()
{
    DesktopName desktop;
    // Wine says so through an export of its own; its window system is the X
    // server's or the Wayland compositor's, beneath.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    using Version = const char*(__cdecl*)();
    const auto wine = ntdll ? reinterpret_cast<Version>(reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "wine_get_version"))) : nullptr;
    desktop.system = wine ? std::string("Wine ") + wine() : "Windows";
    BOOL composing = FALSE;
    if (SUCCEEDED(::DwmIsCompositionEnabled(&composing)) && composing)
        desktop.compositor = "DWM";
    return desktop;
}
