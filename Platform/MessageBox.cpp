/*
 * Shows errors and asks questions through SDL's modal boxes, unless a replacement function is
 * installed, which then takes the call. Both replacements live in static slots behind one mutex.
 * Each call copies its slot under the lock and runs the copy after releasing it, so a replacement
 * may itself call this class or install another without deadlock.
 */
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
// The static is built on first use, so a recorder can be installed even while other globals are
// still being initialised.
MessageBox::Recorder& recorderSlot()
{
    static MessageBox::Recorder recorder;
    return recorder;
}

MessageBox::Asker& askerSlot()
{
    static MessageBox::Asker asker;
    return asker;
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
        // A recorded message counts as shown, so the caller sees the same result as with a real
        // box.
        recorder(title, text);
        return true;
    }

    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0)
        return true;
    std::fprintf(stderr, "MessageBox: cannot show \"%s\" (%s): %s\n", title.c_str(), SDL_GetError(), text.c_str());
    return false;
}

// A show() that has already copied the old recorder still calls it, even after this returns.
void MessageBox::setRecorder(Recorder recorder)
{
    std::lock_guard<std::mutex> lock(recorderMutex);
    recorderSlot() = std::move(recorder);
}

MessageBox::Answer MessageBox::ask(const std::string& title, const std::string& text)
{
    Asker asker;
    {
        std::lock_guard<std::mutex> lock(recorderMutex);
        asker = askerSlot();
    }
    if (asker)
        return asker(title, text);

    // The button ids are the Answer values themselves (Yes 0, No 1, Cancel 2), which lets the
    // pressed id be cast straight back at the end. Return picks Yes and Escape picks Cancel.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(Answer::Yes), "Yes"},
        {0, int(Answer::No), "No"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(Answer::Cancel), "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_WARNING;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = 3;
    data.buttons = buttons;
    int pressed = int(Answer::Cancel);
    // A question that cannot be shown is answered Cancel, which keeps the user's work and the editor as they were.
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0)
    {
        std::fprintf(stderr, "MessageBox: cannot ask \"%s\" (%s): %s\n", title.c_str(), SDL_GetError(), text.c_str());
        return Answer::Cancel;
    }
    return Answer(pressed);
}

bool MessageBox::askRetryCancel(const std::string& title, const std::string& text)
{
    Asker asker;
    {
        std::lock_guard<std::mutex> lock(recorderMutex);
        asker = askerSlot();
    }
    if (asker)
        return asker(title, text) == Answer::Yes;

    // Retry carries the id of Yes, so the box and an installed asker are judged by the same
    // comparison. There is no button for No.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, int(Answer::Yes), "Retry"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, int(Answer::Cancel), "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = int(Answer::Cancel);
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        std::fprintf(stderr, "MessageBox: cannot ask \"%s\" (%s): %s\n", title.c_str(), SDL_GetError(), text.c_str());
    // A closed box gives -1 and a failed call gives no Yes, so both come out as false.
    return pressed == int(Answer::Yes);
}

void MessageBox::setAsker(Asker asker)
{
    std::lock_guard<std::mutex> lock(recorderMutex);
    askerSlot() = std::move(asker);
}
}
