// The PVT's counter as a display of seven-segment digits, drawn as filled
// rectangles: the same pixels on every desktop, nothing for a screen reader to
// read out a thousand times a second, and easy to see from outside the program.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Drawing.h"

namespace pvt {

// The segments that show text (digits, 'F' and 'S'; anything else is left as a
// gap) in digits height pixels high, the whole centred on centre. 'S' is drawn
// with a slanting stroke, so that "FS" never reads as "F5".
std::vector<Rect> SegmentsOf(std::string_view text, Point centre, int height);

// Where the counter of up to five digits is drawn around centre: what a redraw
// of the counter covers.
Rect CounterBox(Point centre, int height);

}  // namespace pvt
