// Times the runtime user interface over 1,000 widgets (333 buttons, 333 texts of 20 glyphs, 334 images) in runtime
// mode on a 1280 x 800 viewport, through the engine's own frame: layout, queueing and draw submission per frame as
// the frame time with the widgets minus the frame time of the same scene without them (median and worst of 200
// frames). Beside it, the CPU time that Dear ImGui's own AddText and AddImage take for the same strings and
// rectangles, and the frame in which all 1,000 texts of a second set are laid out again after the viewport grows to
// 1600 x 1000.
//   RuntimeUiBench [frames]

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
    EngineTestHost host(project.string() + "/");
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

    std::vector<double> emptyCpu;
    const std::vector<double> empty = frameTimes(target, &emptyCpu);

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
        widget->getScreenRect(rect, target->getViewport(0));
        rectangles.emplace_back(rect[0], rect[1], rect[2], rect[3]);
    }
    target->update(false); // first frame: the texts lay out for this viewport
    std::vector<double> fullCpu;
    const std::vector<double> full = frameTimes(target, &fullCpu);
    std::vector<double> difference(frames);
    for (int i = 0; i < frames; ++i)
        difference[size_t(i)] = std::max(0.0, full[size_t(i)] - empty[size_t(i)]);
    const Figures ui = figuresOf(difference);
    std::vector<double> cpuDifference(frames);
    for (int i = 0; i < frames; ++i)
        cpuDifference[size_t(i)] = std::max(0.0, fullCpu[size_t(i)] - emptyCpu[size_t(i)]);
    const Figures uiCpu = figuresOf(cpuDifference);
    const Figures frame = figuresOf(full);
    const Figures emptyFrame = figuresOf(empty);
    const size_t drawn = engine.uiManager->drawnItemCount;
    const size_t draws = engine.uiManager->drawCallCount;
    const size_t uploads = engine.uiManager->uploadCount;

    // Dear ImGui's own calls for the same strings and rectangles, on the engine's ImGui context.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60;
    std::vector<double> imguiTimes;
    for (int f = 0; f < frames; ++f)
    {
        ImGui::NewFrame();
        ImDrawList* list = ImGui::GetForegroundDrawList();
        imguiTimes.push_back(BenchTiming::millisecondsOf([&] {
            size_t next = 0;
            for (size_t i = 0; i < rectangles.size(); ++i)
            {
                const ImVec4& r = rectangles[i];
                if (i % 3 == 1)
                    list->AddText(ImVec2(r.x, r.y), IM_COL32_WHITE, strings[next++].c_str());
                else
                    list->AddImage(ImTextureID(uintptr_t(texture->getHandle())), ImVec2(r.x, r.y), ImVec2(r.z, r.w));
            }
        }));
        ImGui::EndFrame();
    }
    const Figures imgui = figuresOf(imguiTimes);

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

    std::printf("RuntimeUiBench: 1,000 widgets (333 buttons, 333 texts of 20 characters, 334 images), 1280 x 800\n");
    std::printf("  frame without widgets      median %8.3f ms  worst %8.3f ms\n", emptyFrame.median, emptyFrame.worst);
    std::printf("  frame with widgets         median %8.3f ms  worst %8.3f ms\n", frame.median, frame.worst);
    std::printf("  layout, queue and draws    median %8.3f ms  worst %8.3f ms  (items drawn: %zu)\n", ui.median, ui.worst,
                drawn);
    std::printf("  draw calls %zu, uploads %zu over %d frames\n", draws, uploads, frames + 1);
    std::printf("  the same, this thread's CPU median %8.3f ms  worst %8.3f ms\n", uiCpu.median, uiCpu.worst);
    std::printf("  ImGui AddText + AddImage   median %8.3f ms  worst %8.3f ms\n", imgui.median, imgui.worst);
    std::printf("  ratio (median)             %8.2f x  (target: at most 3 x)\n", ui.median / imgui.median);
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
    texture.reset(); // before OGRE goes
    std::fflush(stdout);
    host.shutdown();
    boost::filesystem::remove_all(project);
    return 0;
}
