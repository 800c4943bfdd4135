// Times the runtime user interface over 1,000 widgets (333 buttons, 333 texts of 20 glyphs, 334 images) in runtime
// mode, against the same 1,000 widgets drawn as an ImGui frame through the engine's own ImGui renderer (buttons as
// image buttons, texts, images, in one window as the editor draws its windows), both in the game's 1280 x 800
// window in the same run. Each side's cost is its frame minus the frame of the same scene without its widgets,
// as wall time and as this (the engine's) thread's CPU time, median and worst of 200 frames. Beside them, the
// runtime user interface's own CPU in each frame, taken by listeners on either side of its manager's: the walk of
// the widgets (layout, quads, queueing) and the batch with its few draw calls (the GL driver's share included).
// Last, the frame in which all 1,000 texts of a second set are laid out again after the viewport grows from 1280 x
// 800 to 1600 x 1000 (offscreen targets).
//   RuntimeUiBench [frames]

#include "Engine/GUI/ImguiManager.h"
#include "Engine/GUI/UIButton.h"
#include "Engine/GUI/UICanvas.h"
#include "Engine/GUI/UIImage.h"
#include "Engine/GUI/UIManager.h"
#include "Engine/GUI/UIText.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "BenchTiming.h"

#include <Ogre.h>
#include <imgui.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
int frames = 200; // the first argument, when given

struct Figures
{
    double median = 0.0;
    double worst = 0.0;
};

Figures figuresOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

Ogre::RenderTarget* offscreen(const char* name, int width, int height, Ogre::Camera* camera)
{
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
        name, "Assets", Ogre::TEX_TYPE_2D, width, height, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
    Ogre::RenderTarget* target = texture->getBuffer()->getRenderTarget();
    target->addViewport(camera)->setOverlaysEnabled(false);
    target->setAutoUpdated(false);
    return target;
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

// Wall-clock times of the frames; the frames' CPU time on this thread goes to cpuTimes when given.
std::vector<double> frameTimes(Ogre::RenderTarget* target, std::vector<double>* cpuTimes = nullptr)
{
    std::vector<double> times;
    for (int i = 0; i < frames; ++i)
    {
        const double cpuStart = threadMilliseconds();
        times.push_back(BenchTiming::millisecondsOf([&] { target->update(false); }));
        if (cpuTimes)
            cpuTimes->push_back(threadMilliseconds() - cpuStart);
    }
    return times;
}

// Thread CPU stamps around the UI manager's own listener calls for queue 80: `before` is registered ahead of the
// manager, `after` behind it, so each step is the time from one to the other.
struct StepClock : public Ogre::RenderQueueListener
{
    StepClock* before = nullptr; // set on the listener behind the manager
    double walkStart = 0, drawStart = 0;
    std::vector<double> walks, draws;

    void renderQueueStarted(Ogre::uint8 queue, const Ogre::String&, bool&) override
    {
        if (queue != 80)
            return;
        if (before)
            walks.push_back(threadMilliseconds() - before->walkStart);
        else
            walkStart = threadMilliseconds();
    }
    void renderQueueEnded(Ogre::uint8 queue, const Ogre::String&, bool&) override
    {
        if (queue != 80)
            return;
        if (before)
            draws.push_back(threadMilliseconds() - before->drawStart);
        else
            drawStart = threadMilliseconds();
    }
};

// The same widgets as one ImGui window over the display: image buttons, texts and images at the runtime widgets'
// rectangles.
void drawImguiWidgets(const std::vector<ImVec4>& rectangles, const std::vector<std::string>& strings,
                      ImTextureID texture)
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("RuntimeUiBench", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings);
    size_t next = 0;
    for (size_t i = 0; i < rectangles.size(); ++i)
    {
        const ImVec4& r = rectangles[i];
        const ImVec2 size(r.z - r.x, r.w - r.y);
        ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
        if (i % 3 == 0)
        {
            ImGui::PushID(int(i));
            ImGui::ImageButton(texture, size, ImVec2(0, 0), ImVec2(1, 1), 0);
            ImGui::PopID();
        }
        else if (i % 3 == 1)
            ImGui::TextUnformatted(strings[next++].c_str());
        else
            ImGui::Image(texture, size);
    }
    ImGui::End();
}

std::string twentyGlyphs(int index)
{
    char text[32];
    std::snprintf(text, sizeof(text), "Label %05d of crates", index); // 20 characters, 17 glyphs and 3 spaces
    return text;
}
}

int main(int argc, char** argv)
{
    if (argc > 1)
        frames = std::max(1, std::atoi(argv[1]));
    const boost::filesystem::path project =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("orvik-ui-bench-%%%%%%");
    boost::filesystem::create_directories(project / "Assets");
    boost::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", project / "Assets/DejaVuSans.ttf");
    EngineTestHost host(project.string() + "/", 1280, 800);
    if (!host.start())
    {
        std::fprintf(stderr, "the engine did not start: %s\n", host.error.c_str());
        return 1;
    }
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation((project / "Assets").string(), "FileSystem",
                                                                   "Assets");
    engine.assetsPath = (project / "Assets").string() + "/";
    engine.loadFonts(true);
    engine.runMode = Engine::RuntimeMode;
    engine.currentScenePath = engine.assetsPath + "Bench.scene";

    Ogre::SceneManager* scene = engine.sceneManager;
    Ogre::Camera* camera = scene->createCamera("BenchCamera");
    scene->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
    Ogre::RenderTarget* target = offscreen("BenchTarget", 1280, 800, camera);
    Ogre::RenderTarget* grown = offscreen("GrownTarget", 1600, 1000, camera);
    Ogre::SceneNode* canvasNode = scene->getRootSceneNode()->createChildSceneNode("Canvas");
    canvasNode->attachObject(scene->createMovableObject("Canvas", UICanvasFactory::FACTORY_TYPE_NAME));
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(
        "BenchTexture", "Assets", Ogre::TEX_TYPE_2D, 64, 64, 0, Ogre::PF_BYTE_RGBA);

    // The game's window, 1280 x 800, where both sides draw: ImGui's renderer draws only on the primary window.
    Ogre::RenderWindow* window = engine.renderWindow;
    window->removeAllViewports();
    window->addViewport(camera)->setOverlaysEnabled(false);
    const ImVec2 display(float(window->getWidth()), float(window->getHeight()));
    engine.imguiEnabled = false;

    std::vector<double> emptyCpu;
    const std::vector<double> empty = frameTimes(window, &emptyCpu);

    std::vector<Ogre::MovableObject*> widgets;
    std::vector<std::string> strings;
    std::vector<ImVec4> rectangles;
    for (int i = 0; i < 1000; ++i)
    {
        const std::string name = "Widget" + std::to_string(i);
        const Ogre::Vector3 position(float(i % 40) * 0.6f - 12.0f, float(i / 40) * 0.6f - 7.5f, 0.0f);
        Ogre::SceneNode* node = canvasNode->createChildSceneNode(position);
        UIElement* widget = nullptr;
        if (i % 3 == 0)
        {
            auto* button = new UIButton(name);
            button->currentTexture = texture;
            widget = button;
        }
        else if (i % 3 == 1)
        {
            auto* text = new UIText(name);
            text->setSize(Ogre::Vector2(4.0f, 0.5f));
            text->setFont("DejaVuSans.ttf");
            strings.push_back(twentyGlyphs(i));
            text->setText(strings.back());
            widget = text;
        }
        else
        {
            auto* image = new UIImage(name);
            image->imageTexture = texture;
            widget = image;
        }
        widget->alignment = UIElement::TopLeft;
        node->attachObject(widget);
        widgets.push_back(widget);
        float rect[4];
        widget->getScreenRect(rect, window->getViewport(0));
        rectangles.emplace_back(rect[0], rect[1], rect[2], rect[3]);
    }
    window->update(false); // first frame: the texts lay out for this viewport

    // The manager's own steps, timed by listeners on either side of it.
    StepClock before, after;
    after.before = &before;
    scene->removeRenderQueueListener(engine.uiManager);
    scene->addRenderQueueListener(&before);
    scene->addRenderQueueListener(engine.uiManager);
    scene->addRenderQueueListener(&after);
    std::vector<double> fullCpu;
    const std::vector<double> full = frameTimes(window, &fullCpu);
    scene->removeRenderQueueListener(&before);
    scene->removeRenderQueueListener(&after);
    std::vector<double> difference(frames), cpuDifference(frames);
    for (int i = 0; i < frames; ++i)
    {
        difference[size_t(i)] = std::max(0.0, full[size_t(i)] - empty[size_t(i)]);
        cpuDifference[size_t(i)] = std::max(0.0, fullCpu[size_t(i)] - emptyCpu[size_t(i)]);
    }
    const Figures ui = figuresOf(difference);
    const Figures uiCpu = figuresOf(cpuDifference);
    const Figures frame = figuresOf(full);
    const Figures emptyFrame = figuresOf(empty);
    const Figures walk = figuresOf(after.walks);
    const Figures batch = figuresOf(after.draws);
    std::vector<double> ownCpu(after.walks.size());
    for (size_t i = 0; i < ownCpu.size() && i < after.draws.size(); ++i)
        ownCpu[i] = after.walks[i] + after.draws[i];
    const Figures own = figuresOf(ownCpu);
    const size_t drawn = engine.uiManager->drawnItemCount;
    const size_t draws = engine.uiManager->drawCallCount;
    const size_t uploads = engine.uiManager->uploadCount;

    // The yardstick: the same widgets as an ImGui frame through the engine's ImGui renderer, the runtime widgets
    // hidden; its cost is the frame with them minus an ImGui frame without them.
    canvasNode->setVisible(false);
    engine.imguiEnabled = true;
    Ogre::ImguiManager& imgui = Ogre::ImguiManager::getSingleton();
    const ImTextureID imguiTexture = ImTextureID(uintptr_t(texture->getHandle()));
    const auto imguiFrames = [&](bool withWidgets, std::vector<double>& cpuTimes)
    {
        std::vector<double> times;
        for (int i = 0; i < frames; ++i)
        {
            const double cpuStart = threadMilliseconds();
            times.push_back(BenchTiming::millisecondsOf([&] {
                imgui.newFrame(1.0f / 60, Ogre::Rect(0, 0, long(display.x), long(display.y)));
                if (withWidgets)
                    drawImguiWidgets(rectangles, strings, imguiTexture);
                window->update(false);
            }));
            cpuTimes.push_back(threadMilliseconds() - cpuStart);
        }
        return times;
    };
    std::vector<double> imguiEmptyCpu, imguiFullCpu;
    imguiFrames(true, imguiFullCpu); // the first frames make the window and its vertex buffers
    imguiFullCpu.clear();
    const std::vector<double> imguiEmpty = imguiFrames(false, imguiEmptyCpu);
    const std::vector<double> imguiFull = imguiFrames(true, imguiFullCpu);
    std::vector<double> imguiDifference(frames), imguiCpuDifference(frames);
    for (int i = 0; i < frames; ++i)
    {
        imguiDifference[size_t(i)] = std::max(0.0, imguiFull[size_t(i)] - imguiEmpty[size_t(i)]);
        imguiCpuDifference[size_t(i)] = std::max(0.0, imguiFullCpu[size_t(i)] - imguiEmptyCpu[size_t(i)]);
    }
    const Figures imguiWall = figuresOf(imguiDifference);
    const Figures imguiCpu = figuresOf(imguiCpuDifference);
    const Figures imguiFrame = figuresOf(imguiFull);
    engine.imguiEnabled = false;
    canvasNode->setVisible(true);

    // The viewport grows: every text is laid out again in the next frame.
    std::vector<UIText*> texts;
    for (int i = 0; i < 1000; ++i)
    {
        auto* text = new UIText("Relayout" + std::to_string(i));
        text->alignment = UIElement::TopLeft;
        text->setSize(Ogre::Vector2(4.0f, 0.5f));
        text->setFont("DejaVuSans.ttf");
        text->setText(twentyGlyphs(i));
        canvasNode->createChildSceneNode(Ogre::Vector3(float(i % 40) * 0.6f - 12.0f, 0.0f, 0.0f))->attachObject(text);
        texts.push_back(text);
    }
    target->update(false);
    target->update(false);
    size_t buildsBefore = 0;
    for (UIText* text : texts)
        buildsBefore += text->buildCount;
    double cpu = threadMilliseconds();
    const double steady = BenchTiming::millisecondsOf([&] { target->update(false); });
    const double steadyCpu = threadMilliseconds() - cpu;
    cpu = threadMilliseconds();
    const double resized = BenchTiming::millisecondsOf([&] { grown->update(false); });
    const double resizedCpu = threadMilliseconds() - cpu;
    size_t buildsAfter = 0;
    for (UIText* text : texts)
        buildsAfter += text->buildCount;

    std::printf("RuntimeUiBench: 1,000 widgets (333 buttons, 333 texts of 20 characters, 334 images), %d x %d window\n",
                int(display.x), int(display.y));
    std::printf("  runtime UI: frame without widgets   median %8.3f ms  worst %8.3f ms\n", emptyFrame.median,
                emptyFrame.worst);
    std::printf("  runtime UI: frame with widgets      median %8.3f ms  worst %8.3f ms\n", frame.median, frame.worst);
    std::printf("  runtime UI: its cost, wall          median %8.3f ms  worst %8.3f ms  (items drawn: %zu)\n", ui.median,
                ui.worst, drawn);
    std::printf("  runtime UI: its cost, thread CPU    median %8.3f ms  worst %8.3f ms\n", uiCpu.median, uiCpu.worst);
    std::printf("  runtime UI: draw calls %zu, uploads %zu over %d frames\n", draws, uploads, frames + 1);
    std::printf("  runtime UI: own CPU, widget walk    median %8.3f ms  worst %8.3f ms\n", walk.median, walk.worst);
    std::printf("  runtime UI: own CPU, batch + draws  median %8.3f ms  worst %8.3f ms  (GL driver's share included)\n",
                batch.median, batch.worst);
    std::printf("  runtime UI: own CPU, both           median %8.3f ms  worst %8.3f ms  (goal: at most 0.5 ms)\n",
                own.median, own.worst);
    std::printf("  ImGui frame of the same widgets     median %8.3f ms  worst %8.3f ms\n", imguiFrame.median,
                imguiFrame.worst);
    std::printf("  ImGui: its cost, wall               median %8.3f ms  worst %8.3f ms\n", imguiWall.median,
                imguiWall.worst);
    std::printf("  ImGui: its cost, thread CPU         median %8.3f ms  worst %8.3f ms\n", imguiCpu.median,
                imguiCpu.worst);
    std::printf("  ratio runtime UI / ImGui (medians)  wall %6.2f x, thread CPU %6.2f x  (goal: each at most 1.5 x)\n",
                ui.median / std::max(imguiWall.median, 1e-6), uiCpu.median / std::max(imguiCpu.median, 1e-6));
    std::printf("  relayout of 1,000 texts after the viewport grows to 1600 x 1000: frame %8.3f ms, a steady frame "
                "%8.3f ms, %zu layouts\n",
                resized, steady, buildsAfter - buildsBefore);
    std::printf("  the same, this thread's CPU: frame %8.3f ms, a steady frame %8.3f ms\n", resizedCpu, steadyCpu);

    for (UIText* text : texts)
    {
        text->getParentSceneNode()->detachObject(text);
        delete text;
    }
    for (Ogre::MovableObject* widget : widgets)
    {
        widget->getParentSceneNode()->detachObject(widget);
        delete widget;
    }
    engine.runMode = Engine::EditorMode;
    engine.currentScenePath.clear();
    engine.imguiEnabled = true;
    window->removeAllViewports(); // the bench camera's, before the scene goes
    texture.reset(); // before OGRE goes
    std::fflush(stdout);
    host.shutdown();
    boost::filesystem::remove_all(project);
    return 0;
}
