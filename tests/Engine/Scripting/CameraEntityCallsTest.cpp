/*
 * Calls the managed API for cameras, entities, materials, assets and random ranges through Mono
 * and compares each answer with the native OGRE objects behind it. The fixture builds two cameras
 * and a cube, and its helpers pack C++ values into Mono arguments and turn returned managed
 * strings into C++ ones, so many checks are plain string comparisons. Results that are no strings
 * come back as boxed values, arrays or object references and are read directly. The engine and the
 * console log come from the base fixture, and several tests end by checking that the log is empty
 * or holds exactly one message.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/OgreExtensions/EngineCamera.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/Scripting/Api/ApiSupport.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreRenderTexture.h>
#include <OgreSubEntity.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <sstream>

namespace
{
// A camera "Eye" at the origin looking down -Z into a 320 × 200 texture, a second camera "Blind" that never had a
// viewport, and "Crate", a one-part cube with the material "CrateMat".
class CameraEntityCalls : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // lines below would run on an engine that may not be there.
        if (HasFatalFailure())
            return;
        // The material has to exist before the cube asks for it by name below.
        Ogre::MaterialManager::getSingleton().create("CrateMat", "Assets");
        eye = camera("Eye");
        blind = camera("Blind");
        // The render target usage is what lets the texture's buffer hand out a render target. Its
        // 320 × 200 pixels are the screen size behind the expected coordinates in the tests.
        frame = Ogre::TextureManager::getSingleton().createManual("Views/Frame", "General", Ogre::TEX_TYPE_2D, 320, 200, 0,
                                                                  Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
        Ogre::RenderTexture* target = frame->getBuffer()->getRenderTarget();
        // The tests need the viewport's size, not a picture, so the target is kept out of the
        // automatic updates.
        target->setAutoUpdated(false);
        // Adding the viewport also links it to the camera. This is the one difference between
        // "Eye" and "Blind" that the conversion tests rely on.
        target->addViewport(eye)->setOverlaysEnabled(false);
        crate = engine.sceneManager->createEntity("Crate", Ogre::SceneManager::PT_CUBE);
        crate->setMaterialName("CrateMat", "Assets");
        node("Crate")->attachObject(crate);
    }
    void TearDown() override
    {
        // The handle is still null when SetUp stopped early. Otherwise the texture is removed by
        // hand, before the base class takes its part down.
        if (frame)
            Ogre::TextureManager::getSingleton().remove(frame);
        ScriptApiTest::TearDown();
    }
    // Expected numbers in the tests depend on these settings: near 1 puts a point at ray distance
    // 10 at z = -11, and near and far together give the depth 0.802. The field of view stays at
    // OGRE's default of 45 degrees. The node gets the camera's name, which is why the carrier of
    // "Eye" is expected to be "Eye".
    Ogre::Camera* camera(const std::string& name)
    {
        Ogre::Camera* made = engine.sceneManager->createCamera(name);
        made->setNearClipDistance(1.0f);
        made->setFarClipDistance(1000.0f);
        made->setAspectRatio(320.0f / 200.0f);
        node(name)->attachObject(made);
        return made;
    }
    MonoString* managed(const std::string& value) { return API::toManagedText(value); }
    // The arguments follow Mono's calling convention: a value type is passed by its address, a
    // managed object as the pointer itself. Whatever an address points to must live until the call
    // returns.
    MonoObject* views(const char* method, std::vector<void*> arguments = {})
    {
        return callStatic("CoreApi.Views", method, std::move(arguments));
    }
    std::string viewsText(const char* method, std::vector<void*> arguments = {})
    {
        return text(views(method, std::move(arguments)));
    }
    // The point is taken by value, so a test can write it as a braced list and the call still has
    // an address to pass.
    std::string worldToScreen(const char* cameraName, API::Vector3 point)
    {
        return viewsText("WorldToScreen", {managed(cameraName), &point});
    }
    std::string screenToWorld(const char* cameraName, API::Vector3 point)
    {
        return viewsText("ScreenToWorld", {managed(cameraName), &point});
    }
    std::string range(float min, float max) { return viewsText("Range", {&min, &max}); }

    Ogre::Camera* eye = nullptr;
    Ogre::Camera* blind = nullptr;
    Ogre::Entity* crate = nullptr;
    Ogre::TexturePtr frame;
};

// Fetches the twin from the native side. Comparing it by address with a script call's result shows
// that scripts get that same object and not a second wrapper.
MonoObject* subEntityTwin(Ogre::Entity* entity, size_t index)
{
    return EngineEntity::getSubEntityTwin(entity->getSubEntity(index));
}
}

TEST_F(CameraEntityCalls, edgeCasesOfTheCameraEntityAndUtilityCalls)
{
    // Written before the table below, whose rows ask for this file and for its folder while the
    // table is being filled.
    project.writeFile("Assets/Models/crate.txt", "crate");
    ASSERT_EQ(crate->getNumSubEntities(), 1u);
    EXPECT_EQ(asInt(views("SubEntityCount", {managed("Crate")})), 1);
    // With one part the valid indexes end at 0, so -1 and 1 are the nearest values outside on
    // either side.
    int minusOne = -1, zero = 0, one = 1;
    EXPECT_EQ(views("SubEntityAt", {managed("Crate"), &minusOne}), nullptr);
    EXPECT_EQ(views("SubEntityAt", {managed("Crate"), &one}), nullptr);
    EXPECT_EQ(views("SubEntityAt", {managed("Crate"), &zero}), subEntityTwin(crate, 0));

    // The calls run while the array is initialised, in row order, and the loop afterwards merely
    // compares. The depth of the first row follows from near 1 and far 1000: (1001 · 10 - 2000) /
    // (999 · 10) = 0.802, on a scale from -1 to 1. In the second row 5 / 6.63 of the half width
    // gives (0.754 / 2 + 0.5) · 320 = 280.711, and the cut to 13 characters leaves the depth out.
    const struct
    {
        const char* what;
        std::string got;
        std::string want;
    } cases[] = {
        // On the axis: the middle of the viewport; y grows up from the bottom edge.
        {"a point on the axis", worldToScreen("Eye", {0, 0, -10}), "(160 100 0.802)"},
        // Half a width of the frustum at distance 10 (fov 45°, aspect 1.6) is 6.63 units.
        {"a point to the right", worldToScreen("Eye", {5, 0, -10}).substr(0, 13), "(280.711 100 "},
        // The ray starts on the near plane, one unit out.
        {"the middle pixel at distance 10", screenToWorld("Eye", {160, 100, 10}), "(0 0 -11)"},
        // Without a viewport both conversions give their input back.
        {"to screen, no viewport", worldToScreen("Blind", {1, 2, 3}), "(1 2 3)"},
        {"to world, no viewport", screenToWorld("Blind", {4, 5, 6}), "(4 5 6)"},
        {"clip distances", viewsText("Clip", {managed("Eye")}), "1 1000"},
        {"equal bounds", range(2, 2), "2"},
        {"an empty asset path", asBool(views("Exists", {managed("")})) ? "true" : "false", "false"},
        {"a path out of the project", asBool(views("Exists", {managed("../Settings")})) ? "true" : "false", "false"},
        {"an absolute path", asBool(views("Exists", {managed("/etc/passwd")})) ? "true" : "false", "false"},
        {"a file", asBool(views("Exists", {managed("Models/crate.txt")})) ? "true" : "false", "true"},
        {"a folder", asBool(views("Exists", {managed("Models")})) ? "true" : "false", "true"},
        {"a missing file", asBool(views("Exists", {managed("Models/none.txt")})) ? "true" : "false", "false"},
        {"the camera's carrier", viewsText("CarrierOf", {managed("Eye")}), "Eye"},
        {"visibility is not tested", asBool(views("Visible", {managed("Eye")})) ? "true" : "false", "false"},
        {"an unknown shader", viewsText("FindShader", {managed("NoSuchShader")}), "null"},
        {"a shader without a name", viewsText("FindShader", {managed("")}), "null"},
        {"the assets folder", viewsText("AssetsPath"), engine.assetsPath},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // In the editor the engine never has a main camera, and setting one changes nothing.
    EXPECT_EQ(views("Main"), nullptr);
    views("SetMain", {managed("Eye")});
    EXPECT_EQ(views("Main"), nullptr);
    EXPECT_EQ(engine.mainCamera, nullptr);
    // Neither the indexes out of range nor the refused paths and unknown shaders may write to the
    // console.
    EXPECT_TRUE(log.all().empty()) << log.all();
}

TEST_F(CameraEntityCalls, aNearClipDistanceOfZeroIsRefusedWithOneConsoleError)
{
    float refused = 0.0f, farther = 500.0f;
    // The two distances are handled apart: near keeps its old 1 while far takes the new 500 from
    // the same call.
    EXPECT_EQ(viewsText("SetClip", {managed("Eye"), &refused, &farther}), "1 500");
    EXPECT_EQ(log.all(), "3: Camera::set_nearClipDistance: Near clip distance must be greater than zero.\n");
    float near = 2.5f, far = 800.0f;
    EXPECT_EQ(viewsText("SetClip", {managed("Eye"), &near, &far}), "2.5 800");
    // Read from the OGRE camera itself, so the text above cannot merely echo a value kept on the
    // managed side.
    EXPECT_FLOAT_EQ(eye->getNearClipDistance(), 2.5f);
}

TEST_F(CameraEntityCalls, matricesAndCornersComeColumnByColumnInOgresOrder)
{
    // Off the origin, so that the view matrix has a translation whose place in the array can be
    // checked.
    eye->getParentSceneNode()->setPosition(3, 4, 5);
    MonoBoolean own = 1;
    // Unboxing gives the address inside the boxed object, so the matrix is read in place as 16
    // floats in a row.
    auto* view = static_cast<float*>(mono_object_unbox(views("View", {managed("Eye"), &own})));
    const Ogre::Matrix4 want(eye->getViewMatrix(true));
    // k % 4 is the row and k / 4 the column: k = 13 is row 1 of column 3. A matrix handed over row
    // by row would fail here because the translation would sit elsewhere.
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(view[k], float(want[k % 4][k / 4])) << k;
    EXPECT_FLOAT_EQ(view[12], -3.0f); // the translation is the last column

    auto* projection = static_cast<float*>(mono_object_unbox(views("Projection", {managed("Eye")})));
    // The projection is compared with the variant that carries the render system's depth range,
    // which can differ from OGRE's own range of -1 to 1.
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(projection[k], float(eye->getProjectionMatrixWithRSDepth()[k % 4][k / 4])) << k;

    auto* corners = reinterpret_cast<MonoArray*>(views("Corners", {managed("Eye")}));
    // Fatal, because the loop reads eight elements.
    ASSERT_EQ(mono_array_length(corners), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        const API::Vector3 got = mono_array_get(corners, API::Vector3, i);
        // Compared exactly and index by index, so both the values and the order of the corners
        // must be OGRE's.
        EXPECT_EQ(Ogre::Vector3(got.x, got.y, got.z), eye->getWorldSpaceCorners()[i]) << i;
    }
}

TEST_F(CameraEntityCalls, everyMaterialReadIsANewWrapperOfTheSubEntitysOwnCopy)
{
    // Both wrappers sit in one array and so are alive together. Different addresses therefore mean
    // two objects, not one address used twice.
    auto* pair = reinterpret_cast<MonoArray*>(views("MaterialTwice", {managed("Crate")}));
    MonoObject* first = mono_array_get(pair, MonoObject*, 0);
    MonoObject* second = mono_array_get(pair, MonoObject*, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Two wrappers, one native material: a change made through either is seen through the other.
    EXPECT_EQ(API::assetOf(first), API::assetOf(second));

    // The first read gave the sub-entity its own copy; the shared material is the one it was made from.
    Ogre::SubEntity* sub = crate->getSubEntity(0);
    EXPECT_EQ(API::assetOf(first), sub->getMaterial().get());
    // The copy has a name of its own, which is how the checks below tell it from the shared
    // material.
    EXPECT_NE(sub->getMaterial()->getName(), "CrateMat");
    EXPECT_TRUE(sub->getMaterial()->isLoaded());
    MonoObject* shared = views("SharedMaterial", {managed("Crate")});
    EXPECT_EQ(API::assetOf(shared), Ogre::MaterialManager::getSingleton().getByName("CrateMat", "Assets").get());

    // Setting swaps them; the sub-entity holds the manager's handle, so the material outlives the wrappers.
    views("SetMaterials", {managed("Crate"), shared, first});
    EXPECT_EQ(sub->getMaterial()->getName(), "CrateMat");
    // The copy is now the recorded original, and CrateMat is the one drawn.
    EXPECT_EQ(SubEntityData::getOriginalMaterial(sub).get(), API::assetOf(first));
    // A null material changes nothing.
    views("SetMaterials", {managed("Crate"), nullptr, nullptr});
    EXPECT_EQ(sub->getMaterial()->getName(), "CrateMat");
    EXPECT_TRUE(log.all().empty()) << log.all();
}

TEST_F(CameraEntityCalls, aHundredThousandDrawsStayInTheirBoundsAndCentreOnTheMiddle)
{
    // Rising bounds, bounds given the wrong way round, and a span wholly below zero. No span has
    // its middle at 0, where a tolerance relative to the middle would shrink to nothing.
    const struct
    {
        float min, max;
    } spans[] = {{10.0f, 20.0f}, {5.0f, 1.0f}, {-30.0f, -10.0f}};
    for (const auto& span : spans)
    {
        float min = span.min, max = span.max;
        int count = 100000;
        // The call returns the lowest draw, the highest and the mean as one text. If it could not
        // be read, the zeros set below would fail the bounds.
        std::istringstream figures(viewsText("Draws", {&min, &max, &count}));
        double low = 0, high = 0, mean = 0;
        figures >> low >> high >> mean;
        const double lower = std::min(min, max), upper = std::max(min, max), middle = (min + max) / 2.0;
        EXPECT_GE(low, lower) << min << " to " << max;
        EXPECT_LE(high, upper) << min << " to " << max;
        // One percent of the middle is wide for this many draws: for 10 to 20 it allows 0.15,
        // while the mean of 100000 even draws strays by about 0.009.
        EXPECT_NEAR(mean, middle, std::fabs(middle) * 0.01) << min << " to " << max;
        // Not bunched: the draws reach both ends of the span.
        EXPECT_LT(low, lower + (upper - lower) * 0.001);
        EXPECT_GT(high, upper - (upper - lower) * 0.001);
    }
}

TEST_F(CameraEntityCalls, aScriptConstructorInTheEditorDoesNothingHarmful)
{
    // Attaching the script creates its object, which runs the constructor under test. The results
    // are read afterwards from the class's static log.
    script(node("Holder"), "ViewsInConstructor");
    EXPECT_EQ(text(callStatic("CoreApi.ViewsInConstructor", "Log")),
              "main null;main after set null;near 1;screen 1;exists False;material set;");
    EXPECT_EQ(engine.mainCamera, nullptr);
    // The camera still has the near distance from the fixture, so the refused zero did not reach
    // it.
    EXPECT_FLOAT_EQ(blind->getNearClipDistance(), 1.0f);
    EXPECT_EQ(log.all(), "3: Camera::set_nearClipDistance: Near clip distance must be greater than zero.\n");
}

TEST_F(CameraEntityCalls, quitOnlyRaisesTheEnginesFlag)
{
    // Cleared first, so that a raised flag can come only from the call.
    engine.quitRequested = false;
    views("Quit");
    EXPECT_TRUE(engine.quitRequested);
    // A second request must leave the flag up and not toggle it.
    views("Quit");
    EXPECT_TRUE(engine.quitRequested);
    engine.quitRequested = false;
}

TEST_F(CameraEntityCalls, screenPointsOffTheMiddleLinesHaveYUpwardToTheScreenAndDownwardFromIt)
{
    // The eye's vertical field is 45 degrees: at distance 10 the view is 2 tan(22.5°) 10 high and 1.6 times as wide.
    const float halfHeight = 10.0f * std::tan(Ogre::Degree(22.5f).valueRadians());
    // One point in each quarter of the view, all inside its edges, so a flipped sign on either
    // axis shows up.
    const struct
    {
        Ogre::Vector3 world;
    } points[] = {{{2, 1, -10}}, {{-3, -2, -10}}, {{1, -3, -10}}, {{-4, 2.5f, -10}}};
    for (const auto& p : points)
    {
        API::Vector3 world = API::fromOgre(p.world);
        // The vector is copied out of its box at once and no longer depends on the managed object.
        const auto screen = *static_cast<API::Vector3*>(
            mono_object_unbox(callStatic("CoreApi.Boundary", "ToScreen", {managed("Eye"), &world})));
        // For the point (2, 1, -10) this gives (2 / 6.627 / 2 + 0.5) · 320 = 208.28, and the next
        // line (1 / 4.142 / 2 + 0.5) · 200 = 124.14.
        const float wantX = (p.world.x / (halfHeight * 1.6f) * 0.5f + 0.5f) * 320.0f;
        const float wantY = (p.world.y / halfHeight * 0.5f + 0.5f) * 200.0f;
        EXPECT_NEAR(screen.x, wantX, 0.01f) << p.world;
        EXPECT_NEAR(screen.y, wantY, 0.01f) << p.world << ": y grows from the bottom edge";

        // Back from the screen, whose y grows from the top: the point at its distance along the ray.
        API::Vector3 back{screen.x, 200.0f - screen.y, 0.0f};
        // OGRE takes the position as fractions of the viewport from its top left corner: a height
        // of 124.14 from the bottom is 75.86 from the top, or 0.379.
        const Ogre::Ray ray = eye->getCameraToViewportRay(back.x / 320.0f, back.y / 200.0f);
        // Measured from the ray's origin on the near plane and not from the camera, since ToWorld
        // counts its distance from there.
        back.z = (p.world - ray.getOrigin()).length();
        const auto again = *static_cast<API::Vector3*>(
            mono_object_unbox(callStatic("CoreApi.Boundary", "ToWorld", {managed("Eye"), &back})));
        EXPECT_TRUE(API::toOgre(again).positionEquals(p.world, 0.01f)) << p.world << " came back as " << API::toOgre(again);
    }
}
