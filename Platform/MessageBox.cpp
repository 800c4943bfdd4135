#include "Platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace Platform
{
namespace
{
std::mutex recorderMutex;
MessageBox::Recorder& recorderSlot()
{
    static MessageBox::Recorder recorder;
    return recorder;
}
}

bool MessageBox::show(const std::string& title, const std::string& text)
{
    Recorder recorder;
    {
        std::lock_guard<std::mutex> lock(recorderMutex);
        recorder = recorderSlot();
    }
    if (recorder)
    {
        recorder(title, text);
        return true;
    }

    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0)
        return true;
    std::fprintf(stderr, "MessageBox: cannot show \"%s\" (%s): %s\n", title.c_str(), SDL_GetError(), text.c_str());
    return false;
}

void MessageBox::setRecorder(Recorder recorder)
{
    std::lock_guard<std::mutex> lock(recorderMutex);
    recorderSlot() = std::move(recorder);
}
}
