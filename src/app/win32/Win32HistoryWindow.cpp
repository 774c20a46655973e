/*
 * Shows the stored history in a modal dialog with three pages: a drawn chart, a table of measures,
 * and the sessions with their answers. One Window object on the opener's stack holds the model,
 * the chart's state and the lists' texts, and the window procedures reach it through pointers kept
 * in the windows. A choice of the user goes to the model first; ShowMode, ShowPage or a narrower
 * Show function then refills what depends on it. Lists filled by the program are guarded by a
 * flag, so that their notices are not taken for the user's picks. GDI+ runs around all of this.
 */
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

#include <shobjidl.h>

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/win32/Win32Resources.h"
#include "history/chart/ChartModel.h"
#include "history/exports/Exports.h"
#include "history/window/HistoryPages.h"
#include "host/HistoryModel.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/WindowObject.h"
#include "resources/Version.h"
#include "text/Format.h"
#include "text/Label.h"

namespace history {

namespace {

constexpr wchar_t kChartClass[] = L"kbr_dorin_chart";
// Indexed by IndexOf(mode). The first three ids must stay consecutive in the resources.
constexpr int kModeIds[kModes.size()] = {kIdHistoryModeA, kIdHistoryModeA + 1, kIdHistoryModeA + 2, kIdHistoryModePvt};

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
    // Not freed here. ShowMode fetches it again whenever the mode, the participant or a mark
    // changes; null means there is nothing to pick from, and Select and the keys test for it.
    const ModeSummary* summary = nullptr;
    Mode mode = Mode::A;
    // Index into the summary's averages, -1 for none.
    int selected = -1;
    // Kept after the paint because the mouse looks up its points and its box, in units of 96 dpi.
    chart::Picture picture;
    // Starts at 1 so that a mouse message before the first paint can still divide by it.
    double scale = 1.0;    // of its latest paint
    HFONT font = nullptr;  // the window's
};

Chart* ChartOf(HWND hwnd)
{
    // Null until Open stores the pointer. Messages sent while the control is being created arrive
    // before that, which is why ChartProcedure tests it.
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
    // Leaving here also keeps the clamp below valid: with no averages its upper bound would be -1,
    // under the lower bound 0.
    if (!c.summary || c.summary->averages.empty())
        return;
    series = std::clamp(series, 0, static_cast<int>(c.summary->averages.size()) - 1);
    // The mouse calls this at each move; without the test the chart would be repainted and
    // announced again while the same series stays picked.
    if (series == c.selected)
        return;
    c.selected = series;
    ::InvalidateRect(hwnd, nullptr, FALSE);
    Describe(hwnd);
}

// The window's scale: its pixels per pixel of 96 dpi. The chart is laid out in
// the latter, and drawn scaled.
double ScaleOf(HWND hwnd)
{
    // 96 dpi gives 1, 144 dpi gives 1.5.
    return win32::DpiOf(hwnd) / 96.0;
}

// The chart's fonts as GDI+ draws them (at the scale of 96 dpi, as the chart is
// laid out), and how it measures texts with them.
struct Fonts {
    Fonts(HDC dc, HFONT font, double scale)
    {
        LOGFONTW logical{};
        ::GetObjectW(font ? font : ::GetStockObject(DEFAULT_GUI_FONT), sizeof logical, &logical);
        // The drawing is scaled up later, so the font is scaled down first: a height of -18 at
        // scale 1.5 becomes -12, and is drawn 18 pixels high again. Without this the texts would
        // be scaled twice.
        logical.lfHeight = static_cast<LONG>(std::lround(logical.lfHeight / scale));
        logical.lfWidth = static_cast<LONG>(std::lround(logical.lfWidth / scale));
        regular = std::make_unique<Gdiplus::Font>(dc, &logical);
        logical.lfWeight = FW_BOLD;
        bold = std::make_unique<Gdiplus::Font>(dc, &logical);
        // GenericTypographic hands out a shared object, so its flags are changed on a clone.
        // Trailing spaces count in the width, which they would not by default.
        format.reset(Gdiplus::StringFormat::GenericTypographic()->Clone());
        format->SetFormatFlags(format->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
    }
    chart::Measure MeasureWith(Gdiplus::Graphics& g) const
    {
        // The function returned holds this Fonts and the Graphics by reference, so both must
        // outlive it. Draw and PlaceFirst use it up within the one call to Compose.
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

// The chart of c at width by height pixels, drawn into dc.
void Draw(HWND hwnd, HDC dc, Chart& c, int width, int height)
{
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    const chart::Rgb back = SystemColour(COLOR_WINDOW), fore = SystemColour(COLOR_WINDOWTEXT);
    // A dark theme: text lighter than its background.
    const bool dark = fore.r + fore.g + fore.b > back.r + back.g + back.b;
    const auto colour = [&](chart::Ink ink) { return Colour(chart::InkColour(ink, back, fore, dark)); };
    g.Clear(Colour(back));
    // From here on coordinates are in units of 96 dpi. A window 900 pixels wide at scale 1.5 is
    // composed 600 wide.
    g.ScaleTransform(static_cast<Gdiplus::REAL>(c.scale), static_cast<Gdiplus::REAL>(c.scale));
    const Fonts fonts(dc, c.font, c.scale);
    // Composed anew at each paint, so a change of size, scale, data or selection needs no more
    // than an InvalidateRect.
    c.picture = chart::Compose(c.summary, c.mode, c.request, c.folder, width / c.scale, height / c.scale,
                               fonts.MeasureWith(g), c.selected);
    const chart::Picture& p = c.picture;
    // The order is the stacking: segments lie at the bottom, then lines, bars and dots, and labels
    // are drawn over them all.
    for (const auto& s : p.segments) {
        Gdiplus::Pen pen(colour(s.ink), static_cast<Gdiplus::REAL>(s.width));
        if (s.dashed)
            pen.SetDashStyle(Gdiplus::DashStyleDash);
        g.DrawLine(&pen, Gdiplus::PointF(s.a.x, s.a.y), Gdiplus::PointF(s.b.x, s.b.y));
    }
    for (const auto& l : p.lines) {
        // A line needs two points; a series of one leaves no line here.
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
        // The ellipse is given by its surrounding box: a dot at 50, 40 with radius 3 gets a box
        // from 47, 37, 6 wide and 6 high.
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
        // The same fonts and format as in MeasureWith, so a label takes the room Compose reckoned
        // for it.
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), l.bold ? fonts.bold.get() : fonts.regular.get(),
                     Gdiplus::PointF(l.x, l.y), fonts.format.get(), &brush);
    }
    // The dotted frame shows where the arrow keys go. In a chart 600 units wide it runs from 1 to
    // 598, just inside the edge.
    if (::GetFocus() == hwnd) {
        Gdiplus::Pen pen(colour(chart::Ink::Focus), 1);
        pen.SetDashStyle(Gdiplus::DashStyleDot);
        g.DrawRectangle(&pen, Gdiplus::RectF(1, 1, static_cast<Gdiplus::REAL>(width / c.scale - 3),
                                             static_cast<Gdiplus::REAL>(height / c.scale - 3)));
    }
}

void Paint(HWND hwnd, HDC target)
{
    Chart& c = *ChartOf(hwnd);
    RECT client;
    ::GetClientRect(hwnd, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    // Read at each paint, so after a move to a screen of another scale both the drawing and the
    // mouse positions follow.
    c.scale = ScaleOf(hwnd);
    // Drawn aside and shown at once: no flicker while it is drawn.
    HDC dc = ::CreateCompatibleDC(target);
    // Made from the target: a fresh memory DC holds a monochrome bitmap, and one compatible with
    // it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, width, height);
    {
        // The block ends the selection before the bitmap is deleted, since a bitmap still selected
        // into a DC cannot be.
        const win32::Selected drawnInto(dc, bitmap);
        Draw(hwnd, dc, c, width, height);
        ::BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    }
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

LRESULT CALLBACK ChartProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Chart* c = ChartOf(hwnd);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Begin and end are called even without a Chart: they mark the window as painted, and
        // without them WM_PAINT would come again and again.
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
        // The font is borrowed, not copied; it has to live as long as the chart uses it.
        if (c)
            c->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return c ? reinterpret_cast<LRESULT>(c->font) : 0;
    case WM_GETDLGCODE:
        // Without this the dialog would take the arrow keys to move the focus between controls.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    // The focus frame has to appear or vanish.
    case WM_KILLFOCUS:
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN: {
        if (!c)
            break;
        // With no summary the count is 0, and Select then ignores whatever is picked.
        const int count = c->summary ? static_cast<int>(c->summary->averages.size()) : 0;
        chart::PickKey key;
        switch (wParam) {
        case VK_LEFT: key = chart::PickKey::Left; break;
        case VK_RIGHT: key = chart::PickKey::Right; break;
        case VK_PRIOR: key = chart::PickKey::PageUp; break;
        case VK_NEXT: key = chart::PickKey::PageDown; break;
        case VK_HOME: key = chart::PickKey::Home; break;
        case VK_END: key = chart::PickKey::End; break;
        // Other keys keep their usual handling; key has no value for them.
        default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
        }
        Select(hwnd, chart::PickedBy(key, c->selected, count));
        return 0;
    }
    // Moving the mouse is enough to pick a series. A press also takes the keyboard focus, so the
    // arrow keys can go on from there.
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (!c)
            break;
        // Both halves are signed 16-bit numbers. Divided by the scale they match the picture:
        // pixel 300 at scale 1.5 is 200.
        const double x = static_cast<short>(LOWORD(lParam)) / c->scale, y = static_cast<short>(HIWORD(lParam)) / c->scale;
        const chart::Box& box = c->picture.averagesBox;
        constexpr double kReach = 8;  // a dot on the chart's edge is picked from just outside it too
        // Only the height is tested; sideways the nearest series is taken, however far it is.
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

// A list whose rows are texts, asked for as they are shown: a long history lists
// as fast as a short one.
struct Rows {
    // The list control knows just the number of rows and asks for each text through
    // LVN_GETDISPINFOW, which ListNotice answers from here. After a change Show must be called, so
    // that the control's count matches.
    std::vector<std::vector<std::wstring>> cells;
    void Show(HWND list)
    {
        ListView_SetItemCountEx(list, static_cast<int>(cells.size()), 0);
        ::InvalidateRect(list, nullptr, TRUE);
    }
};

// The window's state while it is open: what it read, and what each list shows.
struct Window {
    Window(const WindowRequest& request, const std::string& databasePath)
        : model(request, databasePath), read(model.Pages())
    {
    }
    // Must stay declared before read: members are initialised in this order, and read refers to
    // what the model hands out.
    host::HistoryModel model;  // what is read, and what is picked
    window::HistoryPages& read;
    Chart chart;
    Rows measures, sessions, answers;
    // While it is set, ListNotice passes over changes of selection.
    bool listing = false;  // the lists are being filled
    // Zero until PlaceFirst has measured; WM_GETMINMAXINFO sets no limit before that.
    SIZE least{};  // the smallest the window may be made, its texts whole
};

// These values are the tab indexes too: Open inserts the tabs in this order, and the rows of
// kPageControls follow it.
enum Page { kChartsPage, kMeasuresPage, kSessionsPage };
// Unused places are 0, which ShowPage skips. A control missing here would stay visible on all the
// pages.
constexpr int kPageControls[3][8] = {
    {kIdHistoryChart},
    {kIdHistoryPeriodLabel, kIdHistoryPeriod, kIdHistoryComparison, kIdHistoryMeasures},
    {kIdHistorySessions, kIdHistoryAnswersLabel, kIdHistoryAnswers, kIdHistoryExcludeSession, kIdHistoryExcludeSeries},
};

Window* WindowOf(HWND dialog)
{
    // Null for messages that come before WM_INITDIALOG, and WM_GETMINMAXINFO can be one of them.
    return reinterpret_cast<Window*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

const WindowRequest& RequestOf(HWND dialog)
{
    return WindowOf(dialog)->chart.request;
}

int PageShown(HWND dialog)
{
    // The tab's index is also the Page value.
    return TabCtrl_GetCurSel(::GetDlgItem(dialog, kIdHistoryPages));
}

// Dialog units of the window's font, in pixels.
int DialogX(HWND dialog, int units)
{
    // A horizontal unit is a quarter of the font's average character width: 7 units at 8 pixels
    // are 14.
    RECT r{0, 0, units, 0};
    ::MapDialogRect(dialog, &r);
    return r.right;
}
int DialogY(HWND dialog, int units)
{
    // A vertical unit is an eighth of the character height: 12 units at 16 pixels are 24.
    RECT r{0, 0, 0, units};
    ::MapDialogRect(dialog, &r);
    return r.bottom;
}

// The width a text takes in the window's font.
int TextWidth(HWND control, const wchar_t* text)
{
    HDC dc = ::GetDC(control);
    RECT r{};
    {
        // Prefixes are left on, so an & that marks a shortcut adds no width, as on a button. The
        // block ends the selection before the DC is released.
        const win32::Selected font(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        ::DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    }
    ::ReleaseDC(control, dc);
    return r.right;
}
int TextWidth(HWND control)
{
    // A caption longer than 511 characters is measured by its beginning.
    wchar_t text[512] = {};
    ::GetWindowTextW(control, text, 512);
    return TextWidth(control, text);
}

// In a very small window the sums in Layout can fall below zero; such sizes become 0.
void Place(HWND dialog, int id, int x, int y, int width, int height)
{
    ::MoveWindow(::GetDlgItem(dialog, id), x, y, std::max(0, width), std::max(0, height), TRUE);
}

// Places every control at the window's size: the modes above, the pages' names
// below them and the page shown filling the middle, the status and the buttons below.
void Layout(HWND dialog)
{
    RECT client;
    ::GetClientRect(dialog, &client);
    const int width = static_cast<int>(client.right), height = static_cast<int>(client.bottom);
    const int margin = DialogX(dialog, 7), gap = DialogX(dialog, 4), rowHeight = DialogY(dialog, 12);
    // The mark of a button and the space around it, added to its text's width.
    const int check = ::GetSystemMetrics(SM_CXMENUCHECK) + DialogX(dialog, 6);
    int x = margin;
    for (int id : kModeIds) {
        const int w = TextWidth(::GetDlgItem(dialog, id)) + check;
        Place(dialog, id, x, margin, w, rowHeight);
        x += w + DialogX(dialog, 10);
    }
    // Whom it shows, after the modes.
    const int whomWidth = TextWidth(::GetDlgItem(dialog, kIdHistoryParticipantLabel)) + DialogX(dialog, 8);
    // Set 2 units lower than the row so that its text lines up with the box beside it. The box's
    // own height, 120 units, includes its dropped list.
    Place(dialog, kIdHistoryParticipantLabel, x, margin + DialogY(dialog, 2), whomWidth, DialogY(dialog, 9));
    ::SetWindowPos(::GetDlgItem(dialog, kIdHistoryParticipant), nullptr, x + whomWidth + gap, margin - DialogY(dialog, 1),
                   DialogX(dialog, 90), DialogY(dialog, 120), SWP_NOZORDER);
    const int buttonHeight = DialogY(dialog, 14);
    const int bottom = height - margin - buttonHeight;
    int right = width - margin;
    // Placed from the right edge inwards, so the first id ends up outermost. With right at 786 and
    // a Close button 100 wide, it starts at 686, and with a gap of 8 the next one ends at 678.
    for (int id : {IDCANCEL, kIdHistoryBids, kIdHistoryExport}) {
        const int w = std::max(DialogX(dialog, 50), TextWidth(::GetDlgItem(dialog, id)) + DialogX(dialog, 12));
        right -= w;
        Place(dialog, id, right, bottom, w, buttonHeight);
        right -= gap;
    }
    const int statusHeight = DialogY(dialog, 9);
    // The status line gets what the buttons leave.
    Place(dialog, kIdHistoryStatus, margin, bottom + (buttonHeight - statusHeight) / 2, right - margin - gap,
          statusHeight);

    // The strip of the pages' names: the tab control as high as its tabs.
    HWND tabs = ::GetDlgItem(dialog, kIdHistoryPages);
    const int tabsTop = margin + rowHeight + gap;
    // The 400 is just a height with room to spare. AdjustRect turns the strip into the area inside
    // the tabs, so its top is the height of the tabs: 24 gives a control 26 high.
    RECT strip{0, 0, width - 2 * margin, 400};
    TabCtrl_AdjustRect(tabs, FALSE, &strip);
    const int tabsHeight = static_cast<int>(strip.top) + 2;
    Place(dialog, kIdHistoryPages, margin, tabsTop, width - 2 * margin, tabsHeight);
    // All three pages are placed in this same area, shown or not, so switching pages needs no new
    // layout.
    const int top = tabsTop + tabsHeight + gap, pageBottom = bottom - gap, pageWidth = width - 2 * margin;

    // The charts.
    Place(dialog, kIdHistoryChart, margin, top, pageWidth, pageBottom - top);
    // The measures: the period, the sentence of the comparison, the list.
    const int labelWidth = TextWidth(::GetDlgItem(dialog, kIdHistoryPeriodLabel));
    const int comboHeight = DialogY(dialog, 12);
    Place(dialog, kIdHistoryPeriodLabel, margin, top + DialogY(dialog, 2), labelWidth, DialogY(dialog, 9));
    ::SetWindowPos(::GetDlgItem(dialog, kIdHistoryPeriod), nullptr, margin + labelWidth + gap, top, DialogX(dialog, 110),
                   DialogY(dialog, 80), SWP_NOZORDER);
    const int comparisonTop = top + comboHeight + gap, comparisonHeight = DialogY(dialog, 36);
    Place(dialog, kIdHistoryComparison, margin, comparisonTop, pageWidth, comparisonHeight);
    const int listTop = comparisonTop + comparisonHeight + gap;
    Place(dialog, kIdHistoryMeasures, margin, listTop, pageWidth, pageBottom - listTop);
    // The sessions, a session's answers, and their marks.
    const int marksTop = pageBottom - buttonHeight;
    int markX = margin;
    for (int id : {kIdHistoryExcludeSession, kIdHistoryExcludeSeries}) {
        const int w = std::max(DialogX(dialog, 60), TextWidth(::GetDlgItem(dialog, id)) + DialogX(dialog, 12));
        Place(dialog, id, markX, marksTop, w, buttonHeight);
        markX += w + gap;
    }
    // What is left for the two lists once the marks, the label between them and the gaps are taken
    // off. The sessions get three fifths and the answers the rest: of 300 pixels, 180 and 120.
    const int listsHeight = marksTop - gap - top - DialogY(dialog, 9) - 2 * gap;
    const int sessionsHeight = listsHeight * 3 / 5;
    Place(dialog, kIdHistorySessions, margin, top, pageWidth, sessionsHeight);
    const int labelTop = top + sessionsHeight + gap;
    Place(dialog, kIdHistoryAnswersLabel, margin, labelTop, pageWidth, DialogY(dialog, 9));
    const int answersTop = labelTop + DialogY(dialog, 9) + gap;
    Place(dialog, kIdHistoryAnswers, margin, answersTop, pageWidth, marksTop - gap - answersTop);
}

// Each column at least as wide as its heading and its widest cell (and as chars[c]
// characters, where given).
void FitColumns(HWND list, const Rows& rows, std::initializer_list<int> chars)
{
    HWND header = ListView_GetHeader(list);
    const int columns = Header_GetItemCount(header);
    const int charWidth = std::max(1, TextWidth(list, L"0"));
    // Runs along with the columns; columns beyond the end of chars get no minimum.
    auto least = chars.begin();
    for (int c = 0; c < columns; ++c) {
        wchar_t heading[128] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = heading;
        column.cchTextMax = 128;
        ListView_GetColumn(list, c, &column);
        int widest = TextWidth(list, heading);
        if (rows.cells.size() < 500)  // a long list: its headings and the characters given
            for (const auto& row : rows.cells)
                if (c < static_cast<int>(row.size()))
                    widest = std::max(widest, TextWidth(list, row[static_cast<std::size_t>(c)].c_str()));
        const int given = least != chars.end() ? *least++ * charWidth : 0;
        // A cell of 100 pixels with 24 of padding asks for 124; 18 characters of 7 pixels ask for
        // 126, so the column gets 126.
        ListView_SetColumnWidth(list, c, std::max(widest + DialogX(::GetParent(list), 12), given));
    }
}

void AddColumns(HWND list, const WindowRequest& request, const LangText* names, int count)
{
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int c = 0; c < count; ++c) {
        const std::wstring name = Text(request, names[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        // The first column names the row and is left-aligned; the others are right-aligned, so
        // their figures line up.
        column.fmt = c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        // A start value only: FitColumns sets the real width when the list is filled.
        column.cx = 80;
        column.pszText = const_cast<wchar_t*>(name.c_str());
        ListView_InsertColumn(list, c, &column);
    }
}

int Picked(HWND dialog, int id)
{
    // Gives -1 when no row is picked, and the model is handed that as it is.
    return ListView_GetNextItem(::GetDlgItem(dialog, id), -1, LVNI_SELECTED);
}

void PickRow(HWND list, int row)
{
    // Item -1 stands for all the rows, so the old pick is cleared first. A negative row leaves
    // nothing picked.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) {
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, row, FALSE);
    }
}

// Lists items in list, a row of cells (UTF-8) each, none of them picked; each
// column as wide as chars[c] characters at least.
template <class Item, class CellsOf>
void List(HWND list, Rows& rows, const std::vector<Item>& items, CellsOf cellsOf, std::initializer_list<int> chars)
{
    // Changes of selection in here send notices, so callers set Window::listing first.
    rows.cells.clear();
    for (const Item& item : items) {
        std::vector<std::wstring> row;
        for (const std::string& cell : cellsOf(item))
            row.push_back(Wide(cell));
        rows.cells.push_back(std::move(row));
    }
    // Cleared before the new count is set, so that an old index does not carry over to a row of
    // other contents.
    PickRow(list, -1);
    rows.Show(list);
    FitColumns(list, rows, chars);
}

void Say(HWND dialog, const std::string& text)
{
    ::SetDlgItemTextW(dialog, kIdHistoryStatus, Wide(text).c_str());
}

void ShowMeasures(HWND dialog)
{
    Window& w = *WindowOf(dialog);
    // The box answers -1 when nothing is chosen; the first period is then used.
    const int period = std::max(0, static_cast<int>(::SendDlgItemMessageW(dialog, kIdHistoryPeriod, CB_GETCURSEL, 0, 0)));
    const measures::Table table = w.read.Measures(w.model.ModeShown(), period);
    // No guard is needed for this list: ListNotice acts on picks in the sessions and the answers
    // only.
    w.measures.cells.clear();
    for (const measures::TableRow& r : table.rows)
        w.measures.cells.push_back({Wide(r.name), Wide(r.value), Wide(r.before)});
    HWND list = ::GetDlgItem(dialog, kIdHistoryMeasures);
    w.measures.Show(list);
    FitColumns(list, w.measures, {14, 14, 14});
    ::SetDlgItemTextW(dialog, kIdHistoryComparison, Wide(measures::Caption(table)).c_str());
}

// The marks' buttons, as the session and the answer's series picked offer them.
void ShowMarks(HWND dialog)
{
    const Window& w = *WindowOf(dialog);
    // A mark that is not offered disables its button, but the label is still set, since it may
    // differ from the last one shown.
    const auto show = [dialog](int id, const host::HistoryModel::Mark& mark) {
        ::EnableWindow(::GetDlgItem(dialog, id), mark.offered);
        ::SetDlgItemTextW(dialog, id, Text(RequestOf(dialog), *mark.label).c_str());
    };
    show(kIdHistoryExcludeSession, w.model.SessionMark());
    show(kIdHistoryExcludeSeries, w.model.SeriesMark());
}

void ShowAnswers(HWND dialog)
{
    Window& w = *WindowOf(dialog);
    // The old value is put back at the end rather than false, so a caller that already guards the
    // lists stays guarded.
    const bool listing = w.listing;
    w.listing = true;
    HWND list = ::GetDlgItem(dialog, kIdHistoryAnswers);
    const char language = RequestOf(dialog).language;
    // Seven widths for the seven columns added in Open; cells, headings and widths go by the same
    // positions.
    List(list, w.answers, w.model.Answers(), [language](const StoredAnswer& a) { return sessions::AnswerCells(a, language); },
         {9, 8, 16, 7, 9, 6, 10});
    // The pick comes from the model, not from the list, which List has just cleared.
    PickRow(list, w.model.PickedAnswer());
    w.listing = listing;
    ShowMarks(dialog);
}

void ShowSessions(HWND dialog)
{
    Window& w = *WindowOf(dialog);
    w.listing = true;  // the lists are changed here, not by the user
    // Must come first: the rows and the picked index below are read from its result.
    w.model.ListSessions();
    HWND list = ::GetDlgItem(dialog, kIdHistorySessions);
    const char language = RequestOf(dialog).language;
    List(list, w.sessions, w.model.Sessions(), [language](const sessions::SessionRow& r) { return sessions::Cells(r, language); },
         {18, 6, 6, 8, 6, 7, 10});
    PickRow(list, w.model.PickedSession());
    w.listing = false;
    // Called here because the notice that would have refreshed the answers was suppressed above.
    ShowAnswers(dialog);
}

// Shows the page picked, its controls only, and fills it.
void ShowPage(HWND dialog)
{
    const int page = PageShown(dialog);
    for (int p = 0; p < 3; ++p)
        for (int id : kPageControls[p])
            if (id != 0)
                ::ShowWindow(::GetDlgItem(dialog, id), p == page ? SW_SHOW : SW_HIDE);
    // Without a readable history the controls are still shown and hidden, but there is nothing to
    // fill them with.
    if (!WindowOf(dialog)->read.Readable())
        return;
    // The chart's page needs no step here: ShowMode has already set its data and asked for a
    // repaint.
    if (page == kMeasuresPage)
        ShowMeasures(dialog);
    else if (page == kSessionsPage)
        ShowSessions(dialog);
}

void ShowMode(HWND dialog, Mode mode)
{
    Window& w = *WindowOf(dialog);
    // The model changes first, since ShowMeasures and ShowSessions ask it for the mode at the end.
    w.model.SetMode(mode);
    w.chart.summary = w.read.ModeOf(mode);
    w.chart.mode = mode;
    // The index belonged to the averages shown before and could mean another series now.
    w.chart.selected = -1;
    HWND chart = ::GetDlgItem(dialog, kIdHistoryChart);
    ::InvalidateRect(chart, nullptr, FALSE);
    Describe(chart);
    ShowPage(dialog);
}

void Exclude(HWND dialog, bool session)
{
    Window& w = *WindowOf(dialog);
    // Three outcomes: no value leaves the window as it is, a text is shown and nothing is
    // refilled, and an empty text clears the status line and goes on to refill.
    const std::optional<std::string> failed = w.model.ToggleMark(session);
    if (!failed)
        return;
    Say(dialog, *failed);
    if (!failed->empty())
        return;
    // Kept because ShowMode resets it. Select clamps it if fewer averages remain: index 8 of nine
    // becomes 7 when eight are left.
    const int selected = w.chart.selected;
    ShowMode(dialog, w.model.ModeShown());
    if (selected >= 0)
        Select(::GetDlgItem(dialog, kIdHistoryChart), selected);
}

// Asks whether the file at path may be replaced, in the window's language.
bool MayReplace(HWND dialog, const std::wstring& path)
{
    const WindowRequest& request = RequestOf(dialog);
    const std::wstring question = Wide(Format(ChooseText(request.language, text::kReplace), Narrow(path.c_str()).c_str()));
    const std::wstring yes = Text(request, text::kReplaceYes), no = Text(request, text::kReplaceNo);
    const std::wstring title = Text(request, text::kTitle);
    // Own captions on the standard ids. The buttons and the config hold plain pointers, so the
    // strings above must live until the dialog has returned.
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
    // No is the default, so a quick Enter does not replace a file.
    config.nDefaultButton = IDNO;
    int pressed = IDNO;
    // If the task dialog cannot be shown, a plain message box asks the same, also with No as
    // default, though with the system's captions.
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return ::MessageBoxW(dialog, question.c_str(), title.c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
    return pressed == IDYES;
}

void ExportCsv(HWND dialog)
{
    const Window& w = *WindowOf(dialog);
    // Both the name suggested and the buffer the answer comes back in, with room for 1040
    // characters.
    wchar_t path[MAX_PATH * 4] = L"kbr_dorin-history.csv";
    const std::wstring title = Text(RequestOf(dialog), text::kExport);
    OPENFILENAMEW ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = dialog;
    // Pairs of name and pattern parted by zeros. The list ends with two zeros, the second being
    // the literal's own.
    ask.lpstrFilter = L"CSV (*.csv)\0*.csv\0";
    ask.lpstrFile = path;
    ask.nMaxFile = static_cast<DWORD>(std::size(path));
    ask.lpstrTitle = title.c_str();
    // A name typed without an extension gets this one before the call returns, so the test for an
    // existing file below sees the final name.
    ask.lpstrDefExt = L"csv";
    // The system's own question of replacing would be in its language, not the
    // program's: the program asks it itself.
    ask.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancel ends the loop with nothing written and nothing said.
    while (::GetSaveFileNameW(&ask)) {
        if (::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && !MayReplace(dialog, path))
            continue;  // back to the choice of file
        Say(dialog, w.read.ExportCsvTo(Narrow(path)).sentence);
        break;
    }
}

// The participant's label being asked, and the window's language.
struct ParticipantAsked {
    const WindowRequest& request;
    // Goes in as the suggestion and comes back as the answer; it is changed only when the typed
    // label is accepted.
    std::string label;
};

INT_PTR CALLBACK ParticipantProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* asked = win32::DialogObject<ParticipantAsked>(dialog, message, lParam);
    if (message == WM_INITDIALOG) {
        ::SetWindowTextW(dialog, Text(asked->request, text::kParticipantTitle).c_str());
        ::SetDlgItemTextW(dialog, kIdParticipantAsk, Text(asked->request, text::kParticipantAsk).c_str());
        ::SetDlgItemTextW(dialog, kIdParticipantLabel, Wide(asked->label).c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        wchar_t typed[64] = {};
        ::GetDlgItemTextW(dialog, kIdParticipantLabel, typed, 64);
        std::string label = Narrow(typed);
        // Blanks at both ends go: "  07 " becomes "07". With blanks only, the first erase empties
        // the text, and in the second npos + 1 wraps to 0, which erases nothing more.
        label.erase(0, label.find_first_not_of(" \t"));
        label.erase(label.find_last_not_of(" \t") + 1);
        // Returning without EndDialog keeps the dialog open with what was typed.
        if (!IsLabel(label)) {
            ::MessageBeep(MB_ICONWARNING);  // letters and digits only: asked again
            return TRUE;
        }
        asked->label = label;
        ::EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// The folder the user picks for the dataset (UTF-8); empty when none was.
std::string AskFolder(HWND dialog, const std::wstring& title)
{
    std::string folder;
    IFileOpenDialog* ask = nullptr;
    // Needs COM initialised on this thread. When the call fails, the result is the same empty text
    // as after a cancel.
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&ask))))
        return folder;
    FILEOPENDIALOGOPTIONS options = 0;
    // Read first so that the dialog's default options stay in force. File-system items only,
    // because a path is asked of the result below.
    ask->GetOptions(&options);
    ask->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    ask->SetTitle(title.c_str());
    IShellItem* picked = nullptr;
    if (SUCCEEDED(ask->Show(dialog)) && SUCCEEDED(ask->GetResult(&picked))) {
        // Allocated by the shell and freed by us; CoTaskMemFree accepts null, so one call covers
        // the failed case too.
        PWSTR path = nullptr;
        if (SUCCEEDED(picked->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path)
            folder = Narrow(path);
        ::CoTaskMemFree(path);
        picked->Release();
    }
    ask->Release();
    return folder;
}

void ExportBids(HWND dialog)
{
    const Window& w = *WindowOf(dialog);
    const WindowRequest& request = RequestOf(dialog);
    // The participant's label is asked once and kept with the history.
    if (w.read.AsksParticipant()) {
        ParticipantAsked asked{request, "01"};
        if (::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIdParticipantDialog), dialog,
                              &ParticipantProcedure, reinterpret_cast<LPARAM>(&asked)) != IDOK)
            return;
        // Kept before the folder is asked for, so the label stays even when that choice is
        // cancelled.
        w.read.KeepParticipant(asked.label);
    }
    std::string folder = AskFolder(dialog, Text(request, text::kBidsFolder));
    if (folder.empty())
        return;
    // A folder with files in it gets the dataset in a new folder of its own.
    std::error_code code;
    const std::filesystem::path path(Wide(folder));
    // An empty folder, or one that does not exist yet, is used as it is; D:\study with files in it
    // becomes D:\study\kbr_dorin-bids. The overloads with an error code do not throw on a folder
    // that cannot be read.
    if (std::filesystem::is_directory(path, code) && !std::filesystem::is_empty(path, code))
        folder += "\\kbr_dorin-bids";
    Say(dialog, w.read.ExportBidsTo(folder, KBR_VERSION).sentence);
}

LRESULT ListNotice(HWND dialog, const NMHDR& notice)
{
    Window& w = *WindowOf(dialog);
    // The list asks for one cell at a time as it draws. Any list other than the measures and the
    // sessions is taken to be the answers.
    if (notice.code == LVN_GETDISPINFOW) {
        auto& info = reinterpret_cast<const NMLVDISPINFOW&>(notice);
        const Rows& rows = notice.idFrom == kIdHistoryMeasures ? w.measures
                           : notice.idFrom == kIdHistorySessions ? w.sessions
                                                                 : w.answers;
        const LVITEMW& item = info.item;
        if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && item.iItem < static_cast<int>(rows.cells.size()) &&
            item.cchTextMax > 0) {
            const auto& row = rows.cells[static_cast<std::size_t>(item.iItem)];
            // A row with fewer cells than columns shows blanks in the rest.
            const std::wstring& cell = item.iSubItem < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(item.iSubItem)]
                                                                                    : std::wstring();
            // wcsncpy writes no closing zero when the text fills the room, so the last place is
            // set by hand. A text too long is cut.
            std::wcsncpy(item.pszText, cell.c_str(), static_cast<std::size_t>(item.cchTextMax) - 1);
            item.pszText[item.cchTextMax - 1] = L'\0';
        }
        return 0;
    }
    if (notice.code == LVN_ITEMCHANGED && !w.listing) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(notice);
        // Only a flip of the selected bit counts, not a move of the focus. One click can report
        // the old row and the new one separately, so the pick is read from the list each time, not
        // from the notice.
        if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_SELECTED)) {
            if (notice.idFrom == kIdHistorySessions) {
                w.model.PickSession(Picked(dialog, kIdHistorySessions));
                ShowAnswers(dialog);
            } else if (notice.idFrom == kIdHistoryAnswers) {
                w.model.PickAnswer(Picked(dialog, kIdHistoryAnswers));
                ShowMarks(dialog);
            }
        }
        return 0;
    }
    if (notice.code == TCN_SELCHANGE && notice.idFrom == kIdHistoryPages)
        ShowPage(dialog);
    return 0;
}

// Fills in texts, tabs, columns and choices. It must run before ShowMode, which relies on the
// tabs, on the columns and on the chart's pointer set at the end.
void Open(HWND dialog, Window& w)
{
    const WindowRequest& request = w.chart.request;
    const bool readable = w.read.Readable();
    ::SetWindowTextW(dialog, Text(request, text::kTitle).c_str());
    for (const Mode mode : kModes) {
        const std::size_t m = IndexOf(mode);
        ::SetDlgItemTextW(dialog, kModeIds[m], Text(request, text::kModeButton[m]).c_str());
        ::CheckDlgButton(dialog, kModeIds[m], mode == w.model.ModeShown() ? BST_CHECKED : BST_UNCHECKED);
        ::EnableWindow(::GetDlgItem(dialog, kModeIds[m]), readable);  // nothing to switch
    }
    HWND tabs = ::GetDlgItem(dialog, kIdHistoryPages);
    // The order of the names must follow the Page values.
    int page = 0;
    for (const LangText* name : {&text::kChartsPage, &text::kMeasuresPage, &text::kSessionsPage}) {
        std::wstring label = Text(request, *name);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The structure wants a writable pointer, hence a local copy of the text.
        item.pszText = label.data();
        TabCtrl_InsertItem(tabs, page++, &item);
    }
    ::SetDlgItemTextW(dialog, kIdHistoryPeriodLabel, Text(request, text::kPeriodLabel).c_str());
    for (const LangText& period : measures::text::kPeriod)
        ::SendDlgItemMessageW(dialog, kIdHistoryPeriod, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(Text(request, period).c_str()));
    ::SendDlgItemMessageW(dialog, kIdHistoryPeriod, CB_SETCURSEL, 0, 0);
    const auto& whom = w.model.ParticipantChoices();
    ::SetDlgItemTextW(dialog, kIdHistoryParticipantLabel, Text(request, text::kParticipantLabel).c_str());
    for (const std::string& choice : whom)
        ::SendDlgItemMessageW(dialog, kIdHistoryParticipant, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(Wide(choice).c_str()));
    ::SendDlgItemMessageW(dialog, kIdHistoryParticipant, CB_SETCURSEL, w.model.ParticipantChosen(), 0);
    // With no participants to choose from, the label and the box disappear.
    for (int id : {kIdHistoryParticipantLabel, kIdHistoryParticipant})
        ::ShowWindow(::GetDlgItem(dialog, id), whom.empty() ? SW_HIDE : SW_SHOW);
    ::EnableWindow(::GetDlgItem(dialog, kIdHistoryParticipant), readable);
    static const LangText kMeasureColumns[] = {measures::text::kMeasureColumn, measures::text::kNowColumn,
                                               measures::text::kBeforeColumn};
    // The counts must match the heading arrays and the cells put into each row.
    AddColumns(::GetDlgItem(dialog, kIdHistoryMeasures), request, kMeasureColumns, 3);
    AddColumns(::GetDlgItem(dialog, kIdHistorySessions), request, sessions::text::kSessionColumns, 7);
    AddColumns(::GetDlgItem(dialog, kIdHistoryAnswers), request, sessions::text::kAnswerColumns, 7);
    ::SetDlgItemTextW(dialog, kIdHistoryAnswersLabel, Text(request, text::kSessionAnswers).c_str());
    ::SetDlgItemTextW(dialog, kIdHistoryMeasuresLabel, (Text(request, text::kMeasuresPage) + L":").c_str());
    ::SetDlgItemTextW(dialog, kIdHistorySessionsLabel, (Text(request, text::kSessionsPage) + L":").c_str());
    ::SetDlgItemTextW(dialog, kIdHistoryExcludeSession, Text(request, text::kExcludeSession).c_str());
    ::SetDlgItemTextW(dialog, kIdHistoryExcludeSeries, Text(request, text::kExcludeSeries).c_str());
    ::SetDlgItemTextW(dialog, kIdHistoryExport, Text(request, text::kExportButton).c_str());
    ::SetDlgItemTextW(dialog, kIdHistoryBids, Text(request, text::kBidsButton).c_str());
    ::SetDlgItemTextW(dialog, IDCANCEL, Text(request, text::kCloseButton).c_str());
    // With an unreadable history the tabs are disabled as well, and the first page stays.
    for (int id : {kIdHistoryPages, kIdHistoryExport, kIdHistoryBids})
        ::EnableWindow(::GetDlgItem(dialog, id), readable);
    HWND chart = ::GetDlgItem(dialog, kIdHistoryChart);
    // A WM_SETFONT sent while the controls were created found no Chart to keep it, so the font is
    // handed over here, before the pointer is set.
    w.chart.font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
    ::SetWindowLongPtrW(chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&w.chart));
}

// Its first size: the chart 640 by 500 at the window's scale, or what its texts
// need where that is more; never larger than the work area; centred on its owner.
void PlaceFirst(HWND dialog, Window& w)
{
    HWND chart = ::GetDlgItem(dialog, kIdHistoryChart);
    const double scale = ScaleOf(dialog);
    SIZE least{};
    {
        HDC dc = ::GetDC(chart);
        const Fonts fonts(dc, w.chart.font, scale);
        Gdiplus::Graphics g(dc);
        // Composed only for its minimum size; the picture itself is dropped, so 400 by 400 is no
        // more than a trial size.
        const chart::Picture p =
            chart::Compose(w.chart.summary, w.model.ModeShown(), w.chart.request, w.chart.folder, 400, 400, fonts.MeasureWith(g));
        // Rounded up so that no text loses a fraction: 420.3 units at scale 1.5 are 630.45, which
        // gives 631 pixels.
        least = {static_cast<LONG>(std::ceil(p.minimum.w * scale)), static_cast<LONG>(std::ceil(p.minimum.h * scale))};
        ::ReleaseDC(chart, dc);
    }
    // Laid out once at the present size to learn how much the window holds around the chart: a
    // window 700 wide with a chart of 672 has 28 around it.
    Layout(dialog);
    RECT window, chartNow;
    ::GetWindowRect(dialog, &window);
    ::GetWindowRect(chart, &chartNow);
    // What the window holds around the chart.
    const int aroundX = (window.right - window.left) - (chartNow.right - chartNow.left);
    const int aroundY = (window.bottom - window.top) - (chartNow.bottom - chartNow.top);
    w.least = {least.cx + aroundX, least.cy + aroundY};
    // At scale 1.5 the chart gets 640 * 1.5 = 960 pixels, unless its texts need more; with 28
    // around it the window is 988 wide.
    int width = std::max<int>(static_cast<int>(640 * scale), least.cx) + aroundX;
    int height = std::max<int>(static_cast<int>(500 * scale), least.cy) + aroundY;
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    width = std::min<int>(width, area.right - area.left);
    height = std::min<int>(height, area.bottom - area.top);
    // Without an owner the window is centred on the place it already has.
    RECT around = window;
    if (owner)
        ::GetWindowRect(owner, &around);
    int x = (around.left + around.right - width) / 2, y = (around.top + around.bottom - height) / 2;
    x = std::clamp<int>(x, area.left, std::max<int>(area.left, area.right - width));
    y = std::clamp<int>(y, area.top, std::max<int>(area.top, area.bottom - height));
    ::SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // Laid out again for the final size; if the size did not change, no WM_SIZE would have done
    // it.
    Layout(dialog);
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp switch the pages, as in
// any window of tabs. A plain tab control does not, and the keys go to the control
// that has the keyboard; the modal dialog's own loop shows each message to this
// filter first. The keyboard goes to the pages' names, as after a click on one.
HWND g_pagesWindow = nullptr;
// A filter hook is given no pointer of its own, so the window and the hook are kept in globals.
// They are set in WM_INITDIALOG and cleared in WM_DESTROY, and serve one open window at a time.
HHOOK g_pageKeys = nullptr;

LRESULT CALLBACK PageKeys(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    // The filter sees every dialog loop of this thread. Message boxes and the participant's dialog
    // are owned by this window but are not its children, so their keys pass through.
    if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && g_pagesWindow &&
        (msg->hwnd == g_pagesWindow || ::IsChild(g_pagesWindow, msg->hwnd)) && (::GetKeyState(VK_CONTROL) & 0x8000)) {
        const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        // Shift reverses Tab only. Any other key gives 0 and goes on as usual.
        const int step = msg->wParam == VK_TAB ? (shift ? -1 : 1) : msg->wParam == VK_NEXT ? 1 : msg->wParam == VK_PRIOR ? -1 : 0;
        if (step != 0) {
            HWND tabs = ::GetDlgItem(g_pagesWindow, kIdHistoryPages);
            const int pages = TabCtrl_GetItemCount(tabs);
            // Adding the count keeps the remainder from being negative: from the first of three
            // pages, 0 - 1 + 3 = 2, the last one.
            TabCtrl_SetCurSel(tabs, (TabCtrl_GetCurSel(tabs) + step + pages) % pages);
            ::SetFocus(tabs);
            // Setting the tab from code sends no TCN_SELCHANGE, so the page is shown by hand.
            ShowPage(g_pagesWindow);
            // Tells the loop that the key is used up; otherwise Tab would also move the focus.
            return 1;
        }
    }
    return ::CallNextHookEx(g_pageKeys, code, wParam, lParam);
}

INT_PTR CALLBACK WindowProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        g_pagesWindow = dialog;
        g_pageKeys = ::SetWindowsHookExW(WH_MSGFILTER, &PageKeys, nullptr, ::GetCurrentThreadId());
        Window& w = *win32::DialogObject<Window>(dialog, message, lParam);
        // The order matters: Open stores the chart's pointer, ShowMode gives the chart its
        // summary, and PlaceFirst measures the texts of that summary.
        Open(dialog, w);
        ShowMode(dialog, w.model.ModeShown());
        PlaceFirst(dialog, w);
        // The keyboard starts on the mode shown.
        if (w.read.Readable()) {
            ::SetFocus(::GetDlgItem(dialog, kModeIds[IndexOf(w.model.ModeShown())]));
            // FALSE keeps the focus just set; TRUE would let the dialog move it to its first
            // control.
            return FALSE;
        }
        return TRUE;
    }
    case WM_SIZE:
        // This can arrive before WM_INITDIALOG, so Layout works from the controls alone and asks
        // for no Window.
        Layout(dialog);
        return TRUE;
    case WM_GETMINMAXINFO:
        if (const Window* w = WindowOf(dialog); w && w->least.cx > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {w->least.cx, w->least.cy};
        }
        return TRUE;
    case WM_DPICHANGED: {
        // The system's proposal for the new scale. A changed size brings WM_SIZE, which lays the
        // controls out again.
        const RECT* proposed = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(dialog, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                       proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_NOTIFY:
        ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, ListNotice(dialog, *reinterpret_cast<const NMHDR*>(lParam)));
        // A dialog procedure returns whether it handled the message; the notice's own result goes
        // through DWLP_MSGRESULT.
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        for (const Mode mode : kModes)
            if (id == kModeIds[IndexOf(mode)] && HIWORD(wParam) == BN_CLICKED) {
                ShowMode(dialog, mode);
                return TRUE;
            }
        switch (id) {
        case kIdHistoryPeriod:
            // Sent for the user's choices only; the CB_SETCURSEL in Open does not trigger it.
            if (HIWORD(wParam) == CBN_SELCHANGE)
                ShowMeasures(dialog);
            return TRUE;
        case kIdHistoryParticipant:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                Window& w = *WindowOf(dialog);
                // The mode stays the same, but ShowMode is still needed: it fetches the summary
                // again for the new participant and refills the page.
                w.model.ChooseParticipant(static_cast<int>(
                    ::SendDlgItemMessageW(dialog, kIdHistoryParticipant, CB_GETCURSEL, 0, 0)));
                ShowMode(dialog, w.model.ModeShown());
            }
            return TRUE;
        case kIdHistoryExcludeSession: Exclude(dialog, true); return TRUE;
        case kIdHistoryExcludeSeries: Exclude(dialog, false); return TRUE;
        case kIdHistoryExport: ExportCsv(dialog); return TRUE;
        case kIdHistoryBids: ExportBids(dialog); return TRUE;
        case IDCANCEL:
        // Esc and the title bar's close button arrive as IDCANCEL, Enter without a default button
        // as IDOK; all of them close the window.
        case IDOK: ::EndDialog(dialog, id); return TRUE;
        default: break;
        }
        break;
    }
    case WM_DESTROY:
        // The hook goes with the window, so the filter cannot run with a window that no longer
        // exists.
        if (g_pageKeys)
            ::UnhookWindowsHookEx(g_pageKeys);
        g_pageKeys = nullptr;
        g_pagesWindow = nullptr;
        break;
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
    // Without GDI+ neither the chart nor its fonts can be made, so no window opens.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return;
    // Runs once in the process, at the first opening; the class stays registered for later ones. A
    // dialog with a control of this class cannot be created before that.
    static const ATOM registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&controls);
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
        // Lives in this block because the dialog and the chart point to it. DialogBoxParamW
        // returns only when the dialog is closed, so the pointers stay valid until then.
        Window w(request, databasePath);
        // Read before the dialog exists, as Open already asks whether the history is readable and
        // which participants there are.
        w.model.Read();
        w.chart.request = request;
        w.chart.folder = w.read.Folder();
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIdHistoryDialog), owner, &WindowProcedure,
                          reinterpret_cast<LPARAM>(&w));
    }
    // Comes after the block: the GDI+ objects are locals of the drawing functions, so none is left
    // by now.
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace history
