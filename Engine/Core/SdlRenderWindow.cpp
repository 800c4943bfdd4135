#include "Engine/Core/SdlRenderWindow.h"

#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <SDL.h>

Ogre::RenderWindow* createRenderWindowOnSdlWindow(SDL_Window* window, const std::string& name)
{
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    Ogre::NameValuePairList parameters;
    parameters["currentGLContext"] = "true";
    return Ogre::Root::getSingleton().createRenderWindow(name, static_cast<unsigned>(width),
                                                         static_cast<unsigned>(height), false, &parameters);
}
