// The six GLSL texts of the deferred renderer on this machine's GL: they compile in OGRE under every light
// permutation, link in the pairs the renderer draws them in, and compute what the lighting means.
#include "Engine/DeferredShading/DeferredShadingPrograms.h"
#include "Engine/Services/Engine.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <Ogre.h>
#include <OgreHardwarePixelBuffer.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
// Mesa's shader cache answers a program it linked before without the link log, which hides its warnings.
const bool shaderCacheDisabled = setenv("MESA_SHADER_CACHE_DISABLE", "true", 1) == 0;

// One set of switches that the light fragment text is compiled with. The struct is a plain
// aggregate, so allPermutations fills it with a braced list in this field order; a reordered field
// would silently take another one's value wherever the types still fit.
struct Permutation
{
    // Only for failure messages; definesOf does not read it.
    const char* label;
    int lightType; // 1 point, 2 spot, 3 directional
    bool attenuated;
    bool shadowed;
    bool blending;
};

// The defines that the light material generator hands the light text, in its order and with its fixed tail.
std::string definesOf(const Permutation& permutation)
{
    // A switch that is off is left out rather than written as "=0", so that a test for mere
    // definition sees it as off too. An attenuated spot light without shadow or blending gives
    // "LIGHT_TYPE=2,IS_SPECULAR=1,IS_ATTENUATED=1" and then the tail.
    std::string defines = "LIGHT_TYPE=" + std::to_string(permutation.lightType) + ",IS_SPECULAR=1";
    if (permutation.attenuated)
        defines += ",IS_ATTENUATED=1";
    if (permutation.shadowed)
        defines += ",IS_SHADOW_CASTER=1";
    if (permutation.blending)
        defines += ",CASCADE_BLENDING=1";
    // The tail's entries carry no "=value". GlLinker::compile gives such a name the value 1.
    return defines +
           ",MANUAL_SRGB,SRGB_FAST_APPROXIMATION,HAS_METALROUGHNESSMAP,HAS_OCCLUSIONMAP,HAS_EMISSIVEMAP,USE_IBL";
}

// Builds the full product of 3 kinds and three on/off switches, 24 permutations. Blending is
// switched for point and spot lights and for unshadowed ones as well, so the text has to cope with
// combinations in which that switch has nothing to act on.
std::vector<Permutation> allPermutations()
{
    std::vector<Permutation> permutations;
    // The empty first entry lets the 1-based light type serve as the index directly.
    const char* kinds[] = {"", "point", "spot", "directional"};
    for (int type = 1; type <= 3; ++type)
        for (int attenuated = 0; attenuated < 2; ++attenuated)
            for (int shadowed = 0; shadowed < 2; ++shadowed)
                for (int blending = 0; blending < 2; ++blending)
                    permutations.push_back({kinds[type], type, attenuated == 1, shadowed == 1, blending == 1});
    return permutations;
}

std::string describe(const Permutation& permutation)
{
    return std::string(permutation.label) + " light, defines " + definesOf(permutation);
}

// Creates a program from source text in memory and compiles it through OGRE. The name must be new
// to the program manager, which throws on a duplicate; callers that load in a loop therefore
// append a counter. A compile error does not show in the return value, so callers ask
// hasCompileError() themselves.
Ogre::HighLevelGpuProgramPtr loadProgram(const std::string& name, Ogre::GpuProgramType type, const char* source,
                                         const std::string& defines = "")
{
    Ogre::HighLevelGpuProgramPtr program =
        Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(name, "Assets", "glsl", type);
    program->setParameter("profiles", "glsl120");
    program->setSource(source);
    // The defines have to be in place before load(), which is the step that compiles the text; set
    // later, they would not reach this compile.
    if (!defines.empty())
        program->setParameter("preprocessor_defines", defines);
    program->load();
    return program;
}

// Looks a uniform up by name and gives null when the program does not declare it. The lookup does
// not throw by default, which lets the tests check for absence as well as presence.
const Ogre::GpuConstantDefinition* declared(const Ogre::HighLevelGpuProgramPtr& program, const std::string& name)
{
    return program->getDefaultParameters()->_findNamedConstantDefinition(name);
}

// Records every line of OGRE's log.
struct LogRecorder : Ogre::LogListener
{
    LogRecorder() { Ogre::LogManager::getSingleton().getDefaultLog()->addListener(this); }
    ~LogRecorder() override { Ogre::LogManager::getSingleton().getDefaultLog()->removeListener(this); }
    void messageLogged(const Ogre::String& message, Ogre::LogMessageLevel level, bool, const Ogre::String&,
                       bool&) override
    {
        if (level >= Ogre::LML_CRITICAL)
            errors.push_back(message);
    }
    std::vector<std::string> errors;
};

class DeferredShadingProgramsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use OGRE's
    // singletons and the GL context without checking for them.
    void SetUp() override { ASSERT_TRUE(host.start()) << host.error; }

    // Declared before the host on purpose: the host is constructed from this folder's path, and
    // members are destroyed in reverse order, so the folder outlives the host that was given it.
    TempFolder project{"deferred-programs"};
    EngineTestHost host{project.path()};
};

// ---- Compiling and linking ---------------------------------------------------------------------------------

TEST(DeferredShadingProgramTexts, everyTextStartsWithItsVersionLine)
{
    // This test uses no fixture because it only compares strings, so it runs without a GL context.
    struct Case
    {
        const char* name;
        const char* source;
        const char* version;
    };
    // The newline is part of each expected version, so a profile word after the number would fail
    // the comparison.
    const Case cases[] = {
        {"ambient vertex", DeferredAmbientVertexSource, "#version 150\n"},
        {"ambient fragment", DeferredAmbientFragmentSource, "#version 150\n"},
        {"light vertex", DeferredLightVertexSource, "#version 150\n"},
        {"light fragment", DeferredLightFragmentSource, "#version 150\n"},
        {"caster vertex", ShadowCasterVertexSource, "#version 120\n"},
        {"caster fragment", ShadowCasterFragmentSource, "#version 120\n"},
    };
    // Comparing from position 0 also rejects a blank line or comment ahead of the version.
    // GlLinker::compile relies on this layout, since it inserts the defines after the first
    // newline.
    for (const Case& text : cases)
        EXPECT_EQ(std::string(text.source).substr(0, std::string(text.version).size()), text.version) << text.name;
    // The light kinds that the generator's LIGHT_TYPE refers to, right after the version line.
    EXPECT_EQ(std::string(DeferredLightFragmentSource).substr(0, 80),
              std::string("#version 150\n#define LIGHT_POINT 1\n#define LIGHT_SPOT 2\n#define LIGHT_DIRECTIONAL 3\n")
                  .substr(0, 80));
}

TEST_F(DeferredShadingProgramsTest, theLightTextCompilesForEveryPermutationAndDeclaresWhatItsBindersSet)
{
    // Gives each of the 24 programs its own name, from Test/Light0 to Test/Light23.
    int index = 0;
    for (const Permutation& permutation : allPermutations())
    {
        SCOPED_TRACE(describe(permutation));
        Ogre::HighLevelGpuProgramPtr program =
            loadProgram("Test/Light" + std::to_string(index++), Ogre::GPT_FRAGMENT_PROGRAM, DeferredLightFragmentSource,
                        definesOf(permutation));
        // Fatal, because the uniform checks below say nothing useful about a text that did not
        // compile. It ends the whole test at the first broken permutation, which the trace above
        // names.
        ASSERT_FALSE(program->hasCompileError());

        // Samplers of the light materials' units 0 to 7, and the uniforms the light pass sets by name.
        for (const char* name : {"Tex0",
                                 "Tex1",
                                 "u_MetallicRoughnessSampler",
                                 "u_OcclusionSampler",
                                 "u_DiffuseEnvSampler",
                                 "u_EmissiveSampler",
                                 "u_ViewPos",
                                 "u_LightMap",
                                 "lightMode",
                                 "shadowBias",
                                 "shadowAASamples",
                                 "shadowCascadesCount",
                                 "u_BaseColorFactor",
                                 "u_MetallicRoughnessValues",
                                 "lightDiffuseColor",
                                 "lightSpecularColor",
                                 "lightFalloff",
                                 "lightPos",
                                 "lightPosWorld",
                                 "lightPower",
                                 "farClipDistance",
                                 "nearClipDistance"})
            EXPECT_NE(declared(program, name), nullptr) << name;
        // From here on both sides of each comparison are booleans, so a uniform fails the test
        // when it is missing and also when it is declared for a kind that should not have it. A
        // spot light must have lightDir, spotParams, farCorner and flip; a directional light has
        // lightDir but none of the other three.
        const bool directional = permutation.lightType == 3;
        EXPECT_EQ(declared(program, "lightDir") != nullptr, permutation.lightType != 1);
        EXPECT_EQ(declared(program, "spotParams") != nullptr, permutation.lightType == 2);
        EXPECT_EQ(declared(program, "farCorner") != nullptr, !directional);
        EXPECT_EQ(declared(program, "flip") != nullptr, !directional);

        // These belong to shadowed lights of all three kinds. The next group holds the extra maps
        // and matrices of the directional cascades alone.
        for (const char* name : {"invView", "shadowViewProjMat", "shadowCamPos", "shadowFarClip"})
            EXPECT_EQ(declared(program, name) != nullptr, permutation.shadowed) << name;
        for (const char* name : {"ShadowTex0", "ShadowTex1", "ShadowTex2", "ShadowTex3", "texMatrixScaleBias1",
                                 "texMatrixScaleBias2", "texMatrixScaleBias3"})
            EXPECT_EQ(declared(program, name) != nullptr, permutation.shadowed && directional) << name;
        // A shadowed point or spot light has this single map, while a shadowed directional light
        // has ShadowTex0 to ShadowTex3 in its place.
        const Ogre::GpuConstantDefinition* shadowTex = declared(program, "ShadowTex");
        ASSERT_EQ(shadowTex != nullptr, permutation.shadowed && !directional);
        // The sampler type has to match the texture bound to it: a point light shines in all
        // directions and needs a cube map, a spot light gets by with a flat one.
        if (shadowTex)
        {
            EXPECT_EQ(shadowTex->constType, permutation.lightType == 1 ? Ogre::GCT_SAMPLERCUBE : Ogre::GCT_SAMPLER2D);
        }
    }
}

TEST_F(DeferredShadingProgramsTest, theLightTextCompilesWithoutAnyDefines)
{
    // With no LIGHT_TYPE or other switch given, the text must still compile by itself. The two
    // lookups below show what it falls back to: a light that has a position and casts no shadow.
    Ogre::HighLevelGpuProgramPtr program =
        loadProgram("Test/LightPlain", Ogre::GPT_FRAGMENT_PROGRAM, DeferredLightFragmentSource);
    EXPECT_FALSE(program->hasCompileError());
    EXPECT_NE(declared(program, "lightPos"), nullptr);
    EXPECT_EQ(declared(program, "ShadowTex"), nullptr);
}

// Compiles and links a vertex and a fragment text straight on the GL context, the defines written after the
// version line; returns the compile and link logs, or "failed: ..." when either step fails.
class GlLinker
{
public:
    // Needs a current GL context, since the functions are looked up through SDL at run time. The
    // tests construct a linker in their bodies, after the fixture has started the host.
    GlLinker()
    {
        load(createShader, "glCreateShader");
        load(shaderSource, "glShaderSource");
        load(compileShader, "glCompileShader");
        load(getShaderiv, "glGetShaderiv");
        load(getShaderInfoLog, "glGetShaderInfoLog");
        load(deleteShader, "glDeleteShader");
        load(createProgram, "glCreateProgram");
        load(attachShader, "glAttachShader");
        load(linkProgram, "glLinkProgram");
        load(getProgramiv, "glGetProgramiv");
        load(getProgramInfoLog, "glGetProgramInfoLog");
        load(deleteProgram, "glDeleteProgram");
    }

    // Both stages get the same defines, and nothing survives the call: shaders and program are
    // deleted again, and only the text of the logs is returned. An empty string means that both
    // stages compiled and linked without a message.
    std::string link(const char* vertex, const char* fragment, const std::string& defines)
    {
        // Gathers the logs in order: vertex compile, fragment compile, link. The braced list below
        // is evaluated left to right, so the vertex log comes first. Warnings of successful steps
        // stay in, because linksCleanly looks for one of them.
        std::string logs;
        GLuint program = createProgram();
        GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vertex, defines, logs),
                             compile(GL_FRAGMENT_SHADER, fragment, defines, logs)};
        // A shader of 0 means that compile has already put "failed: " into the logs, so linking is
        // skipped and the caller still sees the failure.
        if (shaders[0] && shaders[1])
        {
            attachShader(program, shaders[0]);
            attachShader(program, shaders[1]);
            linkProgram(program);
            GLint linked = 0;
            getProgramiv(program, GL_LINK_STATUS, &linked);
            // Zeroed, so that it reads as an empty string if the driver writes no log. GL cuts a
            // log that does not fit and terminates it.
            char text[4096] = {};
            getProgramInfoLog(program, sizeof text, nullptr, text);
            logs += text;
            // The prefix marks a failure even when the driver leaves the log empty, so the caller
            // need not depend on the driver's wording.
            if (!linked)
                logs = "failed: " + logs;
        }
        // A shader still attached to the program is only flagged here and goes away when the
        // program is deleted below. A stage that failed was deleted by compile and is 0.
        for (GLuint shader : shaders)
            if (shader)
                deleteShader(shader);
        deleteProgram(program);
        return logs;
    }

private:
    // The function type is deduced from the member passed in, so the cast always matches the
    // pointer being filled. A missing function throws here with its name instead of crashing later
    // on a call through null.
    template <typename Function> void load(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
        if (!function)
            throw std::runtime_error(std::string("no GL function ") + name);
    }

    // Compiles one stage after turning the comma-separated defines into preprocessor lines.
    // "LIGHT_TYPE=1,USE_IBL" becomes "#define LIGHT_TYPE 1" and "#define USE_IBL 1", each on its
    // own line. The log is appended to logs whether or not the stage compiles.
    GLuint compile(GLenum stage, const char* source, const std::string& defines, std::string& logs)
    {
        std::string text = source;
        std::string lines;
        std::stringstream list(defines);
        // An empty defines string makes the first getline fail, so no line is added and the text
        // is compiled as it stands.
        for (std::string define; std::getline(list, define, ',');)
        {
            const std::size_t equals = define.find('=');
            lines += equals == std::string::npos
                         ? "#define " + define + " 1\n"
                         : "#define " + define.substr(0, equals) + " " + define.substr(equals + 1) + "\n";
        }
        // GLSL wants the version directive ahead of everything but comments and white space, so
        // the defines go directly below it and not at the very front.
        text.insert(text.find('\n') + 1, lines);
        // Points into text, which must stay unchanged until glShaderSource has copied it. The null
        // length array in that call tells GL to read up to the terminating zero.
        const GLchar* pointer = text.c_str();
        GLuint shader = createShader(stage);
        shaderSource(shader, 1, &pointer, nullptr);
        compileShader(shader);
        GLint compiled = 0;
        getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        char log[4096] = {};
        getShaderInfoLog(shader, sizeof log, nullptr, log);
        logs += log;
        if (!compiled)
        {
            // Put in front of everything gathered so far, so a fragment failure also precedes the
            // vertex log. The shader is deleted here because the caller only receives 0, which is
            // never a valid shader name.
            logs = "failed: " + logs;
            deleteShader(shader);
            return 0;
        }
        return shader;
    }

    // The constructor either fills all of these pointers or throws, so link and compile call them
    // without checks.
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
};

// A clean link: no failure, and no fragment input that the vertex stage leaves unwritten (Mesa only warns).
::testing::AssertionResult linksCleanly(const std::string& logs)
{
    // The verdict rests on words in the log and is case sensitive. "failed" is the mark that
    // GlLinker sets itself; "error" and "not written" come from the driver, the last from a
    // warning on a link that otherwise succeeds. An empty log passes.
    if (logs.find("failed") != std::string::npos || logs.find("error") != std::string::npos ||
        logs.find("not written") != std::string::npos)
        return ::testing::AssertionFailure() << logs;
    return ::testing::AssertionSuccess();
}

TEST_F(DeferredShadingProgramsTest, everyTextLinksWithTheVertexTextItIsDrawnWith)
{
    // The variable is set during static initialisation, before the fixture creates a GL context.
    // If setting it had failed, a cached program could hide the warning and the checks below would
    // pass without having tested anything.
    ASSERT_TRUE(shaderCacheDisabled);
    GlLinker linker;
    EXPECT_TRUE(linksCleanly(linker.link(DeferredAmbientVertexSource, DeferredAmbientFragmentSource, "")));
    EXPECT_TRUE(linksCleanly(linker.link(ShadowCasterVertexSource, ShadowCasterFragmentSource, "")));
    EXPECT_TRUE(linksCleanly(linker.link(DeferredLightVertexSource, DeferredLightFragmentSource, "")));
    // Directional lights are drawn with the full-screen quad's vertex program, the others with the volumes'.
    for (const Permutation& permutation : allPermutations())
    {
        // The pairing matters because each vertex text writes its own set of outputs, and the
        // fragment text reads different inputs depending on LIGHT_TYPE.
        const char* vertex = permutation.lightType == 3 ? DeferredAmbientVertexSource : DeferredLightVertexSource;
        EXPECT_TRUE(linksCleanly(linker.link(vertex, DeferredLightFragmentSource, definesOf(permutation))))
            << describe(permutation);
    }
}

TEST_F(DeferredShadingProgramsTest, theLinkCheckRejectsAFragmentInputTheVertexTextLeavesUnwritten)
{
    // A point light reads the volume's clip position, which the full-screen quad's vertex program does not write.
    ASSERT_TRUE(shaderCacheDisabled);
    GlLinker linker;
    // The counterpart to the test above: it proves that a real mismatch reaches linksCleanly in
    // words it recognises. If the driver phrased its message differently, this would fail instead
    // of the other test passing for no reason.
    EXPECT_FALSE(linksCleanly(linker.link(DeferredAmbientVertexSource, DeferredLightFragmentSource, "LIGHT_TYPE=1")));
}

TEST_F(DeferredShadingProgramsTest, theCasterAndAmbientTextsCompileInOgreWithTheirUniforms)
{
    // Here the texts go through OGRE, because its list of named constants is what setNamedConstant
    // and setNamedAutoConstant look names up in. By default those throw on a name that the program
    // does not declare.
    auto casterVertex = loadProgram("Test/CasterVP", Ogre::GPT_VERTEX_PROGRAM, ShadowCasterVertexSource);
    auto casterFragment = loadProgram("Test/CasterFP", Ogre::GPT_FRAGMENT_PROGRAM, ShadowCasterFragmentSource);
    auto ambientVertex = loadProgram("Test/AmbientVS", Ogre::GPT_VERTEX_PROGRAM, DeferredAmbientVertexSource);
    auto ambientFragment = loadProgram("Test/AmbientPS", Ogre::GPT_FRAGMENT_PROGRAM, DeferredAmbientFragmentSource);
    auto lightVertex = loadProgram("Test/LightVS", Ogre::GPT_VERTEX_PROGRAM, DeferredLightVertexSource);
    for (const auto& program : {casterVertex, casterFragment, ambientVertex, ambientFragment, lightVertex})
        EXPECT_FALSE(program->hasCompileError()) << program->getName();
    for (const char* name : {"texelOffsets", "cWorldViewProj", "cWorldView"})
        EXPECT_NE(declared(casterVertex, name), nullptr) << name;
    for (const char* name : {"diffuseTexture", "cFarDistance", "lightType"})
        EXPECT_NE(declared(casterFragment, name), nullptr) << name;
    for (const char* name : {"flip", "farCorner"})
        EXPECT_NE(declared(ambientVertex, name), nullptr) << name;
    for (const char* name : {"ambientColor", "proj", "farClipDistance", "Tex0", "Tex1", "Tex2", "Tex3", "Tex4"})
        EXPECT_NE(declared(ambientFragment, name), nullptr) << name;
    for (const char* name : {"worldViewProj", "world"})
        EXPECT_NE(declared(lightVertex, name), nullptr) << name;
}

// ---- What the light text computes -----------------------------------------------------------------------------

// Draws a quad over the whole view into a one-pixel float target and reads the pixel back.
class PixelRig
{
public:
    // The texture, camera and quad have fixed names, and OGRE refuses duplicates, so a test
    // creates one rig and renders all its materials with it.
    PixelRig()
    {
        Ogre::SceneManager* scene = engine.sceneManager;
        // A float format keeps the shader's result unclamped and unrounded. Eight bits per channel
        // would step by 1/255, about 0.004, which is coarser than the 0.002 tolerance of the
        // tests.
        target = Ogre::TextureManager::getSingleton().createManual("Test/PixelTarget", "Assets", Ogre::TEX_TYPE_2D, 1,
                                                                   1, 0, Ogre::PF_FLOAT32_RGBA, Ogre::TU_RENDERTARGET);
        Ogre::RenderTarget* renderTarget = target->getBuffer()->getRenderTarget();
        // The target is drawn only when render() asks for it, not along with some other frame.
        renderTarget->setAutoUpdated(false);
        Ogre::Camera* camera = scene->createCamera("Test/PixelCamera");
        // A new camera sits at the origin and looks along -Z, so the quad at z = -1 lies between
        // the clip distances 0.1 and 10.
        camera->setNearClipDistance(0.1f);
        camera->setFarClipDistance(10.0f);
        Ogre::Viewport* viewport = renderTarget->addViewport(camera);
        viewport->setBackgroundColour(Ogre::ColourValue(0.0f, 0.0f, 0.0f, 0.0f));
        viewport->setOverlaysEnabled(false);
        // An object is drawn when its flags and this mask share a bit. The shadow test's wall has
        // 0x200, which has none in common with 0x100, so it stays out of the measured pixel.
        viewport->setVisibilityMask(QUAD_FLAG);
        quad = scene->createManualObject("Test/PixelQuad");
        quad->setVisibilityFlags(QUAD_FLAG);
        scene->getRootSceneNode()->attachObject(quad);
    }
    PixelRig(const PixelRig&) = delete;
    PixelRig& operator=(const PixelRig&) = delete;

    // Draws the quad once with the given material and returns the raw shader output. The quad is
    // attached to the scene once and rebuilt on each call, so calls in a row do not add up.
    Ogre::ColourValue render(const Ogre::MaterialPtr& material)
    {
        quad->clear();
        quad->begin(material->getName(), Ogre::RenderOperation::OT_TRIANGLE_STRIP, material->getGroup());
        // Corners in strip order: bottom left, bottom right, top left, top right. At distance 1
        // the default 45 degree view reaches only about 0.41 up and down, so a half size of 5
        // covers the pixel with a wide margin.
        for (const Ogre::Vector2& corner : {Ogre::Vector2(-5.0f, -5.0f), Ogre::Vector2(5.0f, -5.0f),
                                            Ogre::Vector2(-5.0f, 5.0f), Ogre::Vector2(5.0f, 5.0f)})
            quad->position(corner.x, corner.y, -1.0f);
        quad->end();
        // The update draws at once, so the read-back below gets this material's result and not
        // that of an earlier call.
        target->getBuffer()->getRenderTarget()->update();
        float pixel[4] = {};
        target->getBuffer()->blitToMemory(Ogre::PixelBox(1, 1, 1, Ogre::PF_FLOAT32_RGBA, pixel));
        return Ogre::ColourValue(pixel[0], pixel[1], pixel[2], pixel[3]);
    }

    // A bit of its own for the rig's quad; other objects that a test adds must use different bits.
    static const Ogre::uint32 QUAD_FLAG = 0x100;

private:
    Ogre::TexturePtr target;
    Ogre::ManualObject* quad = nullptr;
};

// Makes a texture of a single texel, which gives the same value at whatever coordinate the shader
// samples. The float format stores values outside 0 to 1 unchanged, such as a view position with z
// = -100. The name must not be in use yet.
Ogre::TexturePtr texelTexture(const std::string& name, const Ogre::ColourValue& value)
{
    Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().createManual(name, "Assets", Ogre::TEX_TYPE_2D, 1,
                                                                                 1, 0, Ogre::PF_FLOAT32_RGBA);
    float texel[4] = {value.r, value.g, value.b, value.a};
    texture->getBuffer()->blitFromMemory(Ogre::PixelBox(1, 1, 1, Ogre::PF_FLOAT32_RGBA, texel));
    return texture;
}

// The unit's index is the number of units the pass already has, so the order of the calls decides
// which number a sampler uniform must be given.
Ogre::TextureUnitState* addUnit(Ogre::Pass* pass, const Ogre::TexturePtr& texture)
{
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    unit->setTexture(texture);
    unit->setTextureAddressingMode(Ogre::TextureUnitState::TAM_CLAMP);
    // No interpolation and no mipmaps: the shader reads exactly the stored value.
    unit->setTextureFiltering(Ogre::TFO_NONE);
    return unit;
}

// A surface straight in front of a point light at the eye, seen by that eye: N·L = N·V = 1, white, not metallic,
// no specular colour. Its light before attenuation and shadow is pow(0.96 / pi, 1 / 2.2).
const float FULL_LIGHT = std::pow(0.96f / float(M_PI), 1.0f / 2.2f);

// A one-pixel light material for a surface at `distance` in front of the eye, with the G-buffer and the light's
// uniforms set by hand. `shadowCube`, when given, is the point light's shadow map.
Ogre::MaterialPtr pointLightMaterial(const std::string& name, float distance, const std::string& defines,
                                     const Ogre::TexturePtr& shadowCube = Ogre::TexturePtr())
{
    // Counts over the whole process, so each call gets new program names whatever material name
    // the caller picks.
    static int programs = 0;
    const std::string suffix = std::to_string(programs++);
    auto vertex = loadProgram("Test/PointVS" + suffix, Ogre::GPT_VERTEX_PROGRAM, DeferredLightVertexSource);
    vertex->getDefaultParameters()->setNamedAutoConstant("worldViewProj",
                                                         Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    auto fragment =
        loadProgram("Test/PointPS" + suffix, Ogre::GPT_FRAGMENT_PROGRAM, DeferredLightFragmentSource, defines);
    EXPECT_FALSE(fragment->hasCompileError());

    // A newly created material already has one technique with one pass, which is why index 0 can
    // be used right away.
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, "Assets");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    // Neither depth nor winding may keep the quad from being drawn, or the pixel would stay at the
    // black background and look like a surface without light.
    pass->setDepthCheckEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setVertexProgram(vertex->getName());
    pass->setFragmentProgram(fragment->getName());
    // The alpha of 0 leaves the surface without specular strength; the lightmap test replaces this
    // texel with one of alpha 1.
    addUnit(pass, texelTexture(name + "/Base", Ogre::ColourValue(1.0f, 1.0f, 1.0f, 0.0f)));
    // The normal points back at the eye. The alpha only has to differ from 0, which would mark an
    // empty pixel; where the surface lies is set by the position texel that follows.
    addUnit(pass, texelTexture(name + "/Normal", Ogre::ColourValue(0.0f, 0.0f, 1.0f, 0.5f)));
    // View space looks along -Z, so a surface 100 units away has z = -100.
    addUnit(pass, texelTexture(name + "/Position", Ogre::ColourValue(0.0f, 0.0f, -distance, 1.0f)));
    addUnit(pass, texelTexture(name + "/Lightmap", Ogre::ColourValue(0.0f, 0.0f, 0.0f, 0.0f)));
    // Becomes unit 4, the index that ShadowTex is given below. Without a cube the pass keeps four
    // units and ShadowTex is not set, since an unshadowed text does not declare it.
    if (shadowCube)
        addUnit(pass, shadowCube);

    // The parameters belong to this pass's use of the program, so they can be fetched only after
    // setFragmentProgram, and changing them leaves other materials alone.
    Ogre::GpuProgramParametersSharedPtr parameters = pass->getFragmentProgramParameters();
    parameters->setNamedConstant("Tex0", 0);
    parameters->setNamedConstant("Tex1", 1);
    parameters->setNamedConstant("u_ViewPos", 2);
    parameters->setNamedConstant("u_LightMap", 3);
    // Shares the lightmap's unit. None of the defines used with this material include
    // HAS_METALROUGHNESSMAP, so the factors in u_MetallicRoughnessValues describe the surface.
    parameters->setNamedConstant("u_MetallicRoughnessSampler", 3);
    parameters->setNamedConstant("flip", 1.0f);
    // Mode 0 ignores the lightmap, whatever its alpha is.
    parameters->setNamedConstant("lightMode", 0);
    parameters->setNamedConstant("u_BaseColorFactor", Ogre::ColourValue::White);
    // Metallic 0, roughness 1.
    parameters->setNamedConstant("u_MetallicRoughnessValues", Ogre::Vector2(0.0f, 1.0f));
    parameters->setNamedConstant("lightDiffuseColor", Ogre::ColourValue::White);
    // Black removes the specular term, so what remains is the diffuse light alone: 0.96 / pi is
    // about 0.306, and after the gamma FULL_LIGHT is about 0.583.
    parameters->setNamedConstant("lightSpecularColor", Ogre::ColourValue::Black);
    // View space and world space coincide here, because the eye stands at the world's origin
    // looking along -Z. That is why the light has the same position in both and invView can be the
    // identity below.
    parameters->setNamedConstant("lightPos", Ogre::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    parameters->setNamedConstant("lightPosWorld", Ogre::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    parameters->setNamedConstant("lightPower", 1.0f);
    // The same clip distances as the shadow camera in the shadow test; a change to one has to be
    // made in both.
    parameters->setNamedConstant("nearClipDistance", 10.0f);
    parameters->setNamedConstant("farClipDistance", 2000.0f);
    if (shadowCube)
    {
        parameters->setNamedConstant("ShadowTex", 4);
        parameters->setNamedConstant("invView", Ogre::Matrix4::IDENTITY);
        parameters->setNamedConstant("shadowCamPos", Ogre::Vector3::ZERO);
        // A single sample leaves no soft edge, so a surface comes out fully lit or fully dark.
        parameters->setNamedConstant("shadowAASamples", 1.0f);
        // On the scale of the shadow map, where 1 stands for 2000 units, this is 0.2 units. It is
        // less than the 1 unit that separates the shadow test's surfaces from the wall.
        parameters->setNamedConstant("shadowBias", 0.0001f);
    }
    return material;
}

TEST_F(DeferredShadingProgramsTest, aPointLightsAttenuationIsFullAtTheLightAndFadesToNoneAtItsRange)
{
    PixelRig rig;
    const float range = 40.0f;
    struct Case
    {
        float fractionOfRange;
        float attenuation; // 1 - smoothstep(0, range, distance)
    };
    // At a tenth of the range smoothstep gives 3 * 0.01 - 2 * 0.001 = 0.028, which leaves 0.972;
    // at nine tenths it is the other way round. Beyond the range smoothstep stays at 1, so the
    // light stays at 0 and does not turn negative.
    const Case cases[] = {{0.1f, 0.972f}, {0.5f, 0.5f}, {0.9f, 0.028f}, {1.0f, 0.0f}, {1.5f, 0.0f}};
    int index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.fractionOfRange);
        Ogre::MaterialPtr material = pointLightMaterial("Test/Attenuated" + std::to_string(index++),
                                                        test.fractionOfRange * range, "LIGHT_TYPE=1,IS_ATTENUATED=1");
        material->getTechnique(0)->getPass(0)->getFragmentProgramParameters()->setNamedConstant(
            "lightFalloff", Ogre::Vector4(range, 1.0f, 0.0f, 0.0f));
        // The attenuation scales the value after the gamma: half the range gives 0.583 * 0.5,
        // about 0.292. Applied before the gamma it would give about 0.426, far outside the
        // tolerance.
        EXPECT_NEAR(rig.render(material).r, FULL_LIGHT * test.attenuation, 0.002f);
    }
}

TEST_F(DeferredShadingProgramsTest, anUnattenuatedPointLightIgnoresItsRange)
{
    PixelRig rig;
    // The surface lies at ten times the range set below, where an attenuated light would give 0.
    // Without IS_ATTENUATED it keeps its full light.
    Ogre::MaterialPtr material = pointLightMaterial("Test/Unattenuated", 100.0f, "LIGHT_TYPE=1");
    material->getTechnique(0)->getPass(0)->getFragmentProgramParameters()->setNamedConstant(
        "lightFalloff", Ogre::Vector4(10.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(rig.render(material).r, FULL_LIGHT, 0.002f);
}

TEST_F(DeferredShadingProgramsTest, aPixelWithNoSurfaceGetsNoLight)
{
    PixelRig rig;
    Ogre::MaterialPtr material = pointLightMaterial("Test/Empty", 10.0f, "LIGHT_TYPE=1");
    // Distance 0 in target 1 marks a texel where nothing was drawn.
    Ogre::TexturePtr empty = texelTexture("Test/EmptyNormal", Ogre::ColourValue(0.0f, 0.0f, 1.0f, 0.0f));
    // Everything else is as for a lit surface 10 units away, so the zero can only come from this
    // texel's alpha.
    material->getTechnique(0)->getPass(0)->getTextureUnitState(1)->setTexture(empty);
    EXPECT_FLOAT_EQ(rig.render(material).r, 0.0f);
}

// Units of the one-pixel light material: 0 base colour, 1 normal and depth, 2 view position, 3 lightmap.
void setTexel(const Ogre::MaterialPtr& material, unsigned short unit, const Ogre::ColourValue& value)
{
    // Adds a new texture and leaves the old one in the manager. The name is made of material and
    // unit, so a second call for the same pair would clash with the first.
    material->getTechnique(0)->getPass(0)->getTextureUnitState(unit)->setTexture(
        texelTexture(material->getName() + "/Unit" + std::to_string(unit), value));
}

Ogre::GpuProgramParametersSharedPtr fragmentParameters(const Ogre::MaterialPtr& material)
{
    // Hands out the pass's own parameters, not a copy, so what a test sets takes effect at the
    // next render.
    return material->getTechnique(0)->getPass(0)->getFragmentProgramParameters();
}

TEST_F(DeferredShadingProgramsTest, aLightmappedPixelKeepsOnlyTheSpecularTermOfALight)
{
    PixelRig rig;
    // White light of white specular colour on a rough (1), non-metallic surface of specular strength 1: the
    // specular term alone is 0.04 / (4 pi 1.001), the diffuse term 0.96 * 0.96 / pi; both before the 1 / 2.2 gamma.
    const float specularOnly = std::pow(0.04f / (4.0f * float(M_PI) * 1.001f), 1.0f / 2.2f);
    // The gamma applies to the sum of both terms, so the two results cannot be added afterwards.
    // In numbers, both is about 0.575 and specularOnly about 0.073.
    const float both = std::pow(0.96f * 0.96f / float(M_PI) + 0.04f / (4.0f * float(M_PI) * 1.001f), 1.0f / 2.2f);
    struct Case
    {
        int lightMode;
        float lightmapAlpha;
        float light;
    };
    // Mode 0 treats no pixel as lightmapped, mode 1 every pixel, and mode 2 those whose lightmap
    // alpha is 1. The first two cases use the alpha that would mislead a shader which looked at it
    // in those modes.
    const Case cases[] = {{0, 1.0f, both}, {1, 0.0f, specularOnly}, {2, 1.0f, specularOnly}, {2, 0.0f, both}};
    int index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "light mode " << test.lightMode << ", lightmap alpha "
                                        << test.lightmapAlpha);
        // A light of a specular colour: the generator's permutation of such a light says so.
        Ogre::MaterialPtr material = pointLightMaterial("Test/Lightmapped" + std::to_string(index++), 10.0f,
                                                        "LIGHT_TYPE=1,IS_SPECULAR=1");
        // The alpha of 1 gives the surface its full specular strength, which the material's
        // default texel sets to 0.
        setTexel(material, 0, Ogre::ColourValue(1.0f, 1.0f, 1.0f, 1.0f));
        setTexel(material, 3, Ogre::ColourValue(0.5f, 0.5f, 0.5f, test.lightmapAlpha));
        fragmentParameters(material)->setNamedConstant("lightSpecularColor", Ogre::ColourValue::White);
        fragmentParameters(material)->setNamedConstant("lightMode", test.lightMode);
        EXPECT_NEAR(rig.render(material).r, test.light, 0.002f);
    }
}

TEST_F(DeferredShadingProgramsTest, aSpotLightIsFullInsideItsInnerConeAndFadesToNoneAtItsOuterCone)
{
    PixelRig rig;
    // Inner angle 20 degrees, outer 40: spotParams holds the cosines of their halves.
    const float inner = std::cos(Ogre::Degree(10.0f).valueRadians());
    const float outer = std::cos(Ogre::Degree(20.0f).valueRadians());
    struct Case
    {
        float degreesOffAxis;
        float cone;
    };
    // The fade is linear in the cosine, not in the angle. At 15 degrees the cosines 0.9659, 0.9848
    // and 0.9397 give 1 - 0.0189 / 0.0451, about 0.58, where halfway by angle would be 0.5.
    const float between = std::cos(Ogre::Degree(15.0f).valueRadians());
    const Case cases[] = {
        {0.0f, 1.0f}, {5.0f, 1.0f}, {15.0f, 1.0f - (between - inner) / (outer - inner)}, {25.0f, 0.0f}};
    int index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.degreesOffAxis);
        Ogre::MaterialPtr material = pointLightMaterial("Test/Spot" + std::to_string(index++), 10.0f, "LIGHT_TYPE=2");
        const float angle = Ogre::Degree(test.degreesOffAxis).valueRadians();
        // The light turns while the surface stays put, so N·L remains 1 and the cone is the only
        // thing that changes between cases. At 0 degrees the direction is (0, 0, -1), straight at
        // the surface.
        fragmentParameters(material)->setNamedConstant("lightDir",
                                                       Ogre::Vector3(std::sin(angle), 0.0f, -std::cos(angle)));
        fragmentParameters(material)->setNamedConstant("spotParams", Ogre::Vector4(inner, outer, 1.0f, 1.0f));
        EXPECT_NEAR(rig.render(material).r, FULL_LIGHT * test.cone, 0.002f);
    }
}

// The caster draws a wall at `distance` from a point light into the cube face the light program then reads;
// surfaces just in front of the wall are lit and just behind it are in its shadow. A near clip distance of 10
// makes any difference between the caster's depth and the lookup's show.
TEST_F(DeferredShadingProgramsTest, aPointLightsCasterAndLookupAgreeOnTheShadowDepth)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    const float wallDistance = 100.0f;

    // Around 0.05 a 16-bit float has steps of about 0.00003. That is fine enough for the 0.0002
    // tolerance below and for the 0.0005 between the wall and each test surface.
    Ogre::TexturePtr cube = Ogre::TextureManager::getSingleton().createManual(
        "Test/PointShadow", "Assets", Ogre::TEX_TYPE_CUBE_MAP, 1, 1, 0, Ogre::PF_FLOAT16_R, Ogre::TU_RENDERTARGET);
    // Face 5 looks along -Z, where the surfaces below lie.
    Ogre::RenderTarget* face = cube->getBuffer(5)->getRenderTarget();
    face->setAutoUpdated(false);
    Ogre::Camera* shadowCamera = scene->createCamera("Test/ShadowCamera");
    // A square 90 degree view covers exactly one face of a cube.
    shadowCamera->setFOVy(Ogre::Degree(90.0f));
    shadowCamera->setAspectRatio(1.0f);
    shadowCamera->setNearClipDistance(10.0f);
    // The caster gets this value as cFarDistance and divides by it. It has to equal the 2000 in
    // the light material, or stored and looked-up distances would be on different scales.
    shadowCamera->setFarClipDistance(2000.0f);
    Ogre::Viewport* shadowViewport = face->addViewport(shadowCamera);
    // White stores 1, the farthest distance, so a texel that no caster covers throws no shadow.
    shadowViewport->setBackgroundColour(Ogre::ColourValue::White);
    shadowViewport->setOverlaysEnabled(false);
    const Ogre::uint32 wallFlag = 0x200;
    shadowViewport->setVisibilityMask(wallFlag);

    auto casterVertex = loadProgram("Test/ShadowCasterVP", Ogre::GPT_VERTEX_PROGRAM, ShadowCasterVertexSource);
    auto casterFragment = loadProgram("Test/ShadowCasterFP", Ogre::GPT_FRAGMENT_PROGRAM, ShadowCasterFragmentSource);
    casterVertex->getDefaultParameters()->setNamedAutoConstant("cWorldViewProj",
                                                               Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    casterVertex->getDefaultParameters()->setNamedAutoConstant("cWorldView",
                                                               Ogre::GpuProgramParameters::ACT_WORLDVIEW_MATRIX);
    casterVertex->getDefaultParameters()->setNamedAutoConstant("texelOffsets",
                                                               Ogre::GpuProgramParameters::ACT_TEXEL_OFFSETS);
    Ogre::MaterialPtr caster = Ogre::MaterialManager::getSingleton().create("Test/Caster", "Assets");
    Ogre::Pass* casterPass = caster->getTechnique(0)->getPass(0);
    casterPass->setVertexProgram(casterVertex->getName());
    casterPass->setFragmentProgram(casterFragment->getName());
    casterPass->setCullingMode(Ogre::CULL_NONE);
    addUnit(casterPass, texelTexture("Test/Opaque", Ogre::ColourValue::White));
    casterPass->getFragmentProgramParameters()->setNamedConstant("diffuseTexture", 0);
    // The caster text has its own numbering: this point light is 2 here, while the light text is
    // compiled with LIGHT_TYPE=1 for it.
    casterPass->getFragmentProgramParameters()->setNamedConstant("lightType", 2);
    casterPass->getFragmentProgramParameters()->setNamedAutoConstant("cFarDistance",
                                                                     Ogre::GpuProgramParameters::ACT_FAR_CLIP_DISTANCE);

    Ogre::ManualObject* wall = scene->createManualObject("Test/Wall");
    wall->begin("Test/Caster", Ogre::RenderOperation::OT_TRIANGLE_STRIP, "Assets");
    // At distance 100 a 90 degree view reaches 100 to each side, so a half size of 200 fills the
    // face completely.
    const float half = 2.0f * wallDistance;
    for (const Ogre::Vector2& corner : {Ogre::Vector2(-half, -half), Ogre::Vector2(half, -half),
                                        Ogre::Vector2(-half, half), Ogre::Vector2(half, half)})
    {
        wall->position(corner.x, corner.y, -wallDistance);
        wall->textureCoord(0.5f, 0.5f);
    }
    wall->end();
    wall->setVisibilityFlags(wallFlag);
    scene->getRootSceneNode()->attachObject(wall);
    // The face must be drawn before any material reads the cube, and since it is not updated
    // automatically, this is the only time it is drawn.
    face->update();

    float stored = 0.0f;
    cube->getBuffer(5)->blitToMemory(Ogre::PixelBox(1, 1, 1, Ogre::PF_FLOAT32_R, &stored));
    // The expected share is 100 / 2000 = 0.05. A depth counted from the near plane would be 90 /
    // 1990, about 0.045, which the tolerance rejects.
    EXPECT_NEAR(stored, wallDistance / 2000.0f, 0.0002f)
        << "the caster stores the distance as a share of the light's range, its shadow camera's far clip distance";

    PixelRig rig;
    struct Case
    {
        float distance;
        float light;
    };
    // The surfaces at 99 and 101 units have shares of 0.0495 and 0.0505, on either side of the
    // wall's 0.05. The gap is small enough to expose a lookup that measures distance differently
    // from the caster.
    const Case cases[] = {{wallDistance * 0.99f, FULL_LIGHT}, {wallDistance * 1.01f, 0.0f}};
    int index = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.distance);
        Ogre::MaterialPtr material = pointLightMaterial("Test/Shadowed" + std::to_string(index++), test.distance,
                                                        "LIGHT_TYPE=1,IS_SHADOW_CASTER=1", cube);
        // The range again equals the shadow camera's far clip distance. IS_ATTENUATED is not among
        // the defines, so it does not dim the lit case, which can expect the whole FULL_LIGHT.
        fragmentParameters(material)->setNamedConstant("lightFalloff", Ogre::Vector4(2000.0f, 1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(rig.render(material).r, test.light, 0.002f);
    }
}
}
