/*
 * Drives the X server's pointer over a display connection of its own. A missing XTest extension
 * closes that connection again, so a null display stands for both failures.
 */
#include "Support/Editor/DisplayPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

DisplayPointer::DisplayPointer(SDL_Window* window) : window(window)
{
    display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor))
    {
        XCloseDisplay(display);
        display = nullptr;
    }
}

DisplayPointer::~DisplayPointer()
{
    if (display)
        XCloseDisplay(display);
}

void DisplayPointer::moveTo(int x, int y)
{
    int left = 0, top = 0;
    // Motion is sent in screen coordinates: with the window at (100, 50), the pixel (10, 20)
    // becomes (110, 70).
    SDL_GetWindowPosition(window, &left, &top);
    XTestFakeMotionEvent(display, -1, left + x, top + y, CurrentTime);
    XFlush(display);
}

void DisplayPointer::left(bool down)
{
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
}

void DisplayPointer::sync()
{
    XSync(display, False);
}
