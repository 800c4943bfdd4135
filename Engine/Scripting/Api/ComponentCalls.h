#pragma once

#include "Engine/Scripting/Api/ApiSupport.h"

// The two shapes of a component call: read a value of the twin's component, or act on it. A twin without a
// component of that type (none, removed, or another kind) gives the neutral result and nothing happens.
namespace API
{
template <class ComponentType, class Result, class Read>
Result readComponent(const char* callName, MonoObject* self, Result neutral, Read&& read)
{
    return guarded(callName, neutral,
                   [&]()
                   {
                       ComponentType* component = componentOf<ComponentType>(self);
                       return component ? Result(read(*component)) : neutral;
                   });
}

template <class ComponentType, class Act> void actOnComponent(const char* callName, MonoObject* self, Act&& act)
{
    guarded(callName,
            [&]()
            {
                if (ComponentType* component = componentOf<ComponentType>(self))
                    act(*component);
            });
}
}
