#include "Platform/FileDialog.h"

#include "Support/TempFolder.h"

#include <backends/imgui_impl_opengl2.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using Platform::FileDialog;

namespace
{
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr float POPUP_GREY = 0.10f; // the editor's popup colour, 94 % opaque in its style
constexpr float BORDER_GREY = 0.22f;

// The dialog rendered with OpenGL over a white window, in a style whose popups are see-through and whose text
// fields are filled with the popup's own colour, as the editor's are.
class FileDialogLookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("File dialog", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        glContext = SDL_GL_CreateContext(window);
        ASSERT_NE(glContext, nullptr) << SDL_GetError();
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(WIDTH, HEIGHT);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::StyleColorsDark();
        ImVec4* colours = ImGui::GetStyle().Colors;
        colours[ImGuiCol_PopupBg] = ImVec4(POPUP_GREY, POPUP_GREY, POPUP_GREY, 0.94f);
        colours[ImGuiCol_FrameBg] = ImVec4(POPUP_GREY, POPUP_GREY, POPUP_GREY, 0.54f);
        colours[ImGuiCol_Border] = ImVec4(BORDER_GREY, BORDER_GREY, BORDER_GREY, 1.0f);
        ImGui::GetStyle().FrameRounding = 4.0f;
        ASSERT_TRUE(ImGui_ImplOpenGL2_Init());
        folder.writeFile("Scenes/level.scene", "scene");
        folder.writeFile("top.scene", "scene");
    }
    void TearDown() override
    {
        if (context)
        {
            ImGui_ImplOpenGL2_Shutdown();
            ImGui::DestroyContext(context);
        }
        if (glContext)
            SDL_GL_DeleteContext(glContext);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // Draws a frame and keeps its pixels (RGB, rows from the top).
    void frame()
    {
        ImGui_ImplOpenGL2_NewFrame();
        ImGui::NewFrame();
        dialog.update();
        ImGui::Render();
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        pixels.assign(static_cast<std::size_t>(WIDTH) * HEIGHT * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<unsigned char> flipped(pixels.size());
        for (int row = 0; row < HEIGHT; ++row)
            std::copy_n(&pixels[static_cast<std::size_t>(HEIGHT - 1 - row) * WIDTH * 3], WIDTH * 3,
                        &flipped[static_cast<std::size_t>(row) * WIDTH * 3]);
        pixels.swap(flipped);
        SDL_GL_SwapWindow(window);
    }
    int red(float x, float y) const
    {
        return pixels[(static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)) * 3];
    }
    void save(const std::string& name) const
    {
        std::filesystem::create_directories("Screenshots");
        ASSERT_TRUE(stbi_write_png(("Screenshots/" + name).c_str(), WIDTH, HEIGHT, 3, pixels.data(), WIDTH * 3));
    }

    TempFolder folder{"orvik-file-dialog-look"};
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    ImGuiContext* context = nullptr;
    FileDialog dialog;
    std::vector<unsigned char> pixels;
};
}

TEST_F(FileDialogLookTest, theDialogIsOpaqueAndItsNameFieldIsFramed)
{
    dialog.open({FileDialog::Mode::SaveFile, "Save Scene As", "Orvik Engine scene (*.scene)|*.scene", folder.path()});
    for (int i = 0; i < 3; ++i)
        frame();
    save("FileDialog.png");
    const FileDialog::Rect field = dialog.itemRect("##name");
    ASSERT_GT(field.maxX, field.minX);
    const int popup = static_cast<int>(POPUP_GREY * 255.0f + 0.5f);
    // An empty spot of the listing, above the name field: the popup's colour alone, nothing of the white behind.
    EXPECT_NEAR(red((field.minX + field.maxX) / 2, field.minY - 20), popup, 1);
    // The field's left edge shows its border; its inside is the fill the style gives it.
    const float middle = (field.minY + field.maxY) / 2;
    EXPECT_GT(red(field.minX, middle), popup + 15) << "the name field has no visible frame";
    EXPECT_NEAR(red(field.minX + 20, middle), popup, 1);
}
