/*
 * Asks the clipboard's owner for a PNG and waits about 2 s for the reply, in 200 tries 10 ms
 * apart. The owner puts the image into a property of a small window made here, and the bytes are
 * copied out before that window and the connection are closed.
 */
#include "Editor/Shell/ClipboardReader.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Reads the CLIPBOARD selection as PNG through a connection of our own, as a pasting program does.
std::vector<unsigned char> pasteClipboardImage()
{
    std::vector<unsigned char> bytes;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return bytes;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom png = XInternAtom(display, "image/png", False);
    const Atom property = XInternAtom(display, "ORVIK_PASTE", False);
    XConvertSelection(display, clipboard, png, property, window, CurrentTime);
    XFlush(display);
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        XEvent event;
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
        {
            // None means that the owner gave no PNG, so the result stays empty.
            if (event.xselection.property != None)
            {
                Atom type;
                int format;
                unsigned long count, remaining;
                unsigned char* data = nullptr;
                // The length counts 32-bit units, so 1 << 26 allows for 256 MiB.
                XGetWindowProperty(display, window, property, 0, 1 << 26, False, AnyPropertyType, &type, &format,
                                   &count, &remaining, &data);
                if (data && type == png)
                    bytes.assign(data, data + count);
                if (data)
                    XFree(data);
            }
            break;
        }
        SDL_Delay(10);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return bytes;
}

