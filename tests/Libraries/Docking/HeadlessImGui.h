#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>

// An ImGui context without a renderer: frames are built and "rendered" into draw lists that nobody draws, and the
// mouse is whatever the test says. Each frame lasts 1/60 s.
class HeadlessImGui
{
public:
    explicit HeadlessImGui(float width = 1280.0f, float height = 800.0f)
    {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        for (int key = 0; key < ImGuiKey_COUNT; ++key)
            io.KeyMap[key] = key;
        unsigned char* pixels = nullptr;
        int atlasWidth = 0, atlasHeight = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    void frame(const std::function<void()>& draw)
    {
        ImGui::NewFrame();
        draw();
        ImGui::Render();
    }
    void mouse(float x, float y, bool down = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
    }
    // Moves there, presses and releases over three frames.
    void click(float x, float y, const std::function<void()>& draw)
    {
        mouse(x, y);
        frame(draw);
        mouse(x, y, true);
        frame(draw);
        mouse(x, y, false);
        frame(draw);
    }
    // Types text into the focused widget over one frame.
    void type(const char* text, const std::function<void()>& draw)
    {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frame(draw);
    }
    void key(ImGuiKey key, const std::function<void()>& draw)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[io.KeyMap[key]] = true;
        frame(draw);
        io.KeysDown[io.KeyMap[key]] = false;
        frame(draw);
    }
    ImGuiWindow* window(const char* name) const { return ImGui::FindWindowByName(name); }

private:
    ImGuiContext* context = nullptr;
};
