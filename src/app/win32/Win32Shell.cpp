#include "app/win32/Win32Shell.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/DialogFit.h"
#include "app/win32/Win32Resources.h"
#include "validation/ValidationLogic.h"
#include "app/win32/Win32HistoryWindow.h"
#include "history/exports/CommandLineExport.h"
#include "history/sqlite/SqliteHistory.h"
#include "markers/lsl/LslOutlet.h"
#include "host/CommandLine.h"
#include "host/HistoryStart.h"
#include "host/StudyStart.h"
#include "platform/DesktopName.h"
#include "platform/win32/WindowObject.h"
#include "pvt/Pvt.h"
#include "resources/ToolbarStrip.h"
#include "resources/Version.h"
#include "view/commands/CommandTable.h"
#include "view/records/RecordsFile.h"

namespace {

// Where the records are kept. In the folder the program starts in when that holds
// them already (kept beside the program, or a command prompt in their folder);
// otherwise in %APPDATA%\kbr_dorin, where Windows programs keep their users' files:
// started from the Start menu or Explorer the program starts in its own folder,
// which a user may not write to and which its uninstaller removes. False when that
// folder cannot be used: the program stays where it started (and says so).
bool EnterDataFolder()
{
    for (const char* name : {records::kIniName, records::kBakName})
        if (::GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
    PWSTR appData = nullptr;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &appData)) || !appData) {
        ::CoTaskMemFree(appData);
        return false;
    }
    const std::wstring folder = std::wstring(appData) + L"\\kbr_dorin";
    ::CoTaskMemFree(appData);
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    return ::SetCurrentDirectoryW(folder.c_str()) != 0;
}

// Where a toolbar picture is in the strips (the order the build made them in).
constexpr int PictureIndex(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(kStripPictures)); ++i)
        if (name == kStripPictures[i])
            return i;
    return -1;
}

constexpr bool EveryToolHasItsPicture()
{
    for (const auto& group : cmd::kToolbar)
        for (const cmd::Tool& tool : group)
            if (tool.command != 0 && PictureIndex(tool.picture) < 0)
                return false;
    return true;
}
static_assert(EveryToolHasItsPicture(), "a toolbar picture missing from the strips (src/app/win32/CMakeLists.txt)");

// The menu bar from the table: each submenu holds the entries one level deeper
// that follow it.
HMENU BuildMenu()
{
    HMENU bar = ::CreateMenu();
    std::vector<std::pair<HMENU, const cmd::MenuEntry*>> open;  // the submenus being filled
    const auto close = [&](int level) {
        while (static_cast<int>(open.size()) > level) {
            auto [menu, entry] = open.back();
            open.pop_back();
            ::AppendMenuW(open.empty() ? bar : open.back().first, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                          Wide(entry->text).c_str());
        }
    };
    for (const cmd::MenuEntry& entry : cmd::kMenu) {
        close(entry.level);
        if (entry.kind == cmd::Kind::Submenu)
            open.emplace_back(::CreatePopupMenu(), &entry);
        else
            ::AppendMenuW(open.back().first, MF_STRING, static_cast<UINT_PTR>(entry.command),
                          Wide(entry.text).c_str());
    }
    close(0);
    return bar;
}

// The toolbar's pictures are 24 by 15 at 96 dpi; strips at 150 and 200 percent too.
struct PictureStrip {
    int percent;
    UINT id;
};
constexpr PictureStrip kStrips[] = {{100, kIdToolbarBitmap}, {150, kIdToolbarBitmap150}, {200, kIdToolbarBitmap200}};
constexpr int kPictureCount = 10;

// The window's size for a client area of width by height at dpi.
SIZE OuterSize(int width, int height, DWORD style, int dpi)
{
    RECT outer{0, 0, width, height};
    using AdjustCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto call = reinterpret_cast<AdjustCall>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    if (!call || !call(&outer, style, TRUE, 0, static_cast<UINT>(dpi)))
        ::AdjustWindowRectEx(&outer, style, TRUE, 0);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// The window is 560 by 340 where it has no borders.
constexpr int kClientWidth = 560, kClientHeight = 340;

std::wstring LoadText(UINT id)
{
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// --- the dialogs: templates 130 and 132 of the resources ----------------------------

INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        FitDialog(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

struct ValidationContext {
    ValidationLogic& form;
    Clock& clock;
};

void SetText(HWND dialog, int id, const std::string& text)
{
    ::SetDlgItemTextW(dialog, id, Wide(text).c_str());
}

std::string GetText(HWND dialog, int id)
{
    wchar_t buffer[512] = {};
    ::GetDlgItemTextW(dialog, id, buffer, 512);
    return Narrow(buffer);
}

INT_PTR CALLBACK ValidationProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* context = win32::DialogObject<ValidationContext>(dialog, message, lParam);
    if (message == WM_INITDIALOG) {
        const ValidationLogic& f = context->form;
        SetText(dialog, kIdLanguage, f.m_strLanguage);
        SetText(dialog, kIdIdeaTitle, f.m_strIdeaTitle);
        SetText(dialog, kIdParagraph1, f.m_strParagraph1);
        SetText(dialog, kIdParagraph2, f.m_strParagraph2);
        SetText(dialog, kIdDataTitle, f.m_strDataTitle);
        SetText(dialog, kIdHdVol, f.m_strHdVol);
        SetText(dialog, kIdHdVolHex, f.m_strHdVolHex);
        for (int m = 0; m < 3; ++m) {
            SetText(dialog, kIdRecord[m], f.m_strRecord[m]);
            SetText(dialog, kIdValidator[m], f.m_strValidator[m]);
        }
        SetText(dialog, kIdCheckTitle, f.m_strCheckTitle);
        SetText(dialog, kIdInstruction, f.m_strInstruction);
        SetText(dialog, kIdSessionRecords, f.m_strSessionRecords);
        // The number fields hold a sign and ten digits at most.
        FitDialog(dialog,
                  {kIdHdVol, kIdRecord[0], kIdRecord[1], kIdRecord[2], kIdValidator[0], kIdValidator[1],
                   kIdValidator[2], kIdCheckHdVol, kIdCheckRecord, kIdCheckValidator},
                  L"-0000000000");
        return TRUE;
    }
    if (message != WM_COMMAND || !context)
        return FALSE;
    ValidationLogic& f = context->form;
    switch (LOWORD(wParam)) {
    case kIdVerify:
        f.m_strCheckHdVol = GetText(dialog, kIdCheckHdVol);
        f.m_strCheckRecord = GetText(dialog, kIdCheckRecord);
        f.m_strCheckValidator = GetText(dialog, kIdCheckValidator);
        f.OnVerify(context->clock);
        SetText(dialog, kIdAnswer, f.m_strAnswer);
        return TRUE;
    case IDOK:
    case IDCANCEL:
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------

CWin32MainFrame::CWin32MainFrame(CVeskDoc& doc, SteadyClock& clock, Sound& sound, VolumeNumber& volume,
                                 history::Log* history, markers::Outlets* markers)
    : m_clock(clock)
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &win32::ObjectProcedure<CWin32MainFrame>;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIdProgramIcon));
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    ::RegisterClassExW(&wc);

    // 560 by 340 inside the borders at 96 dpi, at 100, 100; as much larger as the
    // screen's pixels are finer.
    const DWORD style = WS_OVERLAPPEDWINDOW;
    m_hwnd = ::CreateWindowExW(0, kClassName, LoadText(kIdTitle).c_str(), style, 100, 100, kClientWidth,
                               kClientHeight, nullptr, BuildMenu(), instance, this);
    m_dpi = win32::DpiOf(m_hwnd);
    const SIZE outer = OuterSize(win32::Scaled(kClientWidth, m_dpi), win32::Scaled(kClientHeight, m_dpi), style, m_dpi);
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    BuildToolbar();
    m_view = std::make_unique<Win32ViewWindow>(m_hwnd, doc, clock, sound, volume, *this, history, markers);
    m_view->SetDpi(m_dpi);
    Layout();
}

CWin32MainFrame::~CWin32MainFrame()
{
    m_view.reset();
    if (m_pictures)
        ::ImageList_Destroy(m_pictures);
    if (m_fadedPictures)
        ::ImageList_Destroy(m_fadedPictures);
}

void CWin32MainFrame::BuildToolbar()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    m_toolbar = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                  WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0, 0,
                                  m_hwnd, nullptr, instance, nullptr);
    ::SendMessageW(m_toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    UsePicturesFor(m_dpi);
    bool first = true;
    for (const auto& group : cmd::kToolbar) {
        if (!first) {
            TBBUTTON separator{};
            separator.fsStyle = BTNS_SEP;
            ::SendMessageW(m_toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&separator));
        }
        first = false;
        for (const cmd::Tool& tool : group) {
            if (tool.command == 0)
                continue;
            TBBUTTON button{};
            button.iBitmap = PictureIndex(tool.picture);
            button.idCommand = tool.command;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
            ::SendMessageW(m_toolbar, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
        }
    }
    ::SendMessageW(m_toolbar, TB_AUTOSIZE, 0, 0);
}

// The strip nearest to dpi (the larger of two as near), its pictures with their
// transparency over whatever the toolbar is drawn on.
void CWin32MainFrame::UsePicturesFor(int dpi)
{
    const PictureStrip* strip = &kStrips[0];
    for (const PictureStrip& s : kStrips)
        if (s.percent <= dpi * 100 / 96 + 25)
            strip = &s;
    const int width = 24 * strip->percent / 100, height = (15 * strip->percent + 50) / 100;
    HIMAGELIST pictures = ::ImageList_Create(width, height, ILC_COLOR32, kPictureCount, 0);
    auto* bitmap = static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(strip->id),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!pictures || !bitmap || ::ImageList_Add(pictures, bitmap, nullptr) < 0) {
        if (bitmap)
            ::DeleteObject(bitmap);
        if (pictures)
            ::ImageList_Destroy(pictures);
        return;
    }
    // A tool that is not offered (the language in use) shows its picture faded, as
    // GTK shows it: the toolbar's own way greys a coloured picture into a grid.
    HIMAGELIST faded = nullptr;
    DIBSECTION section{};
    if (::GetObjectW(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBitsPixel == 32 &&
        section.dsBm.bmBits) {
        auto* pixels = static_cast<std::uint8_t*>(section.dsBm.bmBits);
        const std::size_t bytes = static_cast<std::size_t>(section.dsBm.bmWidthBytes) * std::abs(section.dsBm.bmHeight);
        for (std::size_t i = 0; i + 3 < bytes; i += 4)
            for (int c = 0; c < 3; ++c)  // towards white, as far as the pixel covers
                pixels[i + c] = static_cast<std::uint8_t>(pixels[i + c] + (pixels[i + 3] - pixels[i + c]) * 55 / 100);
        faded = ::ImageList_Create(width, height, ILC_COLOR32, kPictureCount, 0);
        if (faded && ::ImageList_Add(faded, bitmap, nullptr) < 0) {
            ::ImageList_Destroy(faded);
            faded = nullptr;
        }
    }
    ::DeleteObject(bitmap);
    ::SendMessageW(m_toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pictures));
    ::SendMessageW(m_toolbar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(faded));
    if (m_pictures)
        ::ImageList_Destroy(m_pictures);
    if (m_fadedPictures)
        ::ImageList_Destroy(m_fadedPictures);
    m_pictures = pictures;
    m_fadedPictures = faded;
    ::SendMessageW(m_toolbar, TB_AUTOSIZE, 0, 0);
}

void CWin32MainFrame::Layout()
{
    if (!m_view)
        return;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    int top = 0;
    if (::IsWindowVisible(m_toolbar)) {
        ::SendMessageW(m_toolbar, TB_AUTOSIZE, 0, 0);
        RECT bar{};
        ::GetWindowRect(m_toolbar, &bar);
        top = bar.bottom - bar.top;
    }
    ::MoveWindow(m_view->Handle(), 0, top, client.right, client.bottom - top, TRUE);
}

void CWin32MainFrame::UpdateToolbar()
{
    for (const auto& group : cmd::kToolbar)
        for (const cmd::Tool& tool : group)
            if (tool.command != 0) {
                const bool enabled = m_view->View().IsCommandEnabled(tool.command);
                const bool shown = ::SendMessageW(m_toolbar, TB_ISBUTTONENABLED, tool.command, 0) != 0;
                if (enabled != shown)
                    ::SendMessageW(m_toolbar, TB_ENABLEBUTTON, tool.command, MAKELPARAM(enabled, 0));
            }
}

void CWin32MainFrame::OnCommand(int command)
{
    if (m_view->View().OnCommand(command))
        return;
    if (command == cmd::kViewToolbar) {
        ::ShowWindow(m_toolbar, ::IsWindowVisible(m_toolbar) ? SW_HIDE : SW_SHOW);
        Layout();
    } else if (command == cmd::kAppExit) {
        ::SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
    }
}

LRESULT CWin32MainFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DPICHANGED: {
        // Moved to a screen of another resolution, or its resolution changed: the
        // window takes the size the system proposes, the pictures and the page
        // follow.
        m_dpi = HIWORD(wParam);
        const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
        UsePicturesFor(m_dpi);
        m_view->SetDpi(m_dpi);
        ::SetWindowPos(m_hwnd, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                       proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout();
        return 0;
    }
    case WM_SETFOCUS:
        if (m_view)
            ::SetFocus(m_view->Handle());
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP: {
        // Each item of the menu that opens, by the enable rules; the toolbar item
        // carries a check mark while the toolbar is shown.
        HMENU menu = reinterpret_cast<HMENU>(wParam);
        for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
            const UINT id = ::GetMenuItemID(menu, i);
            if (id == static_cast<UINT>(-1) || id == 0)
                continue;
            if (static_cast<int>(id) == cmd::kViewToolbar)
                ::CheckMenuItem(menu, id, MF_BYCOMMAND | (::IsWindowVisible(m_toolbar) ? MF_CHECKED : MF_UNCHECKED));
            else
                ::EnableMenuItem(menu, id,
                                 MF_BYCOMMAND | (m_view->View().IsCommandEnabled(static_cast<int>(id)) ? MF_ENABLED
                                                                                                        : MF_GRAYED));
            if (const auto checked = m_view->View().IsCommandChecked(static_cast<int>(id)))
                ::CheckMenuItem(menu, id, MF_BYCOMMAND | (*checked ? MF_CHECKED : MF_UNCHECKED));
        }
        return 0;
    }
    case WM_NOTIFY: {
        // Tooltips, from the table.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            static std::wstring tip;
            tip = Wide(cmd::TooltipOf(static_cast<int>(header->idFrom)));
            info->lpszText = tip.data();
            return 0;
        }
        break;
    }
    case WM_CLOSE:
        // The records are saved while the window still shows: a save that fails
        // is told (each notice for its pause) before the window goes. Asked again
        // meanwhile, it goes at once.
        if (!m_closing && m_view->SaveRecordsOnce()) {
            m_closing = true;
            m_view->ShowNoticesThen([hwnd = m_hwnd] { ::DestroyWindow(hwnd); });
            return 0;
        }
        ::DestroyWindow(m_hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends without closing the window: the records are saved now.
        if (wParam)
            m_view->SaveRecordsOnce();
        return 0;
    case WM_DESTROY:
        m_view->SaveRecordsOnce();  // the view window goes with the frame
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(m_hwnd, message, wParam, lParam);
}

void CWin32MainFrame::ShowAboutDialog()
{
    ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIdAboutDialog), m_hwnd, &AboutProcedure, 0);
}

void CWin32MainFrame::ShowHistoryWindow(const history::WindowRequest& request)
{
    history::ShowHistoryWindow(m_hwnd, request, history::kDatabaseName);
}

void CWin32MainFrame::ShowValidationDialog(ValidationLogic& form)
{
    ValidationContext context{form, m_view->Host()};
    ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIdValidationDialog), m_hwnd,
                      &ValidationProcedure, reinterpret_cast<LPARAM>(&context));
}

// ---------------------------------------------------------------------------------

// The command line's words, UTF-8.
std::vector<std::string> CommandLineWords()
{
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int i = 0; args && i < count; ++i)
        words.push_back(Narrow(args[i]));
    ::LocalFree(args);
    return words;
}

// Writes text where the program was started from: its standard output or error
// when it has them (a script's redirection), else the console of the command
// prompt it was started in. A program with windows has neither by itself.
void Tell(DWORD which, const std::string& text)
{
    HANDLE out = ::GetStdHandle(which);
    bool opened = false;
    if ((!out || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        out = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
        opened = out != INVALID_HANDLE_VALUE;
    }
    if (!out || out == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (opened)
        ::CloseHandle(out);
}

// Set when the console asks an export to stop.
std::atomic<bool> g_exportStopped{false};

// The exports from a command prompt, as on Linux: kbr_dorin.exe --export-history
// FILE.csv (every answer), --export-measures FILE.csv (the measures of every session
// and series), --export-ratings FILE.csv (a study's ratings), --export-bids FOLDER
// [--participant LABEL]. They read the history
// where the program keeps it (in %APPDATA%\kbr_dorin, or where it was started when
// its records are there) and write to a name from where it was started. 0 when
// written, 1 when not. Ctrl+C, Ctrl+Break or the console closed stop an export at
// its next row or step, with the file or dataset it would have changed as it was.
int ExportFromCommandLine(const host::Launch& launch)
{
    std::error_code ignored;
    const std::filesystem::path target = std::filesystem::absolute(std::filesystem::path(Wide(launch.target)), ignored);
    const std::string path = Narrow(target.wstring().c_str());
    EnterDataFolder();
    ::SetConsoleCtrlHandler(
        [](DWORD) -> BOOL {
            g_exportStopped = true;
            return TRUE;
        },
        TRUE);
    const history::exports::Said said = history::exports::Export(launch.kind, path, launch.participant, launch.authors,
                                                                 KBR_VERSION, [] { return g_exportStopped.load(); });
    Tell(said.written ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, "kbr_dorin: " + said.line + "\n");
    return said.written ? 0 : 1;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // A screen reader in another process reaches the view's accessible object
    // through COM: the window's thread is an apartment of its own.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SteadyClock clock;
    Win32Sound sound;
    SystemVolumeNumber volume;
    std::vector<std::string> words = CommandLineWords();
    if (!words.empty())
        words.erase(words.begin());  // the program's own name
    const host::Launch launch = host::ParseCommandLine(words, "kbr_dorin.exe");
    switch (launch.what) {
    case host::Launch::What::Help:
        Tell(STD_OUTPUT_HANDLE, host::Usage("kbr_dorin.exe"));
        return 0;
    case host::Launch::What::Version:
        Tell(STD_OUTPUT_HANDLE, std::string("kbr_dorin ") + KBR_VERSION + " (built " + KBR_BUILD_DATE + ")\n");
        return 0;
    case host::Launch::What::Refused:
        Tell(STD_ERROR_HANDLE, "kbr_dorin: " + launch.refusal + "\n");
        return host::kRefusedStatus;
    case host::Launch::What::Export:
        return ExportFromCommandLine(launch);
    case host::Launch::What::Play:
        break;
    }
    // A protocol is read whole before anything starts: a fault in it ends the run here.
    study::Plan plan;
    if (std::string refusal; !host::PlanStudy(launch, &plan, &refusal)) {
        Tell(STD_ERROR_HANDLE, "kbr_dorin: " + refusal + "\n");
        return host::kRefusedStatus;
    }
    // The answers are kept in the history beside the records. A timing benchmark
    // has them appended as CSV rows to the file KBR_DORIN_ANSWERS_CSV names (from
    // where it was started) instead, and leaves the user's history alone.
    const char* csv = std::getenv("KBR_DORIN_ANSWERS_CSV");
    std::error_code ignored;
    const std::string csvPath = csv && *csv ? std::filesystem::absolute(csv, ignored).string() : "";
    const bool inDataFolder = EnterDataFolder();
    CVeskDoc doc(clock.Now().millis);
    history::Session session;
    const std::unique_ptr<history::Log> answers =
        host::OpenAnswers(doc, DescribeDesktop(), csvPath.c_str(), &plan, &session);
    if (!inDataFolder)
        doc.m_nNotices |= notice::kDataFolder;
    int code = 0;
    {
        markers::LslOutlets outlets;
        CWin32MainFrame frame(doc, clock, sound, volume, answers.get(), &outlets);
        ::ShowWindow(frame.Handle(), show);
        ::UpdateWindow(frame.Handle());
        ::SetFocus(frame.ViewWindow().Handle());
        if (plan.language != 0)
            frame.ViewWindow().View().ChooseLanguage(plan.language);
        if (launch.lsl)
            frame.ViewWindow().View().Markers().Turn(true, false);
        frame.ViewWindow().View().SetPvtTestMs(host::TestPvtMs());
        if (pvt::Test test; pvt::TestOfMinutes(launch.pvtMinutes, &test))
            frame.ViewWindow().View().OfferPvt(test);
        if (plan.Given())
            frame.ViewWindow().View().BeginStudy(plan, session);
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
            if (::IsWindow(frame.Handle()))
                frame.UpdateToolbar();
        }
        code = static_cast<int>(msg.wParam);
    }
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return code;
}
