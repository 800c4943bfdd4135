#pragma once

#include <imgui.h>

#include <chrono>
#include <functional>

// What the benches time the same way: a piece of work in milliseconds, and one ImGui frame that draws a single
// editor window 300 x 900 pixels in a 1600 x 1000 display.
namespace BenchTiming
{
inline double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The time of `update` alone, the window's own frame; NewFrame and EndFrame are left out.
inline double windowFrame(const std::function<void()>& update)
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1600, 1000);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 900));
    const double time = millisecondsOf(update);
    ImGui::EndFrame();
    return time;
}
}
