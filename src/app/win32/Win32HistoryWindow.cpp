#include "app/win32/Win32HistoryWindow.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objidl.h>
// GDI+ wants min and max of its own.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "app/win32/Win32Resources.h"
#include "history/chart/ChartModel.h"
#include "history/sqlite/SqliteHistory.h"
#include "platform/win32/GdiCanvas.h"
#include "text/Format.h"

namespace history {

namespace {

constexpr wchar_t kChartClass[] = L"kbr_dorin_chart";
constexpr int kModeIds[kSummaryModes] = {kIdHistoryModeA, kIdHistoryModeA + 1, kIdHistoryModeA + 2, kIdHistoryModePvt};

std::int64_t NowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::wstring Text(const WindowRequest& request, const LangText& text)
{
    return Wide(ChooseText(request.language, text));
}

Gdiplus::Color Colour(chart::Rgb c)
{
    return Gdiplus::Color(255, static_cast<BYTE>(c.r), static_cast<BYTE>(c.g), static_cast<BYTE>(c.b));
}

chart::Rgb SystemColour(int index)
{
    const COLORREF c = ::GetSysColor(index);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// The chart: what it shows, and the picture of its latest paint.
struct Chart {
    WindowRequest request;
    std::string folder;  // of the database, named when it cannot be read
    const ModeSummary* summary = nullptr;
    int mode = 0;
    int selected = -1;
    chart::Picture picture;
    HFONT font = nullptr;  // the window's
};

Chart* ChartOf(HWND hwnd)
{
    return reinterpret_cast<Chart*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Tells a screen reader what the chart shows: its name is the description.
void Describe(HWND hwnd)
{
    const Chart& c = *ChartOf(hwnd);
    ::SetWindowTextW(hwnd, Wide(chart::Describe(c.summary, c.mode, c.request, c.selected)).c_str());
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void Select(HWND hwnd, int series)
{
    Chart& c = *ChartOf(hwnd);
    if (!c.summary || c.summary->averages.empty())
        return;
    series = std::clamp(series, 0, static_cast<int>(c.summary->averages.size()) - 1);
    if (series == c.selected)
        return;
    c.selected = series;
    ::InvalidateRect(hwnd, nullptr, FALSE);
    Describe(hwnd);
}

// The chart's fonts as GDI+ draws them, and how it measures texts with them.
struct Fonts {
    Fonts(HDC dc, HFONT font)
    {
        LOGFONTW logical{};
        ::GetObjectW(font ? font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof logical, &logical);
        regular = std::make_unique<Gdiplus::Font>(dc, &logical);
        logical.lfWeight = FW_BOLD;
        bold = std::make_unique<Gdiplus::Font>(dc, &logical);
        format.reset(Gdiplus::StringFormat::GenericTypographic()->Clone());
        format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    }
    chart::Measure MeasureWith(Gdiplus::Graphics& g) const
    {
        return [this, &g](const std::string& text, bool strong) {
            const std::wstring wide = Wide(text);
            Gdiplus::RectF box;
            g.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), strong ? bold.get() : regular.get(),
                            Gdiplus::PointF(0, 0), format.get(), &box);
            return chart::Extent{box.Width, box.Height};
        };
    }
    std::unique_ptr<Gdiplus::Font> regular, bold;
    std::unique_ptr<Gdiplus::StringFormat> format;
};

void Paint(HWND hwnd, HDC target)
{
    Chart& c = *ChartOf(hwnd);
    RECT client;
    ::GetClientRect(hwnd, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    // Drawn aside and shown at once: no flicker while it is drawn.
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, width, height);
    HGDIOBJ was = ::SelectObject(dc, bitmap);
    {
        Gdiplus::Graphics g(dc);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
        const chart::Rgb back = SystemColour(COLOR_WINDOW), fore = SystemColour(COLOR_WINDOWTEXT);
        // A dark theme: text lighter than its background.
        const bool dark = fore.r + fore.g + fore.b > back.r + back.g + back.b;
        const auto colour = [&](chart::Ink ink) { return Colour(chart::InkColour(ink, back, fore, dark)); };
        g.Clear(Colour(back));
        const Fonts fonts(dc, c.font);
        c.picture = chart::Compose(c.summary, c.mode, c.request, c.folder, width, height, fonts.MeasureWith(g),
                                   c.selected);
        const chart::Picture& p = c.picture;
        for (const auto& s : p.segments) {
            Gdiplus::Pen pen(colour(s.ink), static_cast<Gdiplus::REAL>(s.width));
            if (s.dashed)
                pen.SetDashStyle(Gdiplus::DashStyleDash);
            g.DrawLine(&pen, Gdiplus::PointF(s.a.x, s.a.y), Gdiplus::PointF(s.b.x, s.b.y));
        }
        for (const auto& l : p.lines) {
            if (l.points.size() < 2)
                continue;
            std::vector<Gdiplus::PointF> points;
            for (const auto& at : l.points)
                points.emplace_back(at.x, at.y);
            Gdiplus::Pen pen(colour(l.ink), static_cast<Gdiplus::REAL>(l.width));
            pen.SetLineJoin(Gdiplus::LineJoinRound);
            g.DrawLines(&pen, points.data(), static_cast<INT>(points.size()));
        }
        for (const auto& b : p.bars) {
            Gdiplus::SolidBrush brush(colour(b.ink));
            g.FillRectangle(&brush, Gdiplus::RectF(b.x, b.y, b.w, b.h));
        }
        for (const auto& d : p.dots) {
            const Gdiplus::RectF box(d.at.x - d.radius, d.at.y - d.radius, 2 * d.radius, 2 * d.radius);
            if (d.ring) {
                Gdiplus::Pen pen(colour(d.ink), 2);
                g.DrawEllipse(&pen, box);
            } else {
                Gdiplus::SolidBrush brush(colour(d.ink));
                g.FillEllipse(&brush, box);
            }
        }
        for (const auto& l : p.labels) {
            const std::wstring text = Wide(l.text);
            Gdiplus::SolidBrush brush(colour(l.ink));
            g.DrawString(text.c_str(), static_cast<INT>(text.size()), l.bold ? fonts.bold.get() : fonts.regular.get(),
                         Gdiplus::PointF(l.x, l.y), fonts.format.get(), &brush);
        }
        if (::GetFocus() == hwnd) {
            Gdiplus::Pen pen(colour(chart::Ink::Focus), 1);
            pen.SetDashStyle(Gdiplus::DashStyleDot);
            g.DrawRectangle(&pen, Gdiplus::RectF(1, 1, width - 3, height - 3));
        }
    }
    ::BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, was);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

LRESULT CALLBACK ChartProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Chart* c = ChartOf(hwnd);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        if (c)
            Paint(hwnd, dc);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint covers it all
    case WM_SIZE:
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        if (c)
            c->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return c ? reinterpret_cast<LRESULT>(c->font) : 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN: {
        if (!c)
            break;
        const int count = c->summary ? static_cast<int>(c->summary->averages.size()) : 0;
        chart::PickKey key;
        switch (wParam) {
        case VK_LEFT: key = chart::PickKey::Left; break;
        case VK_RIGHT: key = chart::PickKey::Right; break;
        case VK_PRIOR: key = chart::PickKey::PageUp; break;
        case VK_NEXT: key = chart::PickKey::PageDown; break;
        case VK_HOME: key = chart::PickKey::Home; break;
        case VK_END: key = chart::PickKey::End; break;
        default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        Select(hwnd, chart::PickedBy(key, c->selected, count));
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (!c)
            break;
        const double x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        const chart::Box& box = c->picture.averagesBox;
        constexpr double kReach = 8;  // a dot on the chart's edge is picked from just outside it too
        if (y >= box.y - kReach && y <= box.y + box.h + kReach && !c->picture.averagePoints.empty())
            Select(hwnd, chart::NearestSeries(c->picture, x));
        if (message == WM_LBUTTONDOWN)
            ::SetFocus(hwnd);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// The window's state while it is open.
struct Window {
    WindowRequest request;
    std::string databasePath;
    Summary summary;
    bool readable = false;
    int mode = 0;
    Chart chart;
    SIZE least{};  // the smallest the window may be made, its texts whole
};

Window* WindowOf(HWND dialog)
{
    return reinterpret_cast<Window*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

// Dialog units of the window's font, in pixels.
int DialogX(HWND dialog, int units)
{
    RECT r{0, 0, units, 0};
    ::MapDialogRect(dialog, &r);
    return r.right;
}
int DialogY(HWND dialog, int units)
{
    RECT r{0, 0, 0, units};
    ::MapDialogRect(dialog, &r);
    return r.bottom;
}

// The width a control's text takes in the window's font.
int TextWidth(HWND control)
{
    wchar_t text[256] = {};
    ::GetWindowTextW(control, text, 256);
    HDC dc = ::GetDC(control);
    HGDIOBJ was = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{};
    ::DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, was);
    ::ReleaseDC(control, dc);
    return r.right;
}

// Places every control at the window's size: the modes above, the chart filling
// the middle, the status and the buttons below.
void Layout(HWND dialog)
{
    RECT client;
    ::GetClientRect(dialog, &client);
    const int margin = DialogX(dialog, 7), gap = DialogX(dialog, 4), rowHeight = DialogY(dialog, 12);
    const int check = ::GetSystemMetrics(SM_CXMENUCHECK) + DialogX(dialog, 6);
    int x = margin;
    for (int id : kModeIds) {
        HWND button = ::GetDlgItem(dialog, id);
        const int width = TextWidth(button) + check;
        ::MoveWindow(button, x, margin, width, rowHeight, TRUE);
        x += width + DialogX(dialog, 10);
    }
    const int buttonHeight = DialogY(dialog, 14);
    const int bottom = static_cast<int>(client.bottom) - margin - buttonHeight;
    int right = static_cast<int>(client.right) - margin;
    for (int id : {IDCANCEL, kIdHistoryExport}) {
        HWND button = ::GetDlgItem(dialog, id);
        const int width = std::max(DialogX(dialog, 50), TextWidth(button) + DialogX(dialog, 12));
        right -= width;
        ::MoveWindow(button, right, bottom, width, buttonHeight, TRUE);
        right -= gap;
    }
    const int statusHeight = DialogY(dialog, 9);
    ::MoveWindow(::GetDlgItem(dialog, kIdHistoryStatus), margin, bottom + (buttonHeight - statusHeight) / 2,
                 std::max(0, right - margin - gap), statusHeight, TRUE);
    const int top = margin + rowHeight + gap;
    ::MoveWindow(::GetDlgItem(dialog, kIdHistoryChart), margin, top, std::max(0, static_cast<int>(client.right) - 2 * margin),
                 std::max(0, bottom - gap - top), TRUE);
}

void ShowMode(HWND dialog, int mode)
{
    Window& w = *WindowOf(dialog);
    w.mode = mode;
    w.chart.summary = w.readable ? &w.summary.modes[mode] : nullptr;
    w.chart.mode = mode;
    w.chart.selected = -1;
    HWND chart = ::GetDlgItem(dialog, kIdHistoryChart);
    ::InvalidateRect(chart, nullptr, FALSE);
    Describe(chart);
}

void Say(HWND dialog, const std::string& text)
{
    ::SetDlgItemTextW(dialog, kIdHistoryStatus, Wide(text).c_str());
}

// Asks whether the file at path may be replaced, in the window's language.
bool MayReplace(HWND dialog, const std::wstring& path)
{
    const Window& w = *WindowOf(dialog);
    const std::wstring question = Wide(Format(ChooseText(w.request.language, text::kReplace), Narrow(path.c_str()).c_str()));
    const std::wstring yes = Text(w.request, text::kReplaceYes), no = Text(w.request, text::kReplaceNo);
    const std::wstring title = Text(w.request, text::kTitle);
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, yes.c_str()}, {IDNO, no.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = dialog;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszContent = question.c_str();
    config.cButtons = 2;
    config.pButtons = buttons;
    config.nDefaultButton = IDNO;
    int pressed = IDNO;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return ::MessageBoxW(dialog, question.c_str(), title.c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
    return pressed == IDYES;
}

void Export(HWND dialog)
{
    const Window& w = *WindowOf(dialog);
    wchar_t path[MAX_PATH * 4] = L"kbr_dorin-history.csv";
    const std::wstring title = Text(w.request, text::kExport);
    OPENFILENAMEW ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = dialog;
    ask.lpstrFilter = L"CSV (*.csv)\0*.csv\0";
    ask.lpstrFile = path;
    ask.nMaxFile = static_cast<DWORD>(std::size(path));
    ask.lpstrTitle = title.c_str();
    ask.lpstrDefExt = L"csv";
    // The system's own question of replacing would be in its language, not the
    // program's: the program asks it itself.
    ask.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    while (::GetSaveFileNameW(&ask)) {
        if (::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && !MayReplace(dialog, path))
            continue;  // back to the choice of file
        std::string error;
        const std::string name = Narrow(path);
        const int rows = ExportCsv(w.databasePath, name, &error);
        if (rows < 0)
            Say(dialog, Format(ChooseText(w.request.language, text::kExportFailed), name.c_str()));
        else
            Say(dialog, Format(ChooseText(w.request.language, text::kExported, rows), rows, name.c_str()));
        break;
    }
}

INT_PTR CALLBACK WindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        Window& w = *reinterpret_cast<Window*>(lParam);
        ::SetWindowTextW(dialog, Text(w.request, text::kTitle).c_str());
        for (int m = 0; m < kSummaryModes; ++m) {
            ::SetDlgItemTextW(dialog, kModeIds[m], Text(w.request, text::kModeButton[m]).c_str());
            ::CheckDlgButton(dialog, kModeIds[m], m == w.mode ? BST_CHECKED : BST_UNCHECKED);
            ::EnableWindow(::GetDlgItem(dialog, kModeIds[m]), w.readable);  // nothing to switch
        }
        ::SetDlgItemTextW(dialog, kIdHistoryExport, Text(w.request, text::kExportButton).c_str());
        ::EnableWindow(::GetDlgItem(dialog, kIdHistoryExport), w.readable);
        ::SetDlgItemTextW(dialog, IDCANCEL, Text(w.request, text::kCloseButton).c_str());
        HWND chart = ::GetDlgItem(dialog, kIdHistoryChart);
        w.chart.font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
        ::SetWindowLongPtrW(chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w.chart));
        ShowMode(dialog, w.mode);

        // Its first size: the chart 640 by 500 at the window's scale, or what its
        // texts need where that is more; never larger than the work area.
        const UINT dpi = ::GetDpiForWindow(dialog);
        const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
        SIZE least{static_cast<LONG>(360 * scale), static_cast<LONG>(300 * scale)};
        {
            HDC dc = ::GetDC(chart);
            const Fonts fonts(dc, w.chart.font);
            Gdiplus::Graphics g(dc);
            const chart::Picture p =
                chart::Compose(w.chart.summary, w.mode, w.request, w.chart.folder, 400, 400, fonts.MeasureWith(g));
            least = {static_cast<LONG>(std::ceil(p.minimum.w)), static_cast<LONG>(std::ceil(p.minimum.h))};
            ::ReleaseDC(chart, dc);
        }
        RECT window, client;
        ::GetWindowRect(dialog, &window);
        ::GetClientRect(dialog, &client);
        RECT chartNow;
        ::GetWindowRect(chart, &chartNow);
        // What the window holds around the chart.
        const int aroundX = (window.right - window.left) - (chartNow.right - chartNow.left);
        const int aroundY = (window.bottom - window.top) - (chartNow.bottom - chartNow.top);
        w.least = {least.cx + aroundX, least.cy + aroundY};
        int width = std::max<int>(static_cast<int>(640 * scale), least.cx) + aroundX;
        int height = std::max<int>(static_cast<int>(500 * scale), least.cy) + aroundY;
        HWND owner = ::GetWindow(dialog, GW_OWNER);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& area = monitor.rcWork;
        width = std::min<int>(width, area.right - area.left);
        height = std::min<int>(height, area.bottom - area.top);
        RECT around = window;
        if (owner)
            ::GetWindowRect(owner, &around);
        int x = (around.left + around.right - width) / 2, y = (around.top + around.bottom - height) / 2;
        x = std::clamp<int>(x, area.left, std::max<int>(area.left, area.right - width));
        y = std::clamp<int>(y, area.top, std::max<int>(area.top, area.bottom - height));
        ::SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        Layout(dialog);
        // The keyboard starts on the mode shown.
        if (w.readable) {
            ::SetFocus(::GetDlgItem(dialog, kModeIds[w.mode]));
            return FALSE;
        }
        return TRUE;
    }
    case WM_SIZE:
        Layout(dialog);
        return TRUE;
    case WM_GETMINMAXINFO:
        if (const Window* w = WindowOf(dialog); w && w->least.cx > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {w->least.cx, w->least.cy};
        }
        return TRUE;
    case WM_DPICHANGED: {
        const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(dialog, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                       proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        for (int m = 0; m < kSummaryModes; ++m)
            if (id == kModeIds[m] && HIWORD(wParam) == BN_CLICKED) {
                ShowMode(dialog, m);
                return TRUE;
            }
        if (id == kIdHistoryExport) {
            Export(dialog);
            return TRUE;
        }
        if (id == IDCANCEL || id == IDOK) {
            ::EndDialog(dialog, id);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

}  // namespace

void ShowHistoryWindow(HWND owner, const WindowRequest& request, const std::string& databasePath)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return;
    static const ATOM registered = [] {
        WNDCLASSW chartClass{};
        chartClass.style = CS_HREDRAW | CS_VREDRAW;
        chartClass.lpfnWndProc = &ChartProcedure;
        chartClass.hInstance = ::GetModuleHandleW(nullptr);
        chartClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        chartClass.lpszClassName = kChartClass;
        return ::RegisterClassW(&chartClass);
    }();
    (void)registered;
    {
        Window w;
        w.request = request;
        w.databasePath = databasePath;
        Problem problem;
        if (const auto log = SqliteHistory::OpenForReading(databasePath, &problem))
            w.readable = log->ReadSummary(NowMillis(), &w.summary);
        else
            w.readable = problem == Problem::Other;  // never written: an empty history
        w.mode = request.mode == 'p' ? 3 : std::clamp(request.mode - 'a', 0, 2);
        w.chart.request = request;
        std::error_code ignored;
        const std::filesystem::path folder =
            std::filesystem::absolute(std::filesystem::path(Wide(databasePath)), ignored).parent_path();
        w.chart.folder = Narrow(folder.wstring().c_str());
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIdHistoryDialog), owner, &WindowProcedure,
                          reinterpret_cast<LPARAM>(&w));
    }
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace history
