/*
 * Measures another program from outside, by polling screen pixels and sending key events over an X
 * connection of its own. WatchCount drives the cycle: wait for the stimulus, wait a random delay,
 * press the key, wait for the stimulus to go, write a Report. Its times come from NowMicros, so
 * they can be subtracted from one another.
 */
#include "XWatcher.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <ctime>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <cstdlib>
#include <string>

#include "gui/ProgramWindow.h"
#include "gui/ScreenPixel.h"

namespace xwatch {

namespace {

Display* Connection()
{
    // Opened on first use and kept for the life of the process; the image reads and key presses
    // here share it.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

}  // namespace

std::int64_t NowMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

std::int32_t Pixel(int x, int y)
{
    return ReadScreenPixel(x, y);
}

bool AnyBlack(int x, int y, int w, int h)
{
    return AnyOf(x, y, w, h, 0x000000);
}

bool AnyOf(int x, int y, int w, int h, std::uint32_t rgb)
{
    Display* d = Connection();
    // The whole rectangle must lie on the screen, or the server answers with BadMatch. A failed
    // read returns false, just like a colour that is absent.
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool found = false;
    for (int row = 0; row < h && !found; ++row)
        for (int col = 0; col < w && !found; ++col)
            found = (XGetPixel(image, col, row) & 0xFFFFFF) == rgb;
    XDestroyImage(image);
    return found;
}

std::int64_t PressKey(unsigned long keysym, std::int64_t* handled)
{
    Display* d = Connection();
    const KeyCode code = XKeysymToKeycode(d, keysym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XFlush(d);
    const std::int64_t pressed = NowMicros();
    if (handled) {
        // Must come before the release is sent, so that the round trip covers the press alone.
        XSync(d, False);  // a round trip: the server handles requests in order
        *handled = NowMicros();
    }
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
    return pressed;
}

// The counter's first frame: its top segment at (x, y) red, and nothing red beside
// it where further digits would stand; read in one request, so that the picture
// cannot change between the looks.
bool CounterStarts(int x, int y)
{
    Display* d = Connection();
    constexpr int kHalf = 80, kGap = 25, kRows = 60;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x - kHalf, y, 2 * kHalf + 1, kRows, AllPlanes, ZPixmap);
    if (!image)
        return false;
    // (x, y) is column 80 of row 0 in the 161-column image. Columns 55 to 105 may hold the digit
    // itself; red in any other column, in any of the 60 rows, means further digits.
    bool starts = (XGetPixel(image, kHalf, 0) & 0xFFFFFF) == 0xFF0000;
    for (int row = 0; row < kRows && starts; ++row)
        for (int col = 0; col <= 2 * kHalf && starts; ++col)
            if ((col < kHalf - kGap || col > kHalf + kGap) && (XGetPixel(image, col, row) & 0xFFFFFF) == 0xFF0000)
                starts = false;
    XDestroyImage(image);
    return starts;
}

bool FindView(const char* title, int* x, int* y, int* width, int* height)
{
    const char* name = std::getenv("DISPLAY");
    const auto area = FindWindowTitled(name ? name : "", title);
    const auto view = area ? FindViewIn(*area) : std::nullopt;
    if (!view)
        return false;
    *x = view->x;
    *y = view->y;
    if (width)
        *width = view->width;
    if (height)
        *height = view->height;
    return true;
}

void Click(int x, int y)
{
    const char* name = std::getenv("DISPLAY");
    ClickAt(name ? name : "", x, y);
}

[[noreturn]] void WatchSquares(int in, int out, int x, int y, unsigned long keysym, unsigned seed)
{
    WatchCount(in, out, x, y, keysym, seed, 0);
    // Ends the process without running exit handlers or static destructors.
    std::_Exit(0);
}

bool WatchCount(int in, int out, int x, int y, unsigned long keysym, unsigned seed, int count, Stimulus stimulus)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(150, 350);
    auto stopped = [&] {
        char c;
        // Needs a socket, as recv fails on a pipe. 0 means the peer has closed; -1 means nothing
        // is waiting, and a byte that did arrive is discarded.
        const ssize_t n = ::recv(in, &c, 1, MSG_DONTWAIT);
        return n == 0;  // the other end is gone
    };
    std::int64_t lastMiss = 0;  // when the last poll that found no square was sent
    std::int64_t lastGone = 0;
    auto squareShown = [&] {
        // Taken before the pixel is read, so a miss proves the square was absent at some moment
        // after this time. For the counter, the larger image is fetched only once the single pixel
        // is red.
        const std::int64_t sent = NowMicros();
        if (stimulus == Stimulus::Square ? Pixel(x, y) == 0x000000 : Pixel(x, y) == 0xFF0000 && CounterStarts(x, y))
            return true;
        lastMiss = sent;
        return false;
    };
    for (int watched = 0; count == 0 || watched < count; ++watched) {
        while (!squareShown()) {
            if (stopped())
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const std::int64_t onset = NowMicros();  // it appeared after lastMiss
        const std::int64_t due = onset + delayMs(random) * 1000LL;
        // Sleeping may overrun, so it stops 1.5 ms early and the loop below spins through the
        // rest.
        while (NowMicros() < due - 1500)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        while (NowMicros() < due) {
        }
        std::int64_t handled = 0;
        const std::int64_t pressed = PressKey(keysym, &handled);
        // Has to be worked out before the next loop, which overwrites lastMiss. A square already
        // there at the very first poll leaves lastMiss at 0, so that answer is not sharp.
        const bool sharp = onset - lastMiss <= kSharpUs && handled - pressed <= kSharpUs;
        while (squareShown()) {
            if (stopped())
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // By now lastMiss is the poll that found the square gone, so it serves as goneUs. lastGone
        // still belongs to the previous answer and is updated only afterwards.
        const Report r{onset, pressed, sharp, lastMiss, lastGone ? onset - lastGone : 0};
        lastGone = lastMiss;
        if (::write(out, &r, sizeof r) != sizeof r)
            return false;
    }
    return true;
}

}  // namespace xwatch
