#pragma once

#include <functional>
#include <string>

// The Help menu's About window: logo, product name and version, a link to the web site and a Close button.
class AboutWindow
{
public:
    AboutWindow();

    // Loads the logo, refreshes the version text and shows the window.
    void show();
    // Draws the window while it is shown; once per frame.
    void update();

    // A version of up to four dot-separated numbers as "major.minor.build.revision"; "0.0.0.0" when it is not one.
    static std::string versionText(const std::string& version);

    static const char* const webAddress;

    bool visible = false;
    // OGRE resource handle of "Logo.png" (group "Editor"), the editor's ImGui texture id; 0 when it is missing.
    unsigned long long logo = 0;
    std::string version = "0.0.0.0";
    float linkColor[4] = {0.4f, 0.4f, 1.0f, 1.0f}; // red, green, blue, alpha; lighter while the mouse is over it
    // Opens an address in the desktop's browser; tests replace it.
    std::function<void(const std::string& address)> openLink;
};
