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
