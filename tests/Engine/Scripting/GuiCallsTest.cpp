/*
 * Runs managed scripts that draw through the GUI calls and load textures and fonts, then checks
 * what they leave in a real ImGui context, the render window and the captured log. The fixture
 * wraps the work in an ImGui frame with a panel of its own, with or without the script pass inside
 * it, and snapshots of ImGui's state before and after show what a script changed. What reaches the
 * screen is checked separately, by a listener that copies the window's pixels. The fixture starts
 * in runtime mode, and the editor test switches the mode before it runs a script.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/GUI/ImguiManager.h"
#include "Engine/Scripting/Api/API_GUI.h"
#include "Engine/Scripting/Api/API_Texture2D.h"
#include "Engine/Scripting/Api/ApiSupport.h"

#include <Ogre.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>

#include <functional>
#include <iostream>

// Scripts drawing ImGui windows through the GUI calls, and loading textures for them, against the real engine.
namespace
{
// ImGui's stacks that a script could unbalance, and the current window's geometry.
struct ImguiState
{
    int windows = 0, fonts = 0, colours = 0;
    ImFont* font = nullptr;
    // Vertices in the current window's draw list alone, so whatever a script draws into a window
    // it opens and ends leaves this count as it was.
    int vertices = 0;
    bool operator==(const ImguiState& other) const
    {
        return windows == other.windows && fonts == other.fonts && colours == other.colours && font == other.font &&
               vertices == other.vertices;
    }
};

// Must be called between the start and the end of an ImGui frame, as the font and the draw list
// belong to the frame's current window.
ImguiState imguiState()
{
    ImGuiContext& context = *GImGui;
    ImguiState state;
    state.windows = context.CurrentWindowStack.Size;
    state.fonts = context.FontStack.Size;
    state.colours = context.ColorStack.Size;
    state.font = ImGui::GetFont();
    state.vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    return state;
}

std::ostream& operator<<(std::ostream& out, const ImguiState& s)
{
    return out << "windows " << s.windows << " fonts " << s.fonts << " colours " << s.colours << " vertices "
               << s.vertices;
}

// Copies the render window's picture after ImGui is drawn into it and before the buffers swap.
class WindowCapture : public Ogre::RenderTargetListener
{
public:
    // The buffer is refilled on each update of the window, so a pointer from at() shows the newest
    // frame and earlier pixels have to be copied to be kept.
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override
    {
        width = int(event.source->getWidth());
        height = int(event.source->getHeight());
        pixels.assign(size_t(width) * height * 3, 0);
        Ogre::PixelBox box(width, height, 1, Ogre::PF_BYTE_RGB, pixels.data());
        event.source->copyContentsToMemory(box, box);
    }
    // Rows have no padding, so in a 320 wide picture pixel (200, 120) starts at byte (120 * 320 +
    // 200) * 3 = 115800. The caller keeps x and y inside the captured size.
    const unsigned char* at(int x, int y) const { return pixels.data() + (size_t(y) * width + x) * 3; }
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

class GuiCalls : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        engine.runMode = Engine::RuntimeMode;
    }

    // One ImGui frame as the editor opens it, with `body` run inside a window of its own.
    void inEditorFrame(const std::function<void()>& body)
    {
        Ogre::ImguiManager::getSingleton().newFrame(1.0f / 60.0f, Ogre::Rect(0, 0, 320, 240));
        ImGui::Begin("Editor panel");
        ImGui::TextUnformatted("editor text");
        body();
        // Closes the window on top of ImGui's stack, so body has to return with the stack as it
        // found it, or this would end some other window in place of the panel.
        ImGui::End();
        // Ends the frame without rendering it. Windows and their draw lists stay in the context,
        // which lets tests look them up by name afterwards.
        ImGui::EndFrame();
    }
    // The same frame with the runtime's script pass inside the panel, `body` run in the pass.
    void inScriptPass(const std::function<void()>& body)
    {
        inEditorFrame([&] { API_GUI::runScriptPass(body); });
    }

    // Saves a plain grey image under the project's assets. Only the Pics folder is created, so
    // relative has to name a file directly in it.
    void writeImage(const std::string& relative, int width, int height)
    {
        std::vector<unsigned char> rgb(size_t(width) * height * 3, 200);
        Ogre::Image image;
        // The image uses the vector's memory and does not own it, so rgb must outlive the save
        // below.
        image.loadDynamicImage(rgb.data(), uint32_t(width), uint32_t(height), 1, Ogre::PF_BYTE_RGB);
        FileSystemHelpers::createDirectory(engine.assetsPath + "Pics", true);
        image.save(engine.assetsPath + relative);
    }
    // Called after the test has written its files, since Ogre indexes a location's files when it
    // is added. The search is recursive, so files in subfolders are found too.
    void addAssetsLocation()
    {
        auto& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(engine.assetsPath, "FileSystem", "Assets", true);
        groups.initialiseResourceGroup("Assets");
    }
    MonoString* managed(const char* text) { return mono_string_new(mono_domain_get(), text); }
};
}

// Each method runs in a new frame, with one pair of snapshots inside the pass and one in the panel
// around it. The inner pair shows the effect of the call, the outer pair what the pass restores
// when it returns.
TEST_F(GuiCalls, eachCallInTheScriptPassLeavesImguiAsTheCaseExpects)
{
    struct Case
    {
        const char* method;
        // Checks ImGui's state after the call against the state before it.
        std::function<void(const ImguiState& before, const ImguiState& after)> check;
    };
    const Case cases[] = {
        {"UnsetWithoutSet", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        // The null font pushes nothing, so the unset pops the font pushed just before.
        {"SetNullThenUnset", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        {"PercentLabel",
         [](const ImguiState& b, const ImguiState& a) {
             // The item has to be as wide as the whole text; a label taken as a printf format
             // would lose or misread the percent sign. The next check shows that the two widths
             // differ, so this one is able to fail.
             EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, ImGui::CalcTextSize("100%").x);
             EXPECT_NE(ImGui::CalcTextSize("100%").x, ImGui::CalcTextSize("100").x);
             EXPECT_GT(a.vertices, b.vertices);
             EXPECT_EQ(a.colours, b.colours);
         }},
        {"UnloadedImage", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        {"Button", [](const ImguiState& b, const ImguiState& a) { EXPECT_GT(a.vertices, b.vertices); }},
        {"WindowAndEnd", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        // An End without its Begin would have closed the pass's own window.
        {"EndWithoutBegin", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        {"FontLeftInsideAWindow", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        {"UnsetAcrossAWindow", [](const ImguiState& b, const ImguiState& a) { EXPECT_EQ(a, b); }},
        {"LeaveWindowAndFontOpen",
         [](const ImguiState& b, const ImguiState& a) {
             // The check still runs inside the pass, so the window and the font the script left
             // open are expected on the stacks here, one more of each.
             EXPECT_EQ(a.windows, b.windows + 1);
             EXPECT_EQ(a.fonts, b.fonts + 1);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        ImguiState outside;
        inEditorFrame([&] {
            outside = imguiState();
            API_GUI::runScriptPass([&] {
                const ImguiState before = imguiState();
                callStatic("CoreApi.GuiCases", c.method);
                c.check(before, imguiState());
            });
            // Whatever the script left open is closed when the pass ends.
            EXPECT_EQ(imguiState().windows, outside.windows);
            EXPECT_EQ(imguiState().fonts, outside.fonts);
            EXPECT_EQ(imguiState().font, outside.font);
        });
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// Here the calls come from a script's constructor with no script pass around them, and must leave
// the panel as it was, even where the same method adds vertices or leaves a window open in runtime
// mode.
TEST_F(GuiCalls, theCallsOfAScriptConstructorInTheEditorLeaveTheEditorsFrameUnchanged)
{
    engine.runMode = Engine::EditorMode;
    const char* methods[] = {"UnsetWithoutSet", "SetNullThenUnset", "PercentLabel", "UnloadedImage",
                             "Button",          "WindowAndEnd",     "EndWithoutBegin", "FontLeftInsideAWindow",
                             "UnsetAcrossAWindow", "LeaveWindowAndFontOpen"};
    GameObject* holder = node("Holder");
    for (const char* method : methods)
    {
        SCOPED_TRACE(method);
        callStatic("CoreApi.GuiCtorScript", "Next", {managed(method)});
        inEditorFrame([&] {
            const ImguiState before = imguiState();
            script(holder, "GuiCtorScript");
            EXPECT_EQ(imguiState(), before);
        });
        // Shows that the constructor reached the call; without this, an unchanged frame could mean
        // only that no script ran. The match is exact, so the notes are cleared before the next
        // method.
        EXPECT_EQ(text(callStatic("CoreApi.Notes", "Log")), std::string("ran ") + method + ";");
        callStatic("CoreApi.Notes", "Clear");
    }
    // Adding a font would rebuild the atlas the editor draws with.
    EXPECT_EQ(callStatic("CoreApi.GuiCases", "AddFont", {managed("Fonts/Any.ttf")}), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(GuiCalls, texturesLoadFromTheAssetsFolderOnlyAndShareOneOgreTexture)
{
    // Width and height differ, so swapped values would fail the size checks below.
    writeImage("Pics/Wide.png", 256, 128);
    addAssetsLocation();
    MonoObject* first = callStatic("CoreApi.GuiCases", "Load", {managed("Pics/Wide.png")});
    MonoObject* second = callStatic("CoreApi.GuiCases", "Load", {managed("Pics/Wide.png")});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(API_Texture2D::textureOf(first), API_Texture2D::textureOf(second));
    EXPECT_EQ(asInt(callStatic("CoreApi.GuiCases", "Width", {first})), 256);
    EXPECT_EQ(asInt(callStatic("CoreApi.GuiCases", "Height", {first})), 128);
    EXPECT_EQ(asInt(callStatic("CoreApi.GuiCases", "NewTextureWidth")), 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();

    struct Refused
    {
        const char* path;
        const char* error; // in the console, or "" for none
    };
    const Refused refused[] = {
        {"../Outside.png", "Texture2D::INTERNAL_loadFromFile: the path '../Outside.png' is not inside the project's "
                           "assets folder"},
        {"/etc/passwd", "is not inside the project's assets folder"},
        {"Pics/Missing.png", "Texture2D::INTERNAL_loadFromFile: "},
        {"", ""},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.path);
        // An error left by an earlier row could otherwise satisfy this one.
        log.lines.clear();
        EXPECT_EQ(callStatic("CoreApi.GuiCases", "Load", {managed(r.path)}), nullptr);
        if (*r.error)
            EXPECT_TRUE(log.contains(r.error, ScriptRuntime::LogError)) << log.all();
        else
            EXPECT_TRUE(log.lines.empty()) << log.all();
    }
}

// The three paths all return null, but the console tells them apart: a missing file is silent,
// while a file without a declared font and a path outside the assets folder are errors.
TEST_F(GuiCalls, aFontIsNullForAMissingFileAndARefusedFontIsAConsoleError)
{
    project.writeFile("Assets/Fonts/NotDeclared.ttf", "not a font");
    addAssetsLocation();
    struct Refused
    {
        const char* path;
        const char* error; // "" for none
    };
    const Refused cases[] = {
        {"Fonts/Missing.ttf", ""},
        {"Fonts/NotDeclared.ttf", "font does not exist"},
        {"../Fonts/NotDeclared.ttf", "is not inside the project's assets folder"},
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.path);
        log.lines.clear();
        EXPECT_EQ(callStatic("CoreApi.GuiCases", "AddFont", {managed(c.path)}), nullptr);
        if (*c.error)
            EXPECT_TRUE(log.contains(c.error, ScriptRuntime::LogError)) << log.all();
        else
            EXPECT_TRUE(log.lines.empty()) << log.all();
    }
}

TEST_F(GuiCalls, aScriptDrawsAWindowInOnGuiAndALeakyScriptDoesNotDisturbTheNextFrame)
{
    Ogre::Camera* camera = engine.sceneManager->createCamera("GuiTestCamera");
    root->createChildSceneNode()->attachObject(camera);
    Ogre::RenderWindow* window = engine.renderWindow;
    ASSERT_NE(window, nullptr);
    // A viewport in a known flat colour, with overlays, shadows and skies off, makes the scripts'
    // drawing stand out. The 50 is its z-order and also the key it is removed by at the end.
    Ogre::Viewport* viewport = window->addViewport(camera, 50);
    viewport->setBackgroundColour(Ogre::ColourValue(0.25f, 0.5f, 0.75f));
    viewport->setOverlaysEnabled(false);
    viewport->setShadowsEnabled(false);
    viewport->setSkiesEnabled(false);
    WindowCapture capture;
    window->addListener(&capture);

    script(node("Hud"), "ScoreWindowScript");
    // ImGui shows a new window from its second frame.
    for (int frame = 0; frame < 3; ++frame)
        host.renderFrame();
    ASSERT_EQ(capture.width, 320);
    Ogre::Image image;
    image.loadDynamicImage(capture.pixels.data(), 320, 240, 1, Ogre::PF_BYTE_RGB);
    // Beside the test assemblies: the working folder is the project, which goes with the test.
    const std::string assemblies = ORVIK_CORE_API_SCRIPTS_ASSEMBLY;
    // Keeps the path up to and including the last slash. With no slash, rfind gives npos, adding 1
    // wraps to 0 and the picture goes to the working folder.
    const std::string screenshot =
        assemblies.substr(0, assemblies.rfind('/') + 1) + "EngineScripting_ScriptGuiWindow.png";
    image.save(screenshot);
    std::cout << "screenshot: " << screenshot << "\n";

    // The background's red and blue are 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25, so about 64
    // and 191; the 2 allows for rounding.
    const unsigned char* outside = capture.at(300, 200);
    EXPECT_NEAR(outside[0], 64, 2);
    EXPECT_NEAR(outside[2], 191, 2);
    const unsigned char* body = capture.at(200, 120);
    EXPECT_GT(std::abs(int(body[2]) - 191), 40) << "no window body at (200, 120)";
    // Counts strongly red pixels in a 175 by 30 area where the label is expected. The background,
    // about (64, 128, 191), fails both limits, and more than 20 hits are needed so that a few odd
    // pixels do not pass as text.
    int red = 0;
    for (int y = 45; y < 75; ++y)
        for (int x = 25; x < 200; ++x)
            red += capture.at(x, y)[0] > 180 && capture.at(x, y)[1] < 80 ? 1 : 0;
    EXPECT_GT(red, 20) << "no red label text";
    // A copy, because the next frame overwrites capture.pixels.
    const std::vector<unsigned char> alone = capture.pixels;

    script(node("Leaky"), "LeakyGuiScript");
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        host.renderFrame();
        EXPECT_EQ(GImGui->CurrentWindowStack.Size, 0);
        EXPECT_EQ(GImGui->FontStack.Size, 0);
        // The score window's body, label and button look as they did without the leaky script.
        int changed = 0;
        for (int y = 45; y < 130; ++y)
            for (int x = 20; x < 220; ++x)
                changed += std::memcmp(capture.at(x, y), alone.data() + (size_t(y) * 320 + x) * 3, 3) != 0;
        EXPECT_EQ(changed, 0);
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
    // The window keeps a plain pointer to capture, which is a local, so the listener has to go
    // before the test returns.
    window->removeListener(&capture);
    window->removeViewport(50);
}

TEST_F(GuiCalls, imguisOwnWindowFlagsEmptyLabelsAndNonFinitePlacesFromAScriptNeverReachItsAssertions)
{
    inScriptPass([&] { callStatic("CoreApi.GuiCases", "InternalFlagsWindow"); });
    ImGuiWindow* flagged = ImGui::FindWindowByName("Flagged");
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal), 0);
    EXPECT_NE(flagged->Flags & ImGuiWindowFlags_NoTitleBar, 0) << "the public flag stays";

    ImguiState before, after;
    inScriptPass([&] {
        before = imguiState();
        callStatic("CoreApi.GuiCases", "UnlabelledButtons");
        after = imguiState();
    });
    EXPECT_GT(after.vertices, before.vertices) << "the unlabelled button at the pass's root is drawn";
    ImGuiWindow* unlabelled = ImGui::FindWindowByName("Unlabelled");
    ASSERT_NE(unlabelled, nullptr);
    EXPECT_GT(unlabelled->DrawList->VtxBuffer.Size, 0);
    // Checked before the next pass, which is expected to log errors.
    EXPECT_TRUE(log.lines.empty()) << log.all();

    inScriptPass([&] { callStatic("CoreApi.GuiCases", "NotFinitePlaces"); });
    // ImGui keeps a record of a window once it has begun, so finding none shows that the call was
    // refused before it got there.
    EXPECT_EQ(ImGui::FindWindowByName("Huge"), nullptr);
    for (const char* call : {"GUI::INTERNAL_gui_button: the vector is not finite: (nan, 4, 0)",
                             "GUI::INTERNAL_gui_label: the vector is not finite: (4, inf, 0)",
                             "GUI::INTERNAL_gui_begin_window: the vector is not finite: (inf, 60, 0)"})
        EXPECT_TRUE(log.contains(call, ScriptRuntime::LogError)) << call << "\n" << log.all();
}

TEST_F(GuiCalls, aTextureKeptAfterItsResourceWasRemovedReadsAsNoTextureAndDrawsNothing)
{
    writeImage("Pics/Gone.png", 32, 16);
    addAssetsLocation();
    MonoObject* kept = callStatic("CoreApi.GuiCases", "Load", {managed("Pics/Gone.png")});
    ASSERT_NE(kept, nullptr);
    // Shows that the texture was loaded, so the zeros below come from the removal.
    EXPECT_EQ(asInt(callStatic("CoreApi.GuiCases", "Width", {kept})), 32);
    // As a reload of the assets folder drops it.
    Ogre::TextureManager::getSingleton().remove("Pics/Gone.png", "Assets");
    EXPECT_EQ(API_Texture2D::textureOf(kept), nullptr);
    EXPECT_EQ(asInt(callStatic("CoreApi.GuiCases", "Width", {kept})), 0);
    EXPECT_EQ(asInt(callStatic("CoreApi.GuiCases", "Height", {kept})), 0);
    ImguiState before, after;
    inScriptPass([&] {
        before = imguiState();
        // Called directly from C++ and not through a script method. The snapshots include the
        // vertex count, so equality means nothing was drawn.
        API_GUI::INTERNAL_gui_image(kept, nullptr, nullptr, nullptr);
        after = imguiState();
    });
    EXPECT_EQ(after, before);
}
