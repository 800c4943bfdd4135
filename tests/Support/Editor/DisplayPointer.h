#pragma once

#include <SDL.h>

typedef struct _XDisplay Display;

// The X server's own pointer, moved and pressed through the XTest extension: its events reach the editor as a
// person's would, in the order and the batches the display sends them. Nothing runs a turn of the editor.
class DisplayPointer
{
public:
    explicit DisplayPointer(SDL_Window* window);
    ~DisplayPointer();
    DisplayPointer(const DisplayPointer&) = delete;
    DisplayPointer& operator=(const DisplayPointer&) = delete;

    // Whether the display has the extension.
    bool available() const { return display != nullptr; }
    // To window pixel (x, y).
    void moveTo(int x, int y);
    void left(bool down);
    // Waits until the server has sent out every event asked for so far.
    void sync();

private:
    Display* display = nullptr;
    SDL_Window* window;
};
