// What a Windows dialog of the program shows, read from outside it: where the
// dialog stands beside its owner, and for each field and label its place on the
// screen and its text; for each field where its text's first and last characters
// stand, for each label the width its text takes in the dialog's font. A list's
// rows are printed with their cells ("row ID cell | cell | ..."), and a window of
// the program's own class (its History chart) with the name it gives a screen
// reader ("chart ... text ...").
//
//   probe_dialog TITLE SECONDS   waits that long at most for a window so titled
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    std::string out(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                   nullptr, 0, nullptr, nullptr)),
                    '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                          static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* text)
{
    std::wstring out(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), static_cast<int>(out.size()));
    out.resize(out.size() - 1);
    return out;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    ::SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

// The width text takes in the font the dialog's templates ask for, at the screen's
// resolution: the dialog's own font is the program's, not to be borrowed.
int TextWidth(const std::wstring& text)
{
    HDC screen = ::GetDC(nullptr);
    HFONT font = ::CreateFontW(-::MulDiv(8, ::GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                               FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH, L"MS Sans Serif");
    HGDIOBJ old = ::SelectObject(screen, font);
    RECT box{0, 0, 0, 0};
    ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(screen, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    return box.right - box.left;
}

// The rows of a list view in another process: its texts are copied through a
// buffer in that process's memory.
void PrintRows(HWND list)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(list, &pid);
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return;
    constexpr int kChars = 256;
    auto* remote = static_cast<char*>(::VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                                                       MEM_COMMIT, PAGE_READWRITE));
    if (remote) {
        const int id = ::GetDlgCtrlID(list);
        const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        const int columns = static_cast<int>(::SendMessageW(
            reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row) {
            std::string line;
            for (int column = 0; column < columns; ++column) {
                LVITEMW item{};
                item.iSubItem = column;
                item.cchTextMax = kChars;
                item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
                SIZE_T moved = 0;
                ::WriteProcessMemory(process, remote, &item, sizeof item, &moved);
                ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote));
                wchar_t text[kChars] = {};
                ::ReadProcessMemory(process, remote + sizeof(LVITEMW), text, sizeof text - sizeof(wchar_t), &moved);
                line += (column > 0 ? " | " : "") + Utf8(text);
            }
            std::printf("row %d %s\n", id, line.c_str());
        }
        ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    ::CloseHandle(process);
}

void PrintRect(const char* what, const RECT& r)
{
    std::printf("%s %ld %ld %ld %ld", what, r.left, r.top, r.right, r.bottom);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::wstring title = Wide(argv[1]);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(seconds * 1000);
    HWND dialog = nullptr;
    while (!(dialog = ::FindWindowW(L"#32770", title.c_str())) && static_cast<LONG>(::GetTickCount() - end) < 0)
        ::Sleep(50);
    if (!dialog) {
        std::printf("no dialog\n");
        return 1;
    }
    ::Sleep(300);  // laid out and drawn
    RECT r{};
    ::GetWindowRect(dialog, &r);
    PrintRect("dialog", r);
    std::printf("\n");
    if (HWND owner = ::GetWindow(dialog, GW_OWNER); owner && ::GetWindowRect(owner, &r)) {
        PrintRect("owner", r);
        std::printf("\n");
    }
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        wchar_t kind[32] = {};
        ::GetClassNameW(c, kind, 32);
        const std::wstring text = TextOf(c);
        if (_wcsicmp(kind, L"SysListView32") == 0 && ::IsWindowVisible(c))
            PrintRows(c);
        if (text.empty() || !::IsWindowVisible(c))
            continue;
        ::GetWindowRect(c, &r);
        if (_wcsicmp(kind, L"Edit") == 0) {
            RECT client{};
            ::GetClientRect(c, &client);
            const auto at = [&](std::size_t i) {
                return static_cast<int>(static_cast<short>(LOWORD(::SendMessageW(c, EM_POSFROMCHAR, i, 0))));
            };
            PrintRect("edit", r);
            std::printf(" first %d last %d width %ld text %s\n", at(0), at(text.size() - 1), client.right,
                        Utf8(text).c_str());
        } else if (_wcsicmp(kind, L"Static") == 0) {
            PrintRect("label", r);
            std::printf(" needs %d text %s\n", TextWidth(text), Utf8(text).c_str());
        } else if (_wcsicmp(kind, L"kbr_dorin_chart") == 0) {
            PrintRect("chart", r);
            std::printf(" text %s\n", Utf8(text).c_str());
        }
    }
    return 0;
}
