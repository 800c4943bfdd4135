#pragma once

#include <exception>
#include <string>

typedef struct _MonoString MonoString;

// What every internal call does at its edge: no native exception may unwind into managed code (Mono cannot
// unwind C++ frames), so each call body runs guarded, and a failure becomes one console error naming the call
// and the call's neutral result.
namespace ApiCallGuard
{
// Writes "OrvikEngine.<call>: <reason>" as an error to the script host's console (stderr without a host).
void reportError(const char* call, const std::string& reason);

// Runs `body` and returns its result; any exception is reported and gives `neutral` instead.
template <class Result, class Body> Result run(const char* call, Result neutral, Body&& body)
{
    try
    {
        return body();
    }
    catch (const std::exception& error)
    {
        reportError(call, error.what());
    }
    catch (...)
    {
        reportError(call, "unknown error");
    }
    return neutral;
}

// The same for a call without a result.
template <class Body> void run(const char* call, Body&& body)
{
    run(call, 0, [&]() {
        body();
        return 0;
    });
}

// A managed string argument as engine text (the ANSI code page); a null string is "".
std::string toEngineText(MonoString* text);
// Engine text as a new managed string in the script domain; null without a domain.
MonoString* toManagedString(const std::string& engineText);
}
