/*
 * Widens the controls of a dialog made from a template until their texts fit, then centres the
 * dialog on its owner. Number fields come first, together with the edits that share their left and
 * right edges, then the static labels. Both are measured in the control's own font and use one
 * helper that pushes aside what stands to the right on the same lines and widens the boxes and the
 * dialog. Places are read from the windows again at each step, in client coordinates, so a later
 * step builds on the earlier ones. Centring must come last, as it needs the final size.
 */
#include "app/win32/DialogFit.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/WindowObject.h"

namespace {

bool IsKind(HWND control, const wchar_t* kind)
{
    wchar_t name[32] = {};
    ::GetClassNameW(control, name, 32);
    // Window class names ignore case, so the comparison does too.
    return _wcsicmp(name, kind) == 0;
}

bool IsBox(HWND control)
{
    // A group box has the class of a push button or a check box; only the type bits of its style
    // tell it apart.
    return IsKind(control, L"Button") && (::GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

std::wstring TextOf(HWND control)
{
    // One place more than the length, for the zero GetWindowTextW writes. The length is an upper
    // estimate, so the text is cut to the count really copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

SIZE ExtentOf(HWND control, const std::wstring& text)
{
    HDC dc = ::GetDC(control);
    RECT box{0, 0, 0, 0};
    {
        // Without the control's font the DC would measure in its default one. The block ends this
        // selection before the DC is released.
        const win32::Selected font(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::ReleaseDC(control, dc);
    return {box.right - box.left, box.bottom - box.top};
}

// A control's place in the dialog's client coordinates.
RECT PlaceOf(HWND dialog, HWND control)
{
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Place(HWND control, const RECT& r)
{
    ::SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<HWND> Controls(HWND dialog)
{
    // Direct children only, gathered before the caller moves one of them.
    std::vector<HWND> all;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        all.push_back(c);
    return all;
}

bool Overlap(LONG top1, LONG bottom1, LONG top2, LONG bottom2)
{
    // Lines that merely touch do not overlap: 10 to 20 and 20 to 30 are apart.
    return top1 < bottom2 && top2 < bottom1;
}

// Room of by pixels at x for the lines from top to bottom: what stands right of x
// on them moves on, the boxes that reach across x grow, and the dialog with them.
void MakeRoom(HWND dialog, LONG x, LONG top, LONG bottom, int by)
{
    for (HWND c : Controls(dialog)) {
        RECT r = PlaceOf(dialog, c);
        if (!Overlap(r.top, r.bottom, top, bottom))
            continue;
        // With x 100 and by 12, a control at 104 to 150 goes to 116 to 162, a box from 5 to 180
        // now ends at 192, and a label from 5 to 90 stays.
        if (r.left >= x)
            ::OffsetRect(&r, by, 0);
        else if (r.right > x && IsBox(c))
            r.right += by;
        else
            continue;
        Place(c, r);
    }
    RECT client{}, outer{};
    ::GetClientRect(dialog, &client);
    ::GetWindowRect(dialog, &outer);
    // The dialog keeps 7 pixels right of its rightmost control. With a client width of 200 and a
    // control ending at 199 it needs 206, so the outer width grows by 6.
    LONG right = client.right;
    for (HWND c : Controls(dialog))
        right = std::max(right, PlaceOf(dialog, c).right + 7);
    if (right > client.right)
        ::SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left + (right - client.right),
                       outer.bottom - outer.top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// The lines a number field's column takes: those of the innermost box around it,
// else the whole dialog.
void BandOf(HWND dialog, const RECT& field, LONG& top, LONG& bottom)
{
    RECT client{};
    ::GetClientRect(dialog, &client);
    top = client.top;
    bottom = client.bottom;
    for (HWND c : Controls(dialog)) {
        const RECT box = PlaceOf(dialog, c);
        // The band shrinks with each match, so of nested boxes the lowest in height wins, whatever
        // the order of the controls.
        if (IsBox(c) && box.left <= field.left && box.right >= field.right && box.top <= field.top &&
            box.bottom >= field.bottom && box.bottom - box.top < bottom - top) {
            top = box.top;
            bottom = box.bottom;
        }
    }
}

void FitNumberField(HWND dialog, HWND field, const wchar_t* widest)
{
    // An id without a control gives a null field, and widest is null by default: there is nothing
    // to fit.
    if (!field || !widest)
        return;
    RECT client{};
    ::GetClientRect(field, &client);
    const RECT r = PlaceOf(dialog, field);
    const DWORD margins = static_cast<DWORD>(::SendMessageW(field, EM_GETMARGINS, 0, 0));
    const int frame = (r.right - r.left) - client.right;
    // A text of 42 pixels with margins of 3 and 3 and a frame of 4 needs 42 + 6 + 4 + 2 = 54, so a
    // field 48 wide grows by 6.
    const int needed = ExtentOf(field, widest).cx + LOWORD(margins) + HIWORD(margins) + frame + 2;  // and the caret
    const int by = needed - (r.right - r.left);
    if (by <= 0)
        return;
    LONG top = 0, bottom = 0;
    BandOf(dialog, r, top, bottom);
    // The fields of its column grow with it: they hold the same numbers.
    std::vector<HWND> column;
    // The field itself matches as well, so the last loop widens it with the others. A second field
    // of the same column then finds itself wide enough and returns early.
    for (HWND c : Controls(dialog)) {
        const RECT other = PlaceOf(dialog, c);
        if (IsKind(c, L"Edit") && other.left == r.left && other.right == r.right)
            column.push_back(c);
    }
    MakeRoom(dialog, r.right, top, bottom, by);
    for (HWND c : column) {
        RECT grown = PlaceOf(dialog, c);
        grown.right = grown.left + (r.right - r.left) + by;
        Place(c, grown);
    }
}

void FitLabel(HWND dialog, HWND label)
{
    const std::wstring text = TextOf(label);
    // Centred and right-aligned texts, icons and frames are left as they are: growing to the right
    // would shift what they show.
    const LONG type = ::GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK;
    if (text.empty() || (type != SS_LEFT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE))
        return;
    const SIZE extent = ExtentOf(label, text);
    RECT r = PlaceOf(dialog, label);
    if (type == SS_LEFT && r.bottom - r.top >= extent.cy * 3 / 2)
        return;  // a paragraph: it wraps
    const int by = extent.cx - (r.right - r.left);
    if (by <= 0)
        return;
    // What it would run into on its line moves on; boxes are drawn round, not into.
    bool meets = false;
    for (HWND c : Controls(dialog)) {
        const RECT other = PlaceOf(dialog, c);
        if (c != label && !IsBox(c) && other.left >= r.right && other.left < r.right + by &&
            Overlap(other.top, other.bottom, r.top, r.bottom))
            meets = true;
    }
    if (meets)
        MakeRoom(dialog, r.right, r.top, r.bottom, by);
    r.right += by;
    Place(label, r);
}

}  // namespace

void FitDialog(HWND dialog, std::initializer_list<int> numberFields, const wchar_t* widest)
{
    for (int id : numberFields)
        FitNumberField(dialog, ::GetDlgItem(dialog, id), widest);
    for (HWND c : Controls(dialog))
        if (IsKind(c, L"Static"))
            FitLabel(dialog, c);

    // Centred on the owner, within the owner's screen.
    RECT outer{}, owner{};
    ::GetWindowRect(dialog, &outer);
    HWND parent = ::GetWindow(dialog, GW_OWNER);
    if (!parent || !::GetWindowRect(parent, &owner))
        return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcWork;
    const LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
    // An owner from 100 to 900 and a width of 300 give x = (1000 - 300) / 2 = 350. The max keeps
    // the upper bound from falling below the lower one, which std::clamp does not allow; a dialog
    // wider than the screen starts at its left edge.
    const LONG x = std::clamp<LONG>((owner.left + owner.right - width) / 2, area.left,
                                    std::max<LONG>(area.left, area.right - width));
    const LONG y = std::clamp<LONG>((owner.top + owner.bottom - height) / 2, area.top,
                                    std::max<LONG>(area.top, area.bottom - height));
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}
