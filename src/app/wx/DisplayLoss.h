// The display's coming and going. The end of the desktop session takes the display
// away; the toolkit then ends the program at once, without closing its windows.
#pragma once

// An X server that refuses a first connection (one still starting, or starved of
// CPU) is asked again for up to waitMs before the toolkit opens it. The connection
// that found it answering stays open as long as this object lives: an X server
// starts its session over when its last client leaves, and the toolkit's own
// connection, opened meanwhile, would be refused (the program is often the first
// client of a server just started). Keep it until the toolkit has opened the display.
class DisplayWait {
public:
    explicit DisplayWait(int waitMs);
    ~DisplayWait();
    DisplayWait(const DisplayWait&) = delete;
    DisplayWait& operator=(const DisplayWait&) = delete;

    // True when the display answered, or when there is no X display to ask (no
    // DISPLAY, or Wayland first).
    bool Answered() const { return m_answered; }

private:
    bool m_answered = true;
    void* m_held = nullptr;  // the X connection (Xlib's names stay out of this header)
};

// Makes the program run beforeExit when the connection to the display is lost,
// just before it ends. Does nothing where there is no X display connection.
void CallOnDisplayLoss(void (*beforeExit)());
