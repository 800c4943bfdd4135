/*
 * Merges requests for frames into one decision per turn of the loop. Requests do not add up: the
 * larger count and the earlier deadline win, and a drawn frame takes one off the count and drops
 * the deadline.
 */
#include "Editor/Shell/Redraw.h"

#include <algorithm>

namespace
{
int framesLeft = 0;
bool deadlineSet = false;
Uint32 deadline = 0; // SDL ticks
}

void Redraw::request(int frames)
{
    framesLeft = std::max(framesLeft, frames);
}

void Redraw::requestWithin(Uint32 milliseconds, Uint32 now)
{
    const Uint32 due = now + milliseconds;
    // With a deadline at 1500, a request due at 1200 moves it to 1200 and one due at 1800 changes
    // nothing. The macro compares by signed difference, so this holds when the ticks wrap.
    if (!deadlineSet || SDL_TICKS_PASSED(deadline, due))
        deadline = due;
    deadlineSet = true;
}

bool Redraw::takeFrame(Uint32 now)
{
    if (framesLeft == 0 && !(deadlineSet && SDL_TICKS_PASSED(now, deadline)))
        return false;
    // Any frame meets the deadline: what set it asks again after this frame.
    framesLeft = std::max(framesLeft - 1, 0);
    deadlineSet = false;
    return true;
}

Uint32 Redraw::waitTime(Uint32 now, Uint32 longest)
{
    if (framesLeft > 0)
        return 0;
    if (!deadlineSet)
        return longest;
    if (SDL_TICKS_PASSED(now, deadline))
        return 0;
    return std::min(deadline - now, longest);
}

void Redraw::wakeUp()
{
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

void Redraw::reset()
{
    framesLeft = 0;
    deadlineSet = false;
}
