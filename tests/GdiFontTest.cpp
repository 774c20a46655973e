// The page's bold serif, as GDI draws it: bold where it is asked for bold. Wine
// draws a bold face squeezed to another average width in its regular weight, so the
// page's text looked thin beside the Linux one.
#include <gtest/gtest.h>

#include "platform/win32/GdiCanvas.h"

namespace {

// The pixels inked by text in font, black on white, in a memory surface.
int InkOf(HFONT font, const wchar_t* text)
{
    constexpr int kWidth = 640, kHeight = 40;
    HDC dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP surface = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ oldBitmap = ::SelectObject(dc, surface);
    RECT all{0, 0, kWidth, kHeight};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutW(dc, 4, 4, text, lstrlenW(text));
    ::GdiFlush();
    int ink = 0;
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < kWidth * kHeight; ++i)
        ink += 255 - static_cast<int>(pixels[i] & 0xFF);  // how dark, summed
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(surface);
    ::DeleteDC(dc);
    return ink;
}

}  // namespace

TEST(GdiFont, ThePagesBoldIsBold)
{
    const wchar_t* text = L"Test and train your reaction pushing buttons as quick as you can.";
    GdiObjects objects;
    const int regular = InkOf(objects.FontOf({"Times", 16, 7, 400}), text);
    const int bold = InkOf(objects.FontOf({"Times", 16, 7, 700}), text);
    ASSERT_GT(regular, 0);
    // Wine's squeezed bold inked 1.13 times the regular; a bold face, 1.25.
    EXPECT_GT(bold, regular * 12 / 10) << "bold " << bold << ", regular " << regular;
}
