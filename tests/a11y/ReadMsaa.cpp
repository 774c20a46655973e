// What a Windows screen reader finds of the program's view, read from outside it
// through Microsoft Active Accessibility: the view's client object, asked every
// 20 ms for its name and description. Prints each new name as "name: ..." and,
// at the end, the description as "description: ..." (UTF-8, line breaks as " | ").
// Or a whole window's objects, as a screen reader walks them: a line for each
// object that is shown, "class id role: name", indented by its depth. Wine names a
// control by its own text only; where that is empty, the name Windows gives it
// from the label before it (the documented rule) is printed instead.
//
//   read_msaa SECONDS          reads for that long (the program must be running)
//   read_msaa --window TITLE   walks the top-level window of that title
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length)
{
    std::string out(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr)),
                    '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    std::string flat;
    for (char c : out)
        flat += c == '\n' ? std::string(" | ") : std::string(1, c);
    return flat;
}

std::string Utf8(const BSTR text)
{
    return text ? Utf8(text, static_cast<int>(::SysStringLen(text))) : "";
}

std::string Utf8(const std::wstring& text)
{
    return Utf8(text.data(), static_cast<int>(text.size()));
}

std::string RoleOf(IAccessible* object, const VARIANT& child)
{
    VARIANT role;
    ::VariantInit(&role);
    if (FAILED(object->get_accRole(child, &role)) || role.vt != VT_I4)
        return "?";
    wchar_t text[128] = L"";
    ::GetRoleTextW(static_cast<DWORD>(role.lVal), text, 128);
    return Utf8(std::wstring(text));
}

std::string Text(HWND window)
{
    wchar_t text[1024] = L"";
    ::GetWindowTextW(window, text, 1024);
    std::wstring out;
    for (const wchar_t* c = text; *c; ++c)
        if (*c != L'&')
            out += *c;
    return Utf8(out);
}

// The label Windows names a control by when it has no text of its own: the
// static text before it in the order of the Tab key, looked for back to the
// first control that starts a group and takes the Tab key.
std::string LabelOf(HWND window)
{
    for (HWND before = ::GetWindow(window, GW_HWNDPREV); before; before = ::GetWindow(before, GW_HWNDPREV)) {
        wchar_t kind[64] = L"";
        ::GetClassNameW(before, kind, 64);
        if (_wcsicmp(kind, L"Static") == 0)
            return Text(before);
        const LONG style = ::GetWindowLongW(before, GWL_STYLE);
        if ((style & (WS_GROUP | WS_TABSTOP)) == (WS_GROUP | WS_TABSTOP))
            break;
    }
    return "";
}

// An object and its items ("class id role: name", indented), and the objects of
// the windows within it that are shown, in the order of the Tab key.
void Walk(HWND window, int depth)
{
    IAccessible* object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&object))) ||
        !object)
        return;
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    object->get_accName(self, &name);
    std::string named = Utf8(name);
    ::SysFreeString(name);
    wchar_t kind[64] = L"";
    ::GetClassNameW(window, kind, 64);
    const bool labelled = _wcsicmp(kind, L"SysListView32") == 0 || _wcsicmp(kind, L"ComboBox") == 0 ||
                          _wcsicmp(kind, L"Edit") == 0 || _wcsicmp(kind, L"ListBox") == 0;
    if (named.empty() && labelled)
        named = LabelOf(window);
    std::printf("%*s%s %d %s: %s\n", depth * 2, "", Utf8(std::wstring(kind)).c_str(), ::GetDlgCtrlID(window),
                RoleOf(object, self).c_str(), named.c_str());
    long count = 0;
    object->get_accChildCount(&count);
    for (long item = 1; item <= count && item <= 50; ++item) {
        VARIANT which;
        which.vt = VT_I4;
        which.lVal = item;
        IDispatch* inner = nullptr;
        if (SUCCEEDED(object->get_accChild(which, &inner)) && inner) {
            inner->Release();  // a window of its own, walked below
            continue;
        }
        BSTR itemName = nullptr;
        if (object->get_accName(which, &itemName) == S_OK)
            std::printf("%*sitem %s: %s\n", depth * 2 + 2, "", RoleOf(object, which).c_str(), Utf8(itemName).c_str());
        ::SysFreeString(itemName);
    }
    object->Release();
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child))
            Walk(child, depth + 1);
}

int WalkWindow(const char* title)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, title, -1, wide.data(), length);
    const HWND window = ::FindWindowW(nullptr, wide.c_str());
    if (!window) {
        std::printf("no window titled %s\n", title);
        return 1;
    }
    Walk(window, 0);
    return 0;
}

HWND FindView()
{
    const HWND frame = ::FindWindowW(L"kbr_dorin_frame", nullptr);
    return frame ? ::FindWindowExW(frame, nullptr, L"kbr_dorin_view", nullptr) : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    ::CoInitialize(nullptr);
    if (argc > 2 && std::string(argv[1]) == "--window")
        return WalkWindow(argv[2]);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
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
