/*
 * Connects an SDL window's GL context to OGRE and to partial presentation through GLX.
 * `PartialPresenter::detect` has to succeed before `present` copies anything, and both work on
 * whichever display and drawable are current on the calling thread.
 */
#include "Engine/Core/SdlRenderWindow.h"

#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <SDL.h>
#include <GL/glx.h>

#include <cstring>

Ogre::RenderWindow* createRenderWindowOnSdlWindow(SDL_Window* window, const std::string& name)
{
    int width = 0;
    int height = 0;
    // The drawable size is in pixels, which can exceed the window's size on high-density displays.
    SDL_GL_GetDrawableSize(window, &width, &height);
    Ogre::NameValuePairList parameters;
    parameters["currentGLContext"] = "true";
    return Ogre::Root::getSingleton().createRenderWindow(name, static_cast<unsigned>(width),
                                                         static_cast<unsigned>(height), false, &parameters);
}

bool PartialPresenter::detect()
{
    // Cleared first, so a failed repeat detection does not leave an earlier pointer in use.
    copySubBuffer = nullptr;
    Display* display = glXGetCurrentDisplay();
    if (!display || !glXGetCurrentDrawable())
        return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    const std::string name = "GLX_MESA_copy_sub_buffer";
    bool listed = false;
    // A whole word of the list: another name may start with this one.
    for (const char* at = extensions; at && (at = std::strstr(at, name.c_str())) != nullptr; at += name.size())
    {
        const char after = at[name.size()];
        listed = listed || ((at == extensions || at[-1] == ' ') && (after == ' ' || after == '\0'));
    }
    if (!listed)
        return false;
    // A non-null address alone does not prove support, as GLX may return one for functions the
    // driver lacks; hence the extension check before it.
    copySubBuffer = reinterpret_cast<CopySubBuffer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    return copySubBuffer != nullptr;
}

void PartialPresenter::present(const Region* regions, int count, int height) const
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!copySubBuffer || !display || !drawable)
        return;
    // GLX counts rows from the bottom; each copy flushes the drawing before it.
    for (int i = 0; i < count; ++i)
    {
        const Region& region = regions[i];
        // Empty or inverted regions are skipped. In a window 600 high, a region from top 10 to
        // bottom 110 is copied from y = 490 with height 100.
        if (region.right > region.left && region.bottom > region.top)
            copySubBuffer(display, drawable, region.left, height - region.bottom, region.right - region.left,
                          region.bottom - region.top);
    }
}
