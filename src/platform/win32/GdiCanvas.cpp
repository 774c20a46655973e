/*
 * Draws a page laid out in 96 dpi pixels onto a device context of another resolution. Coordinates
 * are scaled on the way out and measurements on the way back, so callers stay in page pixels. A
 * canvas saves the context when made and restores it when destroyed; its brushes and fonts come
 * from a shared cache that it only refers to, so the cache must outlive it.
 */
#include "platform/win32/GdiCanvas.h"

#include <cstdlib>

#include "platform/win32/WindowObject.h"

GdiObjects::~GdiObjects()
{
    for (auto& [key, brush] : m_brushes)
        ::DeleteObject(brush);
    for (auto& [key, font] : m_fonts)
        ::DeleteObject(font);
}

HBRUSH GdiObjects::BrushOf(const Rgb& c)
{
    auto& brush = m_brushes[{c.r, c.g, c.b}];
    if (!brush)
        brush = ::CreateSolidBrush(RGB(c.r, c.g, c.b));
    return brush;
}

HFONT GdiObjects::FontOf(const Font& f, int dpi)
{
    // The lookup inserts a null handle for a new key, which the reference then fills in; a font
    // that could not be made stays null and is tried again next time. The dpi is part of the key
    // because the same font has another pixel size on another screen.
    auto& font = m_fonts[{f.face, f.height, f.width, f.weight, dpi}];
    if (!font) {
        // The family tells the font mapper what to take where the face itself is
        // missing: a serif face for "Times", a fixed-pitch one for "Courier New".
        const bool courier = f.face.rfind("Courier", 0) == 0;
        const BYTE family = courier ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_ROMAN;
        auto make = [&](int width) {
            return ::CreateFontW(win32::Scaled(f.height, dpi), width, 0, 0, f.weight, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, family,
                                 Wide(f.face).c_str());
        };
        // The face at its own width where that is within a pixel of the width asked:
        // Wine draws a bold face squeezed to another width in its regular weight.
        font = make(0);
        const int asked = win32::Scaled(f.width, dpi);
        if (f.width > 0 && font) {
            TEXTMETRICW metrics{};
            HDC dc = ::CreateCompatibleDC(nullptr);
            bool measured = false;
            {
                // The inner scope puts the old font back before the context goes, since a font
                // still selected into a context cannot be deleted.
                const win32::Selected measuring(dc, font);
                measured = ::GetTextMetricsW(dc, &metrics) != 0;
            }
            ::DeleteDC(dc);
            // For a width of 7 at 192 dpi, 14 is asked and the tolerance is 2, so a natural
            // average width of 12 to 16 is kept.
            if (!measured || std::abs(metrics.tmAveCharWidth - asked) > win32::Scaled(1, dpi)) {
                ::DeleteObject(font);
                font = make(asked);
            }
        }
    }
    return font;
}

std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const wchar_t* text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator: 1 is an empty text and 0 a failure, and both give an
    // empty string.
    if (n <= 1)
        return {};
    std::string narrow(static_cast<std::size_t>(n - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), n, nullptr, nullptr);
    return narrow;
}

// A fresh surface: the default font, a 1-pixel black pen, black text on opaque white.
GdiCanvas::GdiCanvas(HDC dc, HWND window, GdiObjects& objects, int dpi)
    : m_dc(dc), m_window(window), m_objects(objects), m_dpi(dpi > 0 ? dpi : 96), m_saved(::SaveDC(dc))
{

    ::SelectObject(m_dc, ::GetStockObject(BLACK_PEN));
    ::SetTextColor(m_dc, RGB(0, 0, 0));
    ::SetBkColor(m_dc, RGB(255, 255, 255));
    ::SetBkMode(m_dc, OPAQUE);
}

// Restoring also deselects the cached brush and font, which lets the cache delete them later.
GdiCanvas::~GdiCanvas()
{
    ::RestoreDC(m_dc, m_saved);
}

void GdiCanvas::SelectBrush(const Brush& brush)
{
    ::SelectObject(m_dc, m_objects.BrushOf(brush.color));
}

void GdiCanvas::SelectFont(const Font& font)
{
    ::SelectObject(m_dc, m_objects.FontOf(font, m_dpi));
}

void GdiCanvas::Rectangle(const Rect& r)
{
    ::Rectangle(m_dc, Out(r.left), Out(r.top), Out(r.right), Out(r.bottom));
}

void GdiCanvas::TextOut(int x, int y, std::string_view text)
{
    const std::wstring wide = Wide(text);
    ::TextOutW(m_dc, Out(x), Out(y), wide.c_str(), static_cast<int>(wide.size()));
}

Size GdiCanvas::GetTextExtent(std::string_view text)
{
    const std::wstring wide = Wide(text);
    SIZE size{};
    ::GetTextExtentPoint32W(m_dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return {In(size.cx), In(size.cy)};
}

Rect GdiCanvas::GetClientRect()
{
    RECT r{};
    ::GetClientRect(m_window, &r);
    return {0, 0, In(r.right), In(r.bottom)};
}

// The old clip is dropped first because intersecting can only narrow it: a second, separate
// rectangle would otherwise leave nothing to draw in.
void GdiCanvas::ClipTo(const Rect& r)
{
    ::SelectClipRgn(m_dc, nullptr);
    ::IntersectClipRect(m_dc, Out(r.left), Out(r.top), Out(r.right), Out(r.bottom));
}

void GdiCanvas::ResetClip()
{
    ::SelectClipRgn(m_dc, nullptr);
}
