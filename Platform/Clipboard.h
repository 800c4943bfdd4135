#pragma once

#include <string>
#include <vector>

namespace Platform
{
// The desktop clipboard for images: a PNG offered on the X11 CLIPBOARD selection by a window of our own, served
// by a worker thread on its own X connection until another program takes the selection over.
class Clipboard
{
public:
    // Puts the PNG on the clipboard, replacing what the editor offered before. False, with the reason in
    // `error`, when there is no X display, the server refuses the ownership or the image is too large for one
    // transfer.
    static bool setImagePng(std::vector<unsigned char> png, std::string& error);
    // Stops offering the image; called at exit as well.
    static void clear();
};
}
