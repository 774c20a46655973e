#include "pvt/Digits.h"

#include <algorithm>

namespace pvt {

namespace {

// Bits of the segments a (top), b (upper right), c (lower right), d (bottom),
// e (lower left), f (upper left), g (middle).
unsigned SegmentBits(char c)
{
    switch (c) {
    case '0': return 0x3F;
    case '1': return 0x06;
    case '2': return 0x5B;
    case '3': return 0x4F;
    case '4': return 0x66;
    case '5': return 0x6D;
    case '6': return 0x7D;
    case '7': return 0x07;
    case '8': return 0x7F;
    case '9': return 0x6F;
    case 'F': return 0x71;
    default: return 0;
    }
}

struct Metrics {
    int height, width, thickness, gap;
};

Metrics MetricsOf(int height)
{
    const int thickness = height / 8 > 1 ? height / 8 : 1;
    return {height, height * 5 / 9, thickness, thickness * 3 / 2};
}

int WidthOf(std::size_t count, const Metrics& m)
{
    return count == 0 ? 0 : static_cast<int>(count) * m.width + static_cast<int>(count - 1) * m.gap;
}

}  // namespace

std::vector<Rect> SegmentsOf(std::string_view text, Point centre, int height)
{
    const Metrics m = MetricsOf(height);
    const int t = m.thickness, w = m.width, h = m.height, half = h / 2;
    int x = centre.x - WidthOf(text.size(), m) / 2;
    const int y = centre.y - h / 2;
    std::vector<Rect> segments;
    for (const char c : text) {
        const unsigned bits = SegmentBits(c);
        const Rect all[7] = {
            {x + t, y, x + w - t, y + t},                          // a
            {x + w - t, y + t, x + w, y + half - t / 2},           // b
            {x + w - t, y + half + (t + 1) / 2, x + w, y + h - t},  // c
            {x + t, y + h - t, x + w - t, y + h},                  // d
            {x, y + half + (t + 1) / 2, x + t, y + h - t},         // e
            {x, y + t, x + t, y + half - t / 2},                   // f
            {x + t, y + half - t / 2, x + w - t, y + half + (t + 1) / 2},  // g
        };
        for (int s = 0; s < 7; ++s)
            if (bits & (1u << s))
                segments.push_back(all[s]);
        if (c == 'S') {
            // Not the 5 of seven segments: its top and bottom joined by a stroke
            // from the upper left down to the lower right, in steps of the stroke.
            segments.push_back(all[0]);
            segments.push_back(all[3]);
            const int steps = std::max(2, (h - 2 * t) / t);
            for (int i = 0; i < steps; ++i) {
                const int sx = x + (w - t) * i / (steps - 1), sy = y + t + (h - 3 * t) * i / (steps - 1);
                segments.push_back({sx, sy, sx + t, sy + t});
            }
        }
        x += w + m.gap;
    }
    return segments;
}

Rect CounterBox(Point centre, int height)
{
    const Metrics m = MetricsOf(height);
    const int width = WidthOf(5, m) + 2;
    return {centre.x - width / 2 - 1, centre.y - height / 2 - 1, centre.x + width / 2 + 2, centre.y + height / 2 + 2};
}

}  // namespace pvt
