/*
 * Starts and stops the engine in temporary projects and checks the scene manager, the plug-ins,
 * the frame callback, the log and the cache of GPU program scripts. A host is made for a project
 * folder, settings such as the plug-in folder or the hooks are changed on the shared engine
 * object, and only then is the engine started. Failures are expected as a false result with a text
 * in host.error, or as a line in Editor.log when the engine can go on. The cache tests add the
 * Assets folder to OGRE without initialising the group, so that the scripts are written before
 * OGRE parses them.
 */
#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreFontManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class EngineStart : public ::testing::Test
{
protected:
    TempFolder project{"orvik-engine"};
    EngineTestHost host{project.path()};

    // The file is read anew on each call, so the result covers what had been written by then.
    std::string log() const { return readWholeFile(project.filePath("Editor.log")); }
};

TEST_F(EngineStart, startsOgreWithTheEnginesOctreeSceneManagerAndItsPlugins)
{
    ASSERT_TRUE(host.start()) << host.error;
    EXPECT_TRUE(engine.initialised);
    ASSERT_NE(engine.sceneManager, nullptr);
    EXPECT_EQ(engine.sceneManager->getTypeName(), "OctreeSceneManager");
    EXPECT_NE(asEngineSceneManager(engine.sceneManager), nullptr);
    // Nodes made by this scene manager are GameObjects, the root included, so code may cast any of
    // them.
    EXPECT_NE(dynamic_cast<GameObject*>(engine.sceneManager->getRootSceneNode()), nullptr);
    EXPECT_NE(dynamic_cast<GameObject*>(engine.sceneManager->createSceneNode("Node")), nullptr);
    EXPECT_EQ(engine.renderSystem->getName(), "OpenGL Rendering Subsystem");
    EXPECT_NE(engine.renderWindow, nullptr);
    EXPECT_EQ(engine.sceneManager->getAmbientLight(), Ogre::ColourValue(0.15f, 0.15f, 0.15f, 1.0f));
    EXPECT_NE(engine.staticGeometry, nullptr);
    EXPECT_EQ(engine.audioManager, nullptr) << "the editor has no audio device";

    const std::string text = log();
    // The codec is recognised by its file name, the other three by the line OGRE writes when it
    // installs a plug-in.
    for (const char* plugin : {"Installing plugin: GL RenderSystem", "OGRE/Codec_STBI.so",
                               "Installing plugin: ParticleFX", "Installing plugin: Octree Scene Manager"})
        EXPECT_NE(text.find(plugin), std::string::npos) << plugin << " missing from Editor.log:\n" << text;
    EXPECT_FALSE(boost::filesystem::exists(project.filePath("Engine.log")));
}

TEST_F(EngineStart, framesStoreTheirTimeAndRunTheEditorCallbackOnlyWhileProcessingIsOn)
{
    ASSERT_TRUE(host.start()) << host.error;
    // A static can be used in a lambda without captures. It keeps its value when the test is
    // repeated in one process, so it is set to 0 here.
    static int guiCalls;
    guiCalls = 0;
    engine.editorGuiCallback = [] { ++guiCalls; };

    // The second value is the time since the last frame, the one that the engine stores.
    Ogre::FrameEvent event{0.0f, 0.25f};
    engine.frameStarted(event);
    EXPECT_FLOAT_EQ(engine.deltaTime, 0.25f);
    EXPECT_EQ(guiCalls, 1);

    event.timeSinceLastFrame = -1.0f;
    engine.frameStarted(event);
    EXPECT_FLOAT_EQ(engine.deltaTime, 0.0f) << "a negative frame time is stored as 0";

    engine.frameProcessingEnabled = false;
    event.timeSinceLastFrame = 0.5f;
    engine.frameStarted(event);
    // With processing off the 0.5 is not stored, so the 0 from the frame before remains. The two
    // calls counted are those of the first two frames.
    EXPECT_FLOAT_EQ(engine.deltaTime, 0.0f);
    EXPECT_EQ(guiCalls, 2);

    engine.frameProcessingEnabled = true;
    // An empty callback has to be accepted: two frames are rendered and the count stays at 2.
    engine.editorGuiCallback = nullptr;
    host.renderFrame();
    host.renderFrame();
    EXPECT_EQ(guiCalls, 2);
}

TEST_F(EngineStart, theEditorHasNoMainCamera)
{
    ASSERT_TRUE(host.start()) << host.error;
    // The call is ignored in the editor, so both the engine's field and the global pointer stay
    // null.
    engine.setMainCamera(engine.sceneManager->createCamera("Camera"));
    EXPECT_EQ(engine.mainCamera, nullptr);
    EXPECT_EQ(gMainCamera, nullptr);
}

TEST_F(EngineStart, shutsDownCleanlyAfterRenderingAndOnlyOnce)
{
    ASSERT_TRUE(host.start()) << host.error;
    engine.sceneManager->getRootSceneNode()->createChildSceneNode("Child");
    for (int frame = 0; frame < 3; ++frame)
        host.renderFrame();
    host.shutdown();
    EXPECT_EQ(engine.root, nullptr);
    EXPECT_EQ(engine.sceneManager, nullptr);
    EXPECT_EQ(Ogre::Root::getSingletonPtr(), nullptr);
    EXPECT_FALSE(engine.initialised);
    // The host has shut the engine down already. The second call finds null pointers and has to
    // return without touching them.
    engine.shutdown();
    // Reaching the end of the process without a crash is the rest of this test.
}

// The plug-in that made a template's emitters and affectors must still be there when the template goes.
TEST_F(EngineStart, aProjectWithParticleTemplatesOfEmittersAndAffectorsShutsDownCleanly)
{
    // The script is written before the start because the templates are parsed while the resources
    // are set up. It uses two kinds of emitter and two kinds of affector.
    project.writeFile("Assets/Smoke.particle", "particle_system Smoke\n{\n"
                                               "\temitter Point\n\t{\n\t\temission_rate 10\n\t}\n"
                                               "\temitter Ring\n\t{\n\t\tinner_width 0.5\n\t}\n"
                                               "\taffector LinearForce\n\t{\n\t}\n"
                                               "\taffector ColourFader\n\t{\n\t}\n}\n");
    ASSERT_TRUE(host.startWithResources()) << host.error;
    Ogre::ParticleSystem* smoke = Ogre::ParticleSystemManager::getSingleton().getTemplate("Smoke");
    ASSERT_NE(smoke, nullptr) << log();
    EXPECT_EQ(smoke->getNumEmitters(), 2);
    EXPECT_EQ(smoke->getNumAffectors(), 2);
    // A live system copies the template's emitters and affectors, so at shutdown there are two
    // sets to destroy.
    Ogre::ParticleSystem* live = engine.sceneManager->createParticleSystem("Live", "Smoke");
    engine.sceneManager->getRootSceneNode()->attachObject(live);
    host.renderFrame();
    host.shutdown();
    EXPECT_EQ(Ogre::Root::getSingletonPtr(), nullptr);
    // Reaching the end of the process without a crash is the rest of this test.
}

TEST_F(EngineStart, aFontFileThatCannotBeReadIsNamedAndLeftOutAndTheProjectOpens)
{
    std::vector<std::string> console;
    engine.reportSink = [&console](int, const std::string& text) { console.push_back(text); };
    project.writeFile("Assets/Fonts/Broken.ttf", "not a font at all");
    // The result is kept in a variable because ASSERT_TRUE may leave the test at once. The sink
    // refers to the local vector and has to be taken off before that.
    const bool started = host.startWithResources();
    engine.reportSink = nullptr;
    ASSERT_TRUE(started) << host.error;
    EXPECT_FALSE(Ogre::FontManager::getSingleton().getByName("Fonts/Broken.ttf", "Assets"));
    const std::string start = "The font Fonts/Broken.ttf cannot be read and is left out: ";
    const auto named = std::find_if(console.begin(), console.end(),
                                    [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    EXPECT_NE(named, console.end()) << "no console line names the font";
}

TEST(EngineStartFailures, aMissingOptionalPluginIsALogLineAndTheEngineStillStarts)
{
    TempFolder project{"orvik-plugins"};
    TempFolder plugins{"orvik-plugin-folder"};
    // Only the render system is linked into the folder, so the start finds what it cannot do
    // without and none of the other plug-ins.
    boost::filesystem::create_symlink(std::string(ORVIK_OGRE_PLUGIN_FOLDER) + "RenderSystem_GL.so.1.12.10",
                                      plugins.filePath("RenderSystem_GL.so.1.12.10"));
    EngineTestHost host{project.path()};
    engine.pluginFolder = plugins.path();
    ASSERT_TRUE(host.start()) << host.error;
    const std::string log = readWholeFile(project.filePath("Editor.log"));
    EXPECT_NE(log.find("Engine: plug-in Codec_STBI could not be loaded from " + plugins.path()), std::string::npos)
        << log;
    EXPECT_NE(log.find("Engine: plug-in Plugin_ParticleFX could not be loaded"), std::string::npos) << log;
}

TEST(EngineStartFailures, aMissingRenderSystemIsAClearErrorNotACrash)
{
    TempFolder project{"orvik-no-gl"};
    TempFolder plugins{"orvik-empty-plugins"};
    EngineTestHost host{project.path()};
    // The folder is empty, so the render system cannot be loaded. The start returns false, and the
    // error names what was not found.
    engine.pluginFolder = plugins.path();
    EXPECT_FALSE(host.start());
    EXPECT_NE(host.error.find("RenderSystem_GL"), std::string::npos) << host.error;
    EXPECT_FALSE(engine.initialised);
}

TEST(EngineStartFailures, anEmptySceneManagerHookIsRefused)
{
    TempFolder project{"orvik-hook"};
    EngineTestHost host{project.path()};
    // Calling an empty std::function throws std::bad_function_call. The start has to refuse it
    // with a text of its own instead.
    engine.sceneManagerCreatedHooks.push_back(std::function<void()>());
    EXPECT_FALSE(host.start());
    EXPECT_NE(host.error.find("empty scene-manager hook"), std::string::npos) << host.error;
}

// Counts the entries directly in the folder, subfolders included. It throws when the folder does
// not exist.
int countFiles(const std::string& folder)
{
    int files = 0;
    for (boost::filesystem::directory_iterator entry(folder), end; entry != end; ++entry)
        ++files;
    return files;
}

// The cache declares one GLSL program per shader file of the project.
class GpuProgramCache : public EngineStart
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        // true makes the location recursive, so shaders in subfolders are found. The group is left
        // uninitialised: each test builds the cache first and decides whether OGRE parses it.
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(engine.assetsPath, "FileSystem", "Assets",
                                                                       true);
    }

    // The digest is the whole file name, so a test can tell from the path alone which key the
    // cache used.
    std::string cacheFile(const std::string& digest) const
    {
        return engine.assetsPath + "Cache/Shaders/" + digest + ".program";
    }
};

// Digests of the keys, worked out apart from the code: names without "_" are keyed by the name with "/" turned
// into "_", as existing projects' caches are; names with "_" by "/" and the name.
const char* const WATER_DIGEST = "22b6cf6546356a753198f505926c7998";          // "Shaders_Water.glslv"
const char* const WATER_DEEP_DIGEST = "393173336066a04bd5bcb2b3fd2dcb11";     // "Shaders_Water Deep.glslf"
const char* const UPPER_DIGEST = "3b1a209d92e408bc6d630e6948e6a83b";          // "WATER.GLSLV"
const char* const UNDERSCORE_DIGEST = "783973c42343cd6928efe93f7163fc6a";     // "/Shaders_A.glslv"
const char* const OLD_UNDERSCORE_DIGEST = "1baf51dd0e5e2aa6546b085c12af43d7"; // "Shaders_A.glslv"

TEST_F(GpuProgramCache, writesOneProgramScriptPerShaderNamedByTheDigestOfItsKey)
{
    project.writeFile("Assets/Shaders/Water.glslv", "#version 120\nvoid main() { gl_Position = ftransform(); }\n");
    project.writeFile("Assets/Shaders/Water Deep.glslf", "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    // An upper-case extension directly in Assets: it still counts as a vertex shader, and its key
    // needs no replacement because the name has no slash.
    project.writeFile("Assets/WATER.GLSLV", "#version 120\nvoid main() { gl_Position = ftransform(); }\n");
    project.writeFile("Assets/notes", "no extension");
    project.writeFile("Assets/readme.txt", "text");

    engine.buildGpuProgramCache();

    // The extension picks the kind of program: .glslv gives vertex_program and .glslf gives
    // fragment_program. The names are quoted, which the one with a space needs.
    EXPECT_EQ(readWholeFile(cacheFile(WATER_DIGEST)),
              "vertex_program \"Shaders/Water.glslv\" glsl\n{\n\tsource \"Shaders/Water.glslv\"\n}\n");
    EXPECT_EQ(readWholeFile(cacheFile(WATER_DEEP_DIGEST)),
              "fragment_program \"Shaders/Water Deep.glslf\" glsl\n{\n\tsource \"Shaders/Water Deep.glslf\"\n}\n");
    EXPECT_EQ(readWholeFile(cacheFile(UPPER_DIGEST)),
              "vertex_program \"WATER.GLSLV\" glsl\n{\n\tsource \"WATER.GLSLV\"\n}\n")
        << "the extension is compared in lower case, the program keeps the file's letters";
    // Five files were written and three are shaders, so the file without an extension and the text
    // file have left nothing in the cache.
    EXPECT_EQ(countFiles(engine.assetsPath + "Cache/Shaders"), 3);

    // Initialising the group reads the scripts back: the programs exist under their file names.
    Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("Assets");
    auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    for (const char* name : {"Shaders/Water.glslv", "Shaders/Water Deep.glslf", "WATER.GLSLV"})
        EXPECT_TRUE(programs.resourceExists(name, "Assets")) << name;
}

// "Shaders/A.glslv" has no underscore and gets the key "Shaders_A.glslv". The other file already
// has that name, so its key is "/Shaders_A.glslv". A converted key has no slash left, so the two
// kinds of key cannot meet.
TEST_F(GpuProgramCache, namesThatDifferOnlyInSlashAndUnderscoreGetTheirOwnFiles)
{
    project.writeFile("Assets/Shaders/A.glslv", "void main() {}\n");
    project.writeFile("Assets/Shaders_A.glslv", "void main() {}\n");
    engine.buildGpuProgramCache();
    EXPECT_EQ(readWholeFile(cacheFile(OLD_UNDERSCORE_DIGEST)),
              "vertex_program \"Shaders/A.glslv\" glsl\n{\n\tsource \"Shaders/A.glslv\"\n}\n");
    EXPECT_EQ(readWholeFile(cacheFile(UNDERSCORE_DIGEST)),
              "vertex_program \"Shaders_A.glslv\" glsl\n{\n\tsource \"Shaders_A.glslv\"\n}\n");
}

// A project cached under the "/" to "_" key alone: where the keys agree nothing new is written, and where they
// differ the program is declared by both files, which resource set-up logs and skips.
TEST_F(EngineStart, aProjectWithProgramCacheFilesOfTheOldKeyStillOpens)
{
    project.writeFile("Assets/Shaders/Water.glslv", "#version 120\nvoid main() { gl_Position = ftransform(); }\n");
    project.writeFile("Assets/Shaders_A.glslv", "#version 120\nvoid main() { gl_Position = ftransform(); }\n");
    const std::string oldWater =
        "vertex_program \"Shaders/Water.glslv\" glsl\n{\n\tsource \"Shaders/Water.glslv\"\n}\n";
    const std::string oldA = "vertex_program \"Shaders_A.glslv\" glsl\n{\n\tsource \"Shaders_A.glslv\"\n}\n";
    project.writeFile(std::string("Assets/Cache/Shaders/") + WATER_DIGEST + ".program", oldWater);
    // "Shaders_A.glslv" contains an underscore, so its key today starts with a slash. This file
    // lies under the digest of the key without it, where the cache does not look for this shader.
    project.writeFile(std::string("Assets/Cache/Shaders/") + OLD_UNDERSCORE_DIGEST + ".program", oldA);

    ASSERT_TRUE(host.startWithResources()) << host.error;

    const std::string cacheFolder = engine.assetsPath + "Cache/Shaders/";
    EXPECT_EQ(readWholeFile(cacheFolder + WATER_DIGEST + ".program"), oldWater) << "the old file is still its file";
    EXPECT_EQ(readWholeFile(cacheFolder + UNDERSCORE_DIGEST + ".program"), oldA) << "the new key's file";
    auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    for (const char* name : {"Shaders/Water.glslv", "Shaders_A.glslv"})
        EXPECT_TRUE(programs.resourceExists(name, "Assets")) << name;
    // Which of the two files is read first is the file system's order; the line names both.
    const std::string folder = cacheFolder.substr(engine.assetsPath.size());
    const std::string oldFile = folder + OLD_UNDERSCORE_DIGEST + ".program";
    const std::string newFile = folder + UNDERSCORE_DIGEST + ".program";
    const auto line = [](const std::string& skipped, const std::string& used) {
        return "the program \"Shaders_A.glslv\" of " + skipped + " is declared already in " + used + "; the one in " +
               used + " is used";
    };
    // Exactly which file is skipped is open, but the line has to name one as skipped and the other
    // as used, hence the two orders.
    EXPECT_TRUE(log().find(line(oldFile, newFile)) != std::string::npos ||
                log().find(line(newFile, oldFile)) != std::string::npos)
        << log();
}

TEST_F(GpuProgramCache, anExistingCacheFileIsNeverRewritten)
{
    project.writeFile("Assets/Lit.glslf", "void main() {}\n");
    engine.buildGpuProgramCache();
    const std::string path = cacheFile("4d9859e0ad9f625b759c353e71ae1b2a"); // "Lit.glslf"
    // writeFile takes a path relative to the project, so the project's part is cut off the front.
    // The text is no valid script, which does no harm because the group is not initialised in this
    // test.
    project.writeFile(path.substr(project.path().size()), "kept as it is\n");
    engine.buildGpuProgramCache();
    EXPECT_EQ(readWholeFile(path), "kept as it is\n");
}

TEST_F(GpuProgramCache, badShaderNamesAreSkippedWithALogLineAndNothingBreaks)
{
    project.writeFile("Assets/Good.glslv", "void main() {}\n");
    // A quote would end the quoted name in the script early, so no script can be written for this
    // file.
    project.writeFile("Assets/we\"ird.glslv", "void main() {}\n");
    project.writeFile("Assets/bad\xff\xfe.glslf", "void main() {}\n");
    // A link without a target is listed in the folder but cannot be opened. Nothing is asserted
    // about it below; the build and the initialising just have to get past it.
    boost::filesystem::create_symlink(project.filePath("Assets/missing-target"), project.filePath("Assets/dangling.glslv"));

    engine.buildGpuProgramCache();
    Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("Assets");

    // The good shader is written although bad names lie beside it: one bad name costs only its own
    // file.
    EXPECT_TRUE(boost::filesystem::exists(cacheFile("eba96d423be370e8d66eca538a368f08")));  // "Good.glslv"
    EXPECT_FALSE(boost::filesystem::exists(cacheFile("d032e1c673364ed8fc6927cc04304b6e"))); // "we\"ird.glslv"
    EXPECT_NE(log().find("GPU program cache: the shader name 'we\"ird.glslv' cannot be written"), std::string::npos)
        << log();
    // Bytes that are not UTF-8 are still a name OGRE can list and read.
    EXPECT_TRUE(boost::filesystem::exists(cacheFile("e1cc2e766d8b129c6eb3a3ff8f933c0e")));
}
}
