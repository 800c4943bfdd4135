/*
 * Offers one PNG on the X11 CLIPBOARD selection. Starting an offer opens an X connection, checks
 * that the image fits in one request, takes the selection and launches a worker that answers other
 * programs until it loses the selection or is told to stop. While the worker runs, the connection
 * and the image bytes are used without a lock, so it must be joined before either is changed. One
 * mutex serializes the public calls on a single owner.
 */
#include "Platform/Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform
{
namespace
{
const int POLL_MS = 50; // how often the worker looks at its stop flag (milliseconds)

class SelectionOwner
{
public:
    // A thread that is still joinable when destroyed ends the process, so the worker is joined
    // first.
    ~SelectionOwner() { stop(); }

    bool start(std::vector<unsigned char> png, std::string& error)
    {
        // The previous worker reads the members that are about to be overwritten.
        stop();
        display = XOpenDisplay(nullptr);
        if (!display)
        {
            error = "no X display";
            return false;
        }
        // One transfer without the incremental protocol: the property must fit in one request (4-byte units).
        long maxRequest = XExtendedMaxRequestSize(display);
        if (maxRequest == 0)
            maxRequest = XMaxRequestSize(display);
        // With a limit of 65535 units, 262140 bytes fit; less the 4096 kept for the request
        // itself, the PNG may have 258044.
        if (png.size() + 4096 > size_t(maxRequest) * 4)
        {
            error = "the image is too large for the clipboard";
            close();
            return false;
        }
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        targets = XInternAtom(display, "TARGETS", False);
        pngType = XInternAtom(display, "image/png", False);
        // This call reports no outcome, so the owner is read back.
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        if (XGetSelectionOwner(display, clipboard) != window)
        {
            error = "the X server did not give the clipboard to the editor";
            close();
            return false;
        }
        data = std::move(png);
        // Must be reset before the thread starts, or a worker following an earlier stop would
        // leave at once.
        stopping = false;
        worker = std::thread([this] { serve(); });
        return true;
    }

    void stop()
    {
        // Also true for a worker that has already returned after losing the selection.
        if (worker.joinable())
        {
            stopping = true;
            worker.join();
        }
        close();
    }

private:
    void close()
    {
        if (display)
        {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
        display = nullptr;
        window = 0;
    }

    void serve()
    {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        while (!stopping)
        {
            // Xlib may already hold events in its own queue, which a poll on the socket would not
            // report.
            while (XPending(display))
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionClear)
                    return; // another program owns the clipboard now
                if (event.type == SelectionRequest)
                    answer(event.xselectionrequest);
            }
            poll(&connection, 1, POLL_MS);
        }
    }

    void answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Old clients name no property; the target's atom stands in for it then.
        const Atom property = request.property != None ? request.property : request.target;
        // Format 32 takes an array of longs, which is what Atom is.
        if (request.target == targets)
        {
            const Atom offered[] = {targets, pngType};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.property = property;
        }
        else if (request.target == pngType)
        {
            XChangeProperty(display, request.requestor, property, pngType, 8, PropModeReplace, data.data(),
                            int(data.size()));
            reply.property = property;
        }
        // Sent after the property is written, since the requestor reads it on this notice. A
        // property of None tells it that the target is refused.
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }

    Display* display = nullptr;
    Window window = 0;
    Atom clipboard = 0, targets = 0, pngType = 0;
    std::vector<unsigned char> data;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// The worker does not take this mutex, so joining it with the lock held cannot deadlock.
std::mutex ownerMutex;
SelectionOwner& owner()
{
    static SelectionOwner instance;
    return instance;
}
}

bool Clipboard::setImagePng(std::vector<unsigned char> png, std::string& error)
{
    std::lock_guard<std::mutex> lock(ownerMutex);
    return owner().start(std::move(png), error);
}

void Clipboard::clear()
{
    std::lock_guard<std::mutex> lock(ownerMutex);
    owner().stop();
}
}
