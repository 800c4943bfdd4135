/*
 * Runs the whole editor inside a test, feeds it input and reads its pictures back. The constructor
 * prepares a project in a temporary folder and collects message boxes; start() then opens SDL and
 * the main window, and stop(), which the destructor calls too, takes them down. Turns, input and
 * pictures need a started session. The input methods cause or queue an SDL event and then run one
 * or two turns, so the editor has had its chance to handle the event when they return.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Engine/Services/Engine.h"
#include "Platform/MessageBox.h"
#include "Support/Engine/EngineTestHost.h"

#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreImage.h>
#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreRenderTargetListener.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cfloat>
#include <iostream>

namespace
{
// Copies the render window's picture after the interface is drawn into it and before the buffers swap.
class WindowCapture : public Ogre::RenderTargetListener
{
public:
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& event) override
    {
        width = int(event.source->getWidth());
        height = int(event.source->getHeight());
        // Sized anew for each picture, three bytes a pixel, so a window that changed its size
        // between two turns still fits.
        pixels.assign(size_t(width) * height * 3, 0);
        Ogre::PixelBox box(width, height, 1, Ogre::PF_BYTE_RGB, pixels.data());
        event.source->copyContentsToMemory(box, box);
    }
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

}

std::string screenshotFolder()
{
    const std::string folder = std::string(ORVIK_BUILD_DIR) + "tests/Screenshots/";
    boost::filesystem::create_directories(folder);
    return folder;
}

EditorSession::EditorSession() : project(folder.path() + "Project/")
{
    for (const char* subfolder : {"Assets", "Temp", "Settings", "Library", "Project"})
        boost::filesystem::create_directories(project + subfolder);
    // The editor writes "Editor.log" and "imgui.ini" into the working folder.
    boost::filesystem::current_path(project);
    Platform::MessageBox::setRecorder(
        [this](const std::string& title, const std::string& text) { messageBoxes.push_back(title + ": " + text); });
}

EditorSession::~EditorSession()
{
    // The recorder refers to this object, so it is cleared before the members go, but only after
    // stop(), so that a message box shown while shutting down is still recorded.
    stop();
    Platform::MessageBox::setRecorder({});
}

bool EditorSession::start()
{
    if (!initSdlVideo())
        return false;
    projectPath = project;
    projectName = "Project";
    window = new MainWindow();
    // The program's folder holds the editor's resources; the tests run from the build's "tests/".
    window->editorFolder = ORVIK_BUILD_DIR;
    // The list may hold older messages; only those added from here on belong to this start.
    const size_t messagesBefore = messageBoxes.size();
    if (window->startUp())
        return true;
    // The editor tells a failed start in a message box, which the recorder kept from the screen.
    for (size_t i = messagesBefore; i < messageBoxes.size(); ++i)
        std::cerr << "The editor did not start: " << messageBoxes[i] << '\n';
    // The window stays set after a failed start, so stop() still shuts it down and deletes it.
    return false;
}

void EditorSession::turns(int count)
{
    // The tests change the scene behind the editor's back, so each of their turns draws.
    for (int turn = 0; turn < count; ++turn)
    {
        Redraw::request(1);
        window->runTurn();
    }
}

// Runs turns without asking for a redraw until one of them draws nothing, and returns how many
// drew before it: 0 if the editor was already at rest, 3 if the fourth turn was the first quiet
// one. If all 50 turns draw, the result is -1. The callback also runs after the quiet turn.
int EditorSession::settle(const std::function<void()>& eachTurn)
{
    for (int turn = 0; turn < 50; ++turn)
    {
        const unsigned long before = window->framesDrawn;
        window->runTurn();
        if (eachTurn)
            eachTurn();
        if (window->framesDrawn == before)
            return turn;
    }
    return -1;
}

void EditorSession::writeLayoutNow()
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // ImGui counts this timer down only while a changed layout waits to be saved; at zero nothing
    // is pending.
    if (g.SettingsDirtyTimer <= 0.0f)
        return;
    // The next frame's time runs the timer out, and ImGui writes the layout as it would have then.
    g.SettingsDirtyTimer = FLT_MIN;
    turns(1);
}

void EditorSession::stop()
{
    // Makes a second call do nothing, as when the destructor follows a stop() in the test.
    if (!window)
        return;
    window->shutDown();
    delete window;
    window = nullptr;
    // SDL goes last, after the window that was built on it.
    SDL_Quit();
}

void EditorSession::hover(int x, int y)
{
    // This moves the real pointer and SDL reports the motion itself, whereas motion() only queues
    // an event and leaves the pointer where it is.
    SDL_WarpMouseInWindow(window->getSdlWindow(), x, y);
    turns(2);
}

void EditorSession::press(Uint8 button, int x, int y)
{
    pushMouseButtonEvent(SDL_MOUSEBUTTONDOWN, button, x, y);
    turns(1);
}

void EditorSession::release(Uint8 button, int x, int y)
{
    pushMouseButtonEvent(SDL_MOUSEBUTTONUP, button, x, y);
    turns(1);
}

void EditorSession::motion(int x, int y)
{
    // The fields left at zero say that no button is held and that the relative movement is 0; only
    // the position is given.
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    turns(1);
}

void EditorSession::wheel(int amount)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = amount;
    SDL_PushEvent(&event);
    turns(1);
}

void EditorSession::key(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    // The key's symbol follows from the current keyboard layout. The modifiers stay at zero, so a
    // Ctrl pressed by an earlier call does not show in this event.
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
    turns(1);
}

int EditorSession::sceneCentreX() const
{
    // The middle of the picture, not of the panel around it, with any fraction dropped: an image
    // at 100 that is 301 wide gives 250.
    return int(sceneViewWindow->getImageX() + sceneViewWindow->getImageWidth() / 2);
}

int EditorSession::sceneCentreY() const
{
    return int(sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight() / 2);
}

// Builds a floor, three boxes, a sun and a lamp. Their names are fixed and Ogre demands unique
// ones, so this can run only once on the same scene.
void EditorSession::buildLitScene()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    auto& materials = Ogre::MaterialManager::getSingleton();
    // A clone, so that the changes below do not reach whatever else uses BaseWhite.
    Ogre::MaterialPtr material = materials.getByName("BaseWhite", "Assets")->clone("EditorTest/Lit", false);
    for (Ogre::Technique* technique : material->getTechniques())
        for (Ogre::Pass* pass : technique->getPasses())
            engine.bindAutoParameters(pass);
    material->load();

    // The cube mesh is 100 units on a side, the plane 20 by 20 units.
    Ogre::MeshManager::getSingleton().createPlane("EditorTest/Floor", "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0),
                                                  20, 20, 10, 10, true, 1, 1, 1, Ogre::Vector3::UNIT_Z);
    Ogre::Entity* floor = scene->createEntity("Floor", "EditorTest/Floor", "Assets");
    floor->setMaterial(material);
    scene->getRootSceneNode()->createChildSceneNode("Floor")->attachObject(floor);
    const struct
    {
        const char* name;
        Ogre::Vector3 position;
        float size; // scene units
    } boxes[] = {{"Box", {0.0f, 1.0f, 0.0f}, 2.0f}, {"Crate", {-5.0f, 0.5f, -2.0f}, 1.0f}, {"Pillar", {4.0f, 1.5f, -4.0f}, 1.0f}};
    for (const auto& b : boxes)
    {
        Ogre::Entity* box = scene->createEntity(b.name, Ogre::SceneManager::PT_CUBE);
        box->setMaterial(material);
        Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(b.name);
        // The position is the middle of the box, so half its height puts it on the floor: the Box
        // is 2 high at y = 1, the Crate 1 high at 0.5.
        node->setPosition(b.position);
        // Dividing by the mesh's 100 units turns a size into a scale: 2 gives 0.02. The Pillar is
        // the exception, 1 by 1 but 3 high, which suits its y of 1.5.
        node->setScale(Ogre::Vector3(b.size / 100.0f, (b.name == std::string("Pillar") ? 3.0f : b.size) / 100.0f,
                                     b.size / 100.0f));
        node->attachObject(box);
    }

    // Lights as the editor makes them: no specular colour.
    Ogre::Light* sun = scene->createLight("Sun");
    sun->setType(Ogre::Light::LT_DIRECTIONAL);
    sun->setDiffuseColour(Ogre::ColourValue(0.9f, 0.9f, 0.85f));
    sun->setCastShadows(false);
    Ogre::SceneNode* sunNode = scene->getRootSceneNode()->createChildSceneNode("Sun");
    // A directional light shines the same from anywhere, so the position does not change the
    // lighting.
    sunNode->setPosition(-3.0f, 7.0f, 0.0f);
    sunNode->setDirection(Ogre::Vector3(1.0f, -1.0f, -0.3f).normalisedCopy(), Ogre::Node::TS_WORLD);
    sunNode->attachObject(sun);

    Ogre::Light* lamp = scene->createLight("Lamp");
    lamp->setType(Ogre::Light::LT_POINT);
    // A range of 3 units with a constant factor of 1 and no linear or quadratic part: distance
    // does not weaken the light within its range. At 0.6 above the floor it reaches a circle of
    // about 2.9 units there.
    lamp->setAttenuation(3.0f, 1.0f, 0.0f, 0.0f);
    lamp->setDiffuseColour(Ogre::ColourValue(1.0f, 0.6f, 0.2f));
    lamp->setCastShadows(false);
    Ogre::SceneNode* lampNode = scene->getRootSceneNode()->createChildSceneNode("Lamp");
    lampNode->setPosition(-3.0f, 0.6f, 4.0f);
    lampNode->attachObject(lamp);
    // Comes last, when every node hangs below the root, so that the tree handed over is complete.
    window->registerNodeTree(scene->getRootSceneNode(), false, true);
}

std::vector<float> EditorSession::readSceneView(int& width, int& height) const
{
    width = int(sceneViewTexture->getWidth());
    height = int(sceneViewTexture->getHeight());
    // Four floats a pixel, not clamped, so values above 1 reach the caller as they are.
    std::vector<float> pixels(size_t(width) * height * 4, 0.0f);
    Ogre::PixelBox box(width, height, 1, Ogre::PF_FLOAT32_RGBA, pixels.data());
    sceneViewTexture->getBuffer()->blitToMemory(box);
    return pixels;
}

void EditorSession::saveSceneView(const std::string& path) const
{
    int width = 0, height = 0;
    const std::vector<float> pixels = readSceneView(width, height);
    std::vector<unsigned char> bytes(size_t(width) * height * 3);
    // Drops alpha, clamps each colour to 0 to 1 and rounds to the nearest byte: 0.5 gives 127.5 +
    // 0.5 = 128, and 2.0 gives 255. Without the clamp a bright value would not fit the byte.
    for (size_t i = 0; i < size_t(width) * height; ++i)
        for (int c = 0; c < 3; ++c)
            bytes[i * 3 + c] = (unsigned char)(std::min(std::max(pixels[i * 4 + c], 0.0f), 1.0f) * 255.0f + 0.5f);
    Ogre::Image image;
    image.loadDynamicImage(bytes.data(), width, height, 1, Ogre::PF_BYTE_RGB);
    image.save(path);
}

std::vector<unsigned char> EditorSession::readWindow(int& width, int& height)
{
    WindowCapture capture;
    // The listener is a local object, so it has to be removed before returning. turns() requests a
    // redraw, which makes the editor draw a picture to capture even when nothing has changed.
    engine.renderWindow->addListener(&capture);
    turns(1);
    engine.renderWindow->removeListener(&capture);
    width = capture.width;
    height = capture.height;
    return capture.pixels;
}

void EditorSession::saveWindow(const std::string& path)
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels = readWindow(width, height);
    Ogre::Image image;
    image.loadDynamicImage(pixels.data(), width, height, 1, Ogre::PF_BYTE_RGB);
    image.save(path);
}

// Only queues the event; the editor sees it in a later turn, which press() and release() run
// themselves. Calling this directly lets several events fall into one turn.
void pushMouseButtonEvent(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    // Each press is marked as a single click, even when two follow closely.
    event.button.clicks = 1;
    SDL_PushEvent(&event);
}
