// What a Windows screen reader finds of the program's view, read from outside it
// through Microsoft Active Accessibility: the view's client object, asked every
// 20 ms for its name and description. Prints each new name as "name: ..." and,
// at the end, the description as "description: ..." (UTF-8, line breaks as " | ").
//
//   read_msaa SECONDS     reads for that long (the program must be running)
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const BSTR text)
{
    if (!text)
        return "";
    const int length = static_cast<int>(::SysStringLen(text));
    std::string out(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr)),
                    '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    std::string flat;
    for (char c : out)
        flat += c == '\n' ? std::string(" | ") : std::string(1, c);
    return flat;
}

HWND FindView()
{
    const HWND frame = ::FindWindowW(L"kbr_dorin_frame", nullptr);
    return frame ? ::FindWindowExW(frame, nullptr, L"kbr_dorin_view", nullptr) : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    ::CoInitialize(nullptr);
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(seconds * 1000);
    std::string lastName, description;
    bool found = false;
    HRESULT failure = S_OK;
    while (static_cast<LONG>(::GetTickCount() - end) < 0) {
        const HWND view = FindView();
        IAccessible* object = nullptr;
        if (view) {
            failure = ::AccessibleObjectFromWindow(view, OBJID_CLIENT, __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&object));
        }
        if (object) {
            found = true;
            VARIANT self;
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            BSTR name = nullptr, text = nullptr;
            object->get_accName(self, &name);
            object->get_accDescription(self, &text);
            const std::string now = Utf8(name);
            if (now != lastName) {
                std::printf("name: %s\n", now.c_str());
                std::fflush(stdout);
                lastName = now;
            }
            description = Utf8(text);
            ::SysFreeString(name);
            ::SysFreeString(text);
            object->Release();
        }
        ::Sleep(20);
    }
    if (!found) {
        std::printf("no accessible view (%s, 0x%08lx)\n", FindView() ? "window found" : "no window",
                    static_cast<unsigned long>(failure));
        return 1;
    }
    std::printf("description: %s\n", description.c_str());
    return 0;
}
