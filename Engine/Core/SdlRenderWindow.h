#pragma once

#include <string>

struct SDL_Window;

namespace Ogre
{
class RenderWindow;
}

// Creates OGRE's render window over an SDL window whose GL context is current, so OGRE draws with that
// context instead of making its own.
Ogre::RenderWindow* createRenderWindowOnSdlWindow(SDL_Window* window, const std::string& name);

// Shows parts of the current GL window's back buffer, which then stays as drawn, where the driver can copy a part
// of it to the window (GLX_MESA_copy_sub_buffer). A swap shows all of it but leaves the back buffer undefined.
class PartialPresenter
{
public:
    struct Region
    {
        int left, top, right, bottom; // window pixels from the top left
    };

    // Looks for the copy on the current context's display; false where there is none (then present does nothing).
    bool detect();
    bool isAvailable() const { return copySubBuffer != nullptr; }
    // Copies the regions of the back buffer to the window (a window `height` pixels high).
    void present(const Region* regions, int count, int height) const;

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    CopySubBuffer copySubBuffer = nullptr;
};
