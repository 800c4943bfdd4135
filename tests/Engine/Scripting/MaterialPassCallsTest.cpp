/*
 * Drives the C# calls on materials and passes from a script assembly and compares what they report
 * with the native Ogre objects, in both directions. SetUp builds one material with its programs;
 * looks() then calls a static method of CoreApi.Looks, and API::assetOf and API::passOf lead from
 * a managed wrapper back to the native object. One test goes further, rendering a board and
 * reading a pixel. The log is part of the result: it must stay empty when input is ignored and
 * holds warnings only where a shader of the wrong stage is refused.
 */
#include "ScriptApiTestSupport.h"

#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Scripting/ScriptGlobals.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>
#include <mono/metadata/object.h>

namespace
{
// "Looks/Plain": a material of one pass with a vertex and a fragment program; the fragment program paints the
// shared parameter "tint". "Looks/BlueFP" paints blue.
class MaterialPassCalls : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here; going on would use an engine that may not be there.
        if (HasFatalFailure())
            return;
        auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
        auto vertex = programs.createProgram("Looks/VP", "Assets", "glsl", Ogre::GPT_VERTEX_PROGRAM);
        vertex->setSource("#version 120\nuniform mat4 worldViewProj;\n"
                          "void main() { gl_Position = worldViewProj * gl_Vertex; }\n");
        auto tinted = programs.createProgram("Looks/TintFP", "Assets", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
        tinted->setSource("#version 120\nuniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n");
        auto blue = programs.createProgram("Looks/BlueFP", "Assets", "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
        blue->setSource("#version 120\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n");
        for (auto* program : {vertex.get(), tinted.get(), blue.get()})
            program->load();
        plain = Ogre::MaterialManager::getSingleton().create("Looks/Plain", "Assets");
        Ogre::Pass* pass = plain->getTechnique(0)->getPass(0);
        pass->setLightingEnabled(false);
        pass->setVertexProgram("Looks/VP");
        pass->setFragmentProgram("Looks/TintFP");
        // The parameters belong to the program now set, so this must follow setVertexProgram. Ogre
        // then fills in the matrix for each object it draws.
        pass->getVertexProgramParameters()->setNamedAutoConstant("worldViewProj",
                                                                 Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        // The type tells which member of the record counts; here it is vec4Value, opaque red,
        // which the rendering test expects as its first colour.
        ProgramSharedParameter red;
        red.name = "tint";
        red.type = ProgramSharedParameterType::Vec4;
        red.vec4Value = Ogre::Vector4(1, 0, 0, 1);
        MaterialExtensions::setProgramSharedParameter(plain.get(), red);
        plain->load();
    }
    // Arguments follow Mono's calling convention: objects and strings are passed as the pointer
    // itself, numbers and structures as the address of a variable. This is why the tests keep
    // plain ints such as zero and nine just to point at them.
    MonoObject* looks(const char* method, std::vector<void*> arguments = {})
    {
        return callStatic("CoreApi.Looks", method, std::move(arguments));
    }
    MonoObject* material() { return looks("Find", {API::toManagedText("Looks/Plain")}); }
    MonoObject* pass(MonoObject* owner, int index) { return looks("GetPass", {owner, &index}); }
    int blending(MonoObject* pass) { return asInt(looks("Blending", {pass})); }

    Ogre::MaterialPtr plain;
};
}

TEST_F(MaterialPassCalls, edgeCasesOfTheMaterialAndPassCalls)
{
    MonoObject* m = material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(API::assetOf(m), plain.get());
    EXPECT_EQ(text(looks("Name", {m})), "Looks/Plain");
    EXPECT_EQ(looks("Find", {API::toManagedText("Looks/Missing")}), nullptr);

    // A new pass replaces (one, zero); transparent alpha after setting 0; additive by source alpha is not "add".
    MonoObject* added = looks("AddPass", {m});
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(asInt(looks("PassCount", {m})), 2);
    EXPECT_EQ(blending(added), 4);
    int zero = 0, nine = 9, minusOne = -1;
    looks("SetBlending", {added, &zero});
    EXPECT_EQ(blending(added), 0);
    // Additive blending proper is (one, one). This pair matches no named mode and the getter gives
    // 0 for it, so a 0 does not prove that the pass has transparent alpha factors.
    API::passOf(added)->setSceneBlending(Ogre::SBF_SOURCE_ALPHA, Ogre::SBF_ONE);
    EXPECT_EQ(blending(added), 0);
    // The numbers a script reads for Ogre's named blend types; 0, transparent alpha, was covered
    // above. Replace comes last, which leaves the pass at 4 for the check of the unknown mode.
    const struct
    {
        Ogre::SceneBlendType type;
        int reads;
    } blends[] = {{Ogre::SBT_TRANSPARENT_COLOUR, 1}, {Ogre::SBT_ADD, 2}, {Ogre::SBT_MODULATE, 3}, {Ogre::SBT_REPLACE, 4}};
    for (const auto& blend : blends)
    {
        API::passOf(added)->setSceneBlending(blend.type);
        EXPECT_EQ(blending(added), blend.reads) << blend.type;
    }
    looks("SetBlending", {added, &nine});
    EXPECT_EQ(blending(added), 4) << "an unknown blending mode is ignored";

    // Iteration: once per point light, then once; unknown values ignored.
    int once = 0, perLight = 1;
    looks("SetIteration", {added, &perLight});
    EXPECT_EQ(asInt(looks("Iteration", {added})), 1);
    EXPECT_TRUE(API::passOf(added)->getRunOnlyForOneLightType());
    EXPECT_EQ(API::passOf(added)->getOnlyLightType(), Ogre::Light::LT_POINT);
    looks("SetIteration", {added, &nine});
    EXPECT_EQ(asInt(looks("Iteration", {added})), 1);
    looks("SetIteration", {added, &once});
    EXPECT_EQ(asInt(looks("Iteration", {added})), 0);

    // Passes out of range.
    int two = 2, one = 1;
    // With two passes the valid indices are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side.
    EXPECT_EQ(pass(m, -1), nullptr);
    EXPECT_EQ(pass(m, 2), nullptr);
    looks("RemovePass", {m, &two});
    looks("RemovePass", {m, &minusOne});
    EXPECT_EQ(asInt(looks("PassCount", {m})), 2);
    // This removes the pass that added wraps; that wrapper must not be used from here on.
    looks("RemovePass", {m, &one});
    EXPECT_EQ(asInt(looks("PassCount", {m})), 1);

    // Rendering type: only a first technique named "Forward" is forward.
    EXPECT_EQ(asInt(looks("RenderingType", {m})), 1);
    looks("SetRenderingType", {m, &zero});
    EXPECT_EQ(asInt(looks("RenderingType", {m})), 0);
    EXPECT_EQ(plain->getTechnique(0)->getSchemeName(), "Default");
    looks("SetRenderingType", {m, &one});
    EXPECT_EQ(asInt(looks("RenderingType", {m})), 1);
    EXPECT_EQ(plain->getTechnique(0)->getName(), "Deferred");
    EXPECT_EQ(plain->getTechnique(0)->getSchemeName(), "Deferred");
    looks("SetRenderingType", {m, &zero});

    // Shaders: two reads are two wrappers of one program; null removes the stage.
    MonoObject* first = pass(m, 0);
    MonoObject* vertex = looks("VertexShader", {first});
    ASSERT_NE(vertex, nullptr);
    // The managed objects differ although the program is the same, so native code has to compare
    // what assetOf gives, not the wrappers.
    EXPECT_NE(vertex, looks("VertexShader", {first}));
    EXPECT_EQ(API::assetOf(vertex), API::assetOf(looks("VertexShader", {first})));
    EXPECT_EQ(text(callStatic("CoreApi.Views", "FindShader", {API::toManagedText("Looks/VP")})), "Looks/VP 0");
    EXPECT_EQ(text(callStatic("CoreApi.Views", "FindShader", {API::toManagedText("Looks/TintFP")})), "Looks/TintFP 1");
    // Setting a program keeps the pass's parameters: the auto constant bound before is still there.
    looks("SetVertexShader", {first, vertex});
    EXPECT_NE(plain->getTechnique(0)->getPass(0)->getVertexProgramParameters()->findAutoConstantEntry("worldViewProj"),
              nullptr);
    looks("SetVertexShader", {first, nullptr});
    EXPECT_FALSE(plain->getTechnique(0)->getPass(0)->hasVertexProgram());
    EXPECT_EQ(looks("VertexShader", {first}), nullptr);
    // The wrapper was read before the stage was removed and still leads to its program, so it can
    // be used to put it back.
    looks("SetVertexShader", {first, vertex});
    EXPECT_EQ(plain->getTechnique(0)->getPass(0)->getVertexProgramName(), "Looks/VP");
    // A Shader that wraps no program changes nothing.
    looks("SetVertexShader", {first, mono_object_new(scriptDomain, runtime->shaderClass)});
    EXPECT_EQ(plain->getTechnique(0)->getPass(0)->getVertexProgramName(), "Looks/VP");
    looks("SetFragmentShader", {first, looks("FindShader", {API::toManagedText("Looks/BlueFP")})});
    EXPECT_EQ(plain->getTechnique(0)->getPass(0)->getFragmentProgramName(), "Looks/BlueFP");
    EXPECT_EQ(text(callStatic("CoreApi.Views", "FindShader", {API::toManagedText("Looks/Missing")})), "null");
    // Nothing above was logged, although several values were ignored: unknown modes and indices
    // out of range are dropped silently.
    EXPECT_TRUE(log.all().empty()) << log.all();
}

TEST_F(MaterialPassCalls, sharedParametersReadBackInTheirTypesAndUnknownNamesReadZero)
{
    MonoObject* m = material();
    float half = 0.5f;
    // No program has a uniform of this name, yet the setter makes a record for it on the material.
    looks("SetFloat", {m, API::toManagedText("undeclared"), &half});
    ASSERT_TRUE(MaterialExtensions::hasProgramSharedParameter(plain.get(), "undeclared"));
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "undeclared").type,
              ProgramSharedParameterType::Float);
    EXPECT_FLOAT_EQ(asFloat(looks("GetFloat", {m, API::toManagedText("undeclared")})), 0.5f);

    // Nine elements column by column: the native matrix's first row is 0, 3, 6.
    float nine[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Element k goes to row k % 3 and column k / 3: element 3 lands in row 0, column 1. Ogre
    // indexes a matrix as [row][column], so taking the array row by row would give 0, 1, 2 here.
    looks("SetMatrix3", {m, API::toManagedText("basis"), nine});
    const Ogre::Matrix3 basis = MaterialExtensions::getProgramSharedParameter(plain.get(), "basis").mat3Value;
    EXPECT_EQ(Ogre::Vector3(basis[0][0], basis[0][1], basis[0][2]), Ogre::Vector3(0, 3, 6));
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "basis").type, ProgramSharedParameterType::Mat3);
    auto* back = static_cast<float*>(mono_object_unbox(looks("GetMatrix3", {m, API::toManagedText("basis")})));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(back[k], float(k)) << k;

    float sixteen[16];
    for (int k = 0; k < 16; ++k)
        sixteen[k] = float(k);
    looks("SetMatrix4", {m, API::toManagedText("frame"), sixteen});
    // The same column order with four rows: element 4 opens the second column, so it is found at
    // row 0, column 1.
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "frame").mat4Value[0][1], 4.0f);
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "frame").type, ProgramSharedParameterType::Mat4);
    auto* back16 = static_cast<float*>(mono_object_unbox(looks("GetMatrix4", {m, API::toManagedText("frame")})));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(back16[k], float(k)) << k;

    // A setter resets every other member: the int of a float record is 0, its matrices the identity.
    int seven = 7;
    looks("SetInt", {m, API::toManagedText("basis"), &seven});
    EXPECT_EQ(asInt(looks("GetInt", {m, API::toManagedText("basis")})), 7);
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "basis").mat3Value, Ogre::Matrix3::IDENTITY);

    API::Vector2 v2{1, 2};
    API::Vector3 v3{3, 4, 5};
    float v4[4] = {6, 7, 8, 9};
    looks("SetVector2", {m, API::toManagedText("v2"), &v2});
    looks("SetVector3", {m, API::toManagedText("v3"), &v3});
    looks("SetVector4", {m, API::toManagedText("v4"), v4});
    const auto* got2 = static_cast<API::Vector2*>(mono_object_unbox(looks("GetVector2", {m, API::toManagedText("v2")})));
    const auto* got3 = static_cast<API::Vector3*>(mono_object_unbox(looks("GetVector3", {m, API::toManagedText("v3")})));
    const auto* got4 = static_cast<float*>(mono_object_unbox(looks("GetVector4", {m, API::toManagedText("v4")})));
    EXPECT_EQ(Ogre::Vector2(got2->x, got2->y), Ogre::Vector2(1, 2));
    EXPECT_EQ(API::toOgre(*got3), Ogre::Vector3(3, 4, 5));
    EXPECT_EQ(Ogre::Vector4(got4[0], got4[1], got4[2], got4[3]), Ogre::Vector4(6, 7, 8, 9));

    // Auto constants: a listed type is stored as its dictionary position, an unlisted one as 0.
    int worldMatrix = int(Ogre::GpuProgramParameters::ACT_WORLD_MATRIX), unlisted = 100000, negative = -3;
    looks("SetAuto", {m, API::toManagedText("auto"), &worldMatrix});
    // The getter turns the stored position back into Ogre's enum number, so the script gets what
    // it passed.
    EXPECT_EQ(asInt(looks("GetAuto", {m, API::toManagedText("auto")})), worldMatrix);
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "auto").type, ProgramSharedParameterType::Auto);
    looks("SetAuto", {m, API::toManagedText("auto"), &unlisted});
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "auto").intValue, 0);
    looks("SetAuto", {m, API::toManagedText("auto"), &negative});
    EXPECT_EQ(asInt(looks("GetAuto", {m, API::toManagedText("auto")})), 0);

    // Names the material does not hold read zero in every type, matrices included.
    MonoString* unknown = API::toManagedText("unknown");
    EXPECT_EQ(asInt(looks("GetInt", {m, unknown})), 0);
    EXPECT_EQ(asFloat(looks("GetFloat", {m, unknown})), 0.0f);
    EXPECT_EQ(asInt(looks("GetAuto", {m, unknown})), 0);
    // A fresh record holds identity matrices, so the zeros show that the getter answers for a
    // missing name itself instead of reading a default record.
    const auto* zero3 = static_cast<float*>(mono_object_unbox(looks("GetMatrix3", {m, unknown})));
    const auto* zero16 = static_cast<float*>(mono_object_unbox(looks("GetMatrix4", {m, unknown})));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(zero3[k], 0.0f) << k;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(zero16[k], 0.0f) << k;
    EXPECT_FALSE(MaterialExtensions::hasProgramSharedParameter(plain.get(), "unknown"));
    EXPECT_TRUE(log.all().empty()) << log.all();
}

TEST_F(MaterialPassCalls, aMaterialWithoutATechniqueHasNoPasses)
{
    plain->removeAllTechniques();
    MonoObject* m = material();
    int zero = 0;
    EXPECT_EQ(asInt(looks("PassCount", {m})), 0);
    EXPECT_EQ(pass(m, 0), nullptr);
    EXPECT_EQ(looks("AddPass", {m}), nullptr);
    looks("RemovePass", {m, &zero});
    // Without a technique this reads 0, although a technique of another name than "Forward" reads
    // 1.
    EXPECT_EQ(asInt(looks("RenderingType", {m})), 0);
    looks("SetRenderingType", {m, &zero});
    EXPECT_TRUE(log.all().empty()) << log.all();
}

TEST_F(MaterialPassCalls, aScriptConstructorInTheEditorChangesOnlyTheMaterialItNames)
{
    script(node("Holder"), "LooksInConstructor");
    EXPECT_EQ(text(callStatic("CoreApi.LooksInConstructor", "Log")), "2 1 2 0 True True");
    // The native material keeps its single pass, so whatever passes the constructor may add, none
    // of them reach it.
    EXPECT_EQ(plain->getTechnique(0)->getNumPasses(), 1u);
    EXPECT_TRUE(log.all().empty()) << log.all();
}

// In the game's run mode a script repaints a board that fills the camera's view: red from the material's own
// shared parameter, green after the script sets it, blue after it gives the pass another fragment shader.
TEST_F(MaterialPassCalls, aRunningScriptRepaintsWhatTheCameraSees)
{
    // Set before the script is attached, so that the script is constructed in game mode already.
    engine.runMode = Engine::RuntimeMode;
    Ogre::MeshManager::getSingleton().createPlane("Looks/Board", "Assets", Ogre::Plane(Ogre::Vector3::UNIT_Z, 0), 50,
                                                  50);
    Ogre::Entity* board = engine.sceneManager->createEntity("Board", "Looks/Board", "Assets");
    board->setMaterial(plain);
    node("Board")->attachObject(board);
    Ogre::Camera* eye = engine.sceneManager->createCamera("Eye");
    eye->setNearClipDistance(1.0f);
    GameObject* eyeNode = node("Eye");
    eyeNode->attachObject(eye);
    // The board faces +Z at the origin and the camera looks down -Z from 20 units away. Ogre's
    // default view of 45 degrees is about 16.6 units high there (2 * 20 * tan 22.5), far less than
    // the board's 50, so the middle pixel shows the board.
    eyeNode->setPosition(0, 0, 20);
    Ogre::TexturePtr frame = Ogre::TextureManager::getSingleton().createManual(
        "Looks/Frame", "General", Ogre::TEX_TYPE_2D, 64, 64, 0, Ogre::PF_BYTE_RGBA, Ogre::TU_RENDERTARGET);
    Ogre::RenderTexture* target = frame->getBuffer()->getRenderTarget();
    // The target renders only when centre() asks, so a read shows the state after the latest
    // change.
    target->setAutoUpdated(false);
    target->addViewport(eye)->setOverlaysEnabled(false);
    script(node("Painter"), "RepaintScript");

    auto centre = [&] {
        target->update();
        unsigned char rgba[64 * 64 * 4] = {};
        Ogre::PixelBox box(64, 64, 1, Ogre::PF_BYTE_RGBA, rgba);
        target->copyContentsToMemory(box, box);
        // Row 32, column 32: (32 * 64 + 32) * 4 = 8320 bytes in, with four bytes per pixel in the
        // order R, G, B, A. The integer division by 255 gives 1 only for a full 255, so 254 would
        // already read as 0.
        const unsigned char* p = &rgba[(32 * 64 + 32) * 4];
        return std::to_string(p[0] / 255) + " " + std::to_string(p[1] / 255) + " " + std::to_string(p[2] / 255);
    };
    EXPECT_EQ(centre(), "1 0 0");
    runtime->callMethodInAllScripts("Update", nullptr, "");
    EXPECT_EQ(centre(), "0 1 0");
    runtime->callMethodInAllScripts("Update", nullptr, "");
    EXPECT_EQ(centre(), "0 0 1");
    // The changes went to the board's own copy; the shared material is as it was.
    EXPECT_EQ(plain->getTechnique(0)->getPass(0)->getFragmentProgramName(), "Looks/TintFP");
    EXPECT_EQ(MaterialExtensions::getProgramSharedParameter(plain.get(), "tint").vec4Value, Ogre::Vector4(1, 0, 0, 1));
    EXPECT_TRUE(log.all().empty()) << log.all();
    Ogre::TextureManager::getSingleton().remove(frame);
}

TEST_F(MaterialPassCalls, aShaderOfTheOtherStageIsRefusedAndThePassKeepsItsPrograms)
{
    MonoObject* first = pass(material(), 0);
    MonoObject* vertex = looks("FindShader", {API::toManagedText("Looks/VP")});
    MonoObject* fragment = looks("FindShader", {API::toManagedText("Looks/TintFP")});
    // Each setter gets the other stage's program while the pass holds both proper ones from SetUp,
    // so a wrong assignment as well as a lost stage would show in the names below.
    looks("SetVertexShader", {first, fragment});
    looks("SetFragmentShader", {first, vertex});
    Ogre::Pass* native = plain->getTechnique(0)->getPass(0);
    EXPECT_EQ(native->getVertexProgramName(), "Looks/VP");
    EXPECT_EQ(native->getFragmentProgramName(), "Looks/TintFP");
    // The whole log is compared, so one warning per refused call and their order both count.
    EXPECT_EQ(log.all(), "3: Pass::set_vertexShader: 'Looks/TintFP' is a fragment program; nothing is changed\n"
                         "3: Pass::set_fragmentShader: 'Looks/VP' is a vertex program; nothing is changed\n");
}
