/*
 * Runs managed post-effect scripts against OGRE's compositor system and checks what they build,
 * what they log and when they are called back. Small effect cases run without a camera and return
 * their findings as text. The rendering tests create a flat material and a camera with a viewport,
 * let the script's Start set up the effect and then render frames by hand. Native pointers stored
 * in the managed effect show whether its instance and listener exist, and they have to be null
 * again after removal.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <Ogre.h>
#include <OgreCompositorChain.h>
#include <OgreCompositorManager.h>

// Post-effect scripts building compositors on their camera and receiving their material callbacks.
namespace
{
class PostEffectCalls : public ScriptApiTest
{
protected:
    MonoObject* effect(Ogre::SceneNode* owner, const char* className)
    {
        return script(owner, className)->managedObject;
    }
    // Reads a native pointer kept in a field of the managed object; null means that there is
    // nothing native behind it.
    void* field(MonoObject* object, MonoClassField* handle) { return ManagedTwin::getAddress(object, handle); }
    static bool compositorExists(const std::string& name)
    {
        return Ogre::CompositorManager::getSingleton().resourceExists(name, "Assets");
    }
    std::string notes() { return text(callStatic("CoreApi.Notes", "Log")); }

    // A camera on its own node that renders into the render window.
    GameObject* cameraNode(const char* name, bool withViewport)
    {
        // The camera and viewport are kept in members because the tests compare against them and
        // TearDown has to find the viewport. One call per test is assumed: a second would
        // overwrite both.
        GameObject* holder = node(name);
        camera = engine.sceneManager->createCamera(std::string(name) + "Camera");
        holder->attachObject(camera);
        if (withViewport)
        {
            // The z-order of 60 is also the key by which TearDown removes the viewport again, so
            // the two numbers must agree.
            viewport = engine.renderWindow->addViewport(camera, 60);
            viewport->setOverlaysEnabled(false);
        }
        return holder;
    }
    void TearDown() override
    {
        // The render window owns the viewport, so it is removed from there, and only if the test
        // asked for one.
        if (viewport)
            engine.renderWindow->removeViewport(60);
        ScriptApiTest::TearDown();
    }
    void flatMaterial()
    {
        // Built in code, so no material file is needed. The tests call this before the script's
        // Start runs.
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("PostTest/Flat", "Assets");
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->setDepthCheckEnabled(false);
        pass->setDiffuse(Ogre::ColourValue(0.2f, 0.8f, 0.4f));
    }

    Ogre::Camera* camera = nullptr;
    Ogre::Viewport* viewport = nullptr;
};
}

TEST_F(PostEffectCalls, theCallsOnAnEffectWithoutACameraGiveTheirResults)
{
    struct Case
    {
        const char* method;
        const char* result;
        const char* console; // the console error the case writes, or ""
    };
    // NewPass is listed twice because one run writes two errors and each row can look for only
    // one. The last row must stay last: the check after the loop needs its compositor, which the
    // next round's removeAll would delete.
    const Case cases[] = {
        {"EnabledFollowsSet", "False,True,False", ""},
        {"CameraBeforeEnable", "null,null", ""},
        {"TechniqueBeforeCreate", "null", ""},
        {"TwoTechniques", "two,finals,distinct", ""},
        {"NewTexture", "0x0 1x1 '' ''; 64x0 0.5 Other/tex", ""},
        {"NewPass", "null RenderQuad 0; null Clear 7", "Material \"Nope\" not found"},
        {"NewPass", "null RenderQuad 0; null Clear 7", "PostEffectPass::INTERNAL_setPassType: no pass type 9"},
        {"TargetPass", "None False ''; Previous True 'rt0'",
         "PostEffectTargetPass::INTERNAL_setInputMode: no input mode 5"},
        {"CreateTwice", "kept", "Post effect with name \"Cases.Twice\" already exists in the scene"},
        // Never enabled: nothing is removed, and the compositor stays with OGRE.
        {"DestroyNeverEnabled", "kept", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        log.lines.clear();
        // Compositors are registered by name for the whole process, so those of one case are
        // removed before the next one starts.
        Ogre::CompositorManager::getSingleton().removeAll();
        // The row's index, found by pointer difference, gives each case its own node name, from
        // Effect0 to Effect9.
        MonoObject* object = effect(node(std::string("Effect") + std::to_string(&c - cases)), "EffectCases");
        EXPECT_EQ(text(callOn(object, c.method)), c.result);
        // An empty text means that no line at all may be logged, while any other text only has to
        // be among the errors.
        if (*c.console)
            EXPECT_TRUE(log.contains(c.console, ScriptRuntime::LogError)) << log.all();
        else
            EXPECT_TRUE(log.lines.empty()) << log.all();
    }
    EXPECT_TRUE(compositorExists("Cases.Kept"));
}

TEST_F(PostEffectCalls, enablingOnACameraWithoutAViewportIsRefusedInTheConsole)
{
    // The editor's scene cameras render to no viewport.
    GameObject* holder = cameraNode("EditorEye", false);
    MonoObject* object = effect(holder, "EffectCases");
    EXPECT_EQ(text(callOn(object, "CameraBeforeEnable")), "null,null");
    EXPECT_TRUE(log.contains("PostEffect::set_enabled: the camera 'EditorEyeCamera' renders to no viewport",
                             ScriptRuntime::LogError))
        << log.all();
    // A refused enable must leave no half-built state behind: neither an instance nor a listener.
    EXPECT_EQ(field(object, runtime->postEffectInstancePtrField), nullptr);
    EXPECT_EQ(field(object, runtime->postEffectListenerPtrField), nullptr);
}

TEST_F(PostEffectCalls, aPassWithIdentifierSevenCallsTheScriptBackEveryFrameUntilRemoved)
{
    engine.runMode = Engine::RuntimeMode;
    flatMaterial();
    GameObject* holder = cameraNode("Eye", true);
    MonoObject* object = effect(holder, "SevenEffect");
    // Start is what sets the effect up; the instance pointer checked next is filled by then.
    runtime->callMethodInAllScripts("Start", nullptr, "");
    ASSERT_NE(field(object, runtime->postEffectInstancePtrField), nullptr) << log.all();
    auto* twin = dynamic_cast<EngineCamera*>(camera)->twin;
    ASSERT_NE(twin, nullptr);
    // Compared by identity: the script must get the same managed twin that the native camera
    // holds, not a second wrapper.
    EXPECT_EQ(callOn(object, "get_camera"), twin);

    for (int frame = 0; frame < 3; ++frame)
        host.renderFrame();
    // One entry for each rendered frame, so three frames give three.
    EXPECT_EQ(notes(), "7m;7m;7m;");

    callOn(object, "Remove");
    EXPECT_EQ(field(object, runtime->postEffectPtrField), nullptr);
    EXPECT_EQ(field(object, runtime->postEffectInstancePtrField), nullptr);
    EXPECT_EQ(field(object, runtime->postEffectListenerPtrField), nullptr);
    EXPECT_FALSE(compositorExists("Seven"));
    // The name being gone is not enough: the viewport's chain must have let go of its instance
    // too.
    EXPECT_EQ(Ogre::CompositorManager::getSingleton().getCompositorChain(viewport)->getCompositorInstances().size(), 0u);
    // Two more frames must add nothing to the three notes, which shows that the listener is gone
    // as well.
    for (int frame = 0; frame < 2; ++frame)
        host.renderFrame();
    EXPECT_EQ(notes(), "7m;7m;7m;");
    // A second removal finds nothing to remove.
    callOn(object, "Remove");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(PostEffectCalls, anExceptionInTheCallbackIsReportedInTheConsoleAndTheFramesGoOn)
{
    engine.runMode = Engine::RuntimeMode;
    flatMaterial();
    MonoObject* object = effect(cameraNode("Eye", true), "ThrowingEffect");
    runtime->callMethodInAllScripts("Start", nullptr, "");
    for (int frame = 0; frame < 2; ++frame)
        host.renderFrame();
    // One report is expected per frame. Two reports for two frames show that the first exception
    // stopped neither the rendering nor the next callback.
    int reports = 0;
    for (const auto& line : log.lines)
        reports += line.first == ScriptRuntime::LogError &&
                   line.second.find("no parameters for pass 0") != std::string::npos;
    EXPECT_EQ(reports, 2) << log.all();
    // An effect whose callback has thrown must still be removable.
    callOn(object, "Remove");
    EXPECT_FALSE(compositorExists("Throwing"));
}

TEST_F(PostEffectCalls, anEffectWhoseScriptGoesAwayIsNoLongerCalledBack)
{
    engine.runMode = Engine::RuntimeMode;
    flatMaterial();
    GameObject* holder = cameraNode("Eye", true);
    ScriptInstance* instance = script(holder, "SevenEffect");
    runtime->callMethodInAllScripts("Start", nullptr, "");
    host.renderFrame();
    // Stops here if the callback never worked, since the silence checked below would then prove
    // nothing.
    ASSERT_EQ(notes(), "7m;");
    // The compositor stays on the viewport; its listener must not reach the released script object.
    holder->scriptInstances.clear();
    // The node's list was emptied first, so it does not keep a pointer to the deleted instance.
    delete instance;
    for (int frame = 0; frame < 2; ++frame)
        host.renderFrame();
    EXPECT_EQ(notes(), "7m;");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}
