/*
 * Checks how the editor takes in assets and scripts that changed on disk while it was running.
 * Changes are gathered in the window's changedFiles list and in flags such as scriptsChanged,
 * which are guarded by changedFilesLock because the file watcher reports from outside the test's
 * own flow. They are acted on when the window gains the focus, so the tests change a file, wait
 * for the watcher or record the change by hand, and then call focusEditor(). Afterwards they look
 * at the Ogre resources, the scene, the script objects and the console.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/OgreExtensions/SubEntityData.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Import/TestModels.h"

#include <OgreEntity.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
// Plays the user coming back to the editor. The event carries the id of the editor's own window,
// and SDL copies it into its queue, so the local variable may go. The two turns give the event and
// the work it sets off time to run.
void focusEditor(EditorSession& editor)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    event.window.windowID = SDL_GetWindowID(editor.window->getSdlWindow());
    SDL_PushEvent(&event);
    editor.turns(2);
}

// A binary PPM, which the tests can write before the engine (and with it every image codec) has started.
std::string ppm(int size, unsigned char red, unsigned char green, unsigned char blue)
{
    // The header is the mark P6, the width and height and the highest value 255; three bytes per
    // pixel follow, so size 2 gives 12 bytes of colour.
    std::string bytes = "P6\n" + std::to_string(size) + " " + std::to_string(size) + "\n255\n";
    // The braces build a string of exactly three chars, so a colour value of 0 is kept as a byte
    // and does not end the text.
    for (int pixel = 0; pixel < size * size; ++pixel)
        bytes += std::string{char(red), char(green), char(blue)};
    return bytes;
}

// Uses Ogre's image codecs, so it can be called only once the engine has started. The extension in
// `path` selects the format.
void writeImage(const std::string& path, int size, const Ogre::ColourValue& colour)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Ogre::Image image(Ogre::PF_BYTE_RGB, size, size);
    image.setTo(colour);
    image.save(path);
}

// The folder must exist, since the iterator throws otherwise. The tests expect an empty result
// after a reload, meaning that its dump was deleted.
std::vector<std::string> dumpsIn(const std::string& folder)
{
    std::vector<std::string> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dump")
            dumps.push_back(entry.path().string());
    return dumps;
}

// The text and the type must match in the same message; `part` may stand anywhere in it.
bool consoleHas(const std::string& part, ConsoleWindow::LogMessageType type)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find(part) != std::string::npos && message.type == type)
            return true;
    return false;
}

std::string consoleText()
{
    std::string text;
    for (const ConsoleMessage& message : consoleWindow->messages)
        text += std::to_string(message.type) + " " + message.text + "\n";
    return text;
}

// Also the reference for comparing a program's stored source, so it must match the file's text
// exactly.
const char* const TINT_SHADER = "uniform vec4 tint;\nvoid main()\n{\n    gl_FragColor = tint;\n}\n";
}

TEST(HotReload, aFocusWithNothingChangedLeavesTheConsoleAlone)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    consoleWindow->clear();
    // A marker line: a focus that cleared the console or logged something would change the count
    // of one or the text.
    consoleWindow->log("kept", ConsoleWindow::Information);
    focusEditor(editor);
    ASSERT_EQ(1u, consoleWindow->messages.size()) << consoleText();
    EXPECT_EQ("kept", consoleWindow->messages[0].text);
}

TEST(HotReload, aChangedScriptSeenByTheWatcherIsRecompiledOnFocusAndItsObjectsGetTheNewClass)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    // The compile of the start-up has ended: nothing in the console says it goes on (it once did for good).
    EXPECT_FALSE(consoleHas("Compiling scripts...", ConsoleWindow::Information)) << consoleText();
    ASSERT_TRUE(editor.window->fileWatcher.isRunning());
    // A node whose script was saved before the script was compiled keeps the class name.
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Walker");
    // Only the class name is set. The class and the object stay unset until the reload finds a
    // compiled Mover.
    auto* script = new ScriptInstance(node);
    script->className = "Mover";
    ScriptFieldInfo& saved = script->savedFields["speed"];
    saved.name = "speed";
    saved.typeName = "System.Int32";
    // Differs from the initial 3 in the script, so reading 7 later proves that the saved value was
    // applied.
    saved.value.intValue = 7;
    asGameObject(node)->scriptInstances.push_back(script);

    // Written after the start, so the real watcher has to notice it; nothing is recorded by hand
    // here.
    editor.folder.writeFile("Project/Assets/Scripts/Mover.cs",
                            "using OrvikEngine;\npublic class Mover : MonoBehaviour\n{\n    public int speed = 3;\n}\n");
    bool seen = false;
    // Polls up to 500 times with 10 ms between, about 5 s in all, and ends as soon as the flag is
    // up.
    for (int attempt = 0; attempt < 500 && !seen; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Taken after the sleep and released at the end of each round, so the watcher can get the
        // lock while the test sleeps.
        std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
        seen = editor.window->scriptsChanged;
    }
    ASSERT_TRUE(seen) << "waited 5 s for the watcher to report Scripts/Mover.cs";
    {
        // The block releases the lock before focusEditor(), since the reload works on the same
        // fields and a std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
        EXPECT_TRUE(editor.window->changedFiles.empty()) << "a script never enters the changed-file list";
    }
    focusEditor(editor);

    bool toast = false;
    // Other toasts may be in the list as well, so the whole list is searched.
    for (const Toast& shown : ToastNotifications::getToasts())
        toast = toast || shown.text == "Compiling finished";
    EXPECT_TRUE(toast);
    EXPECT_TRUE(FileSystemHelpers::fileExists(editor.project + "Project/bin/Debug/MainAssembly.dll"));
    EXPECT_FALSE(consoleHas("error", ConsoleWindow::Error)) << consoleText();
    EXPECT_FALSE(consoleHas("Compiling scripts...", ConsoleWindow::Information)) << consoleText();
    // Both were unset before the focus, so the reload has bound the script to the newly compiled
    // class.
    EXPECT_NE(nullptr, script->scriptClass);
    EXPECT_NE(nullptr, script->managedObject);
    // Three outcomes can be told apart: -1 for no such field, 3 for an object without the saved
    // value, and 7 for the right one.
    int speed = -1;
    for (const ScriptFieldInfo& field : engine.scriptRuntime->getScriptFields(script))
    {
        if (field.name == "speed")
            speed = field.value.intValue;
    }
    EXPECT_EQ(7, speed) << "the saved value is written into the new object";
    std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
    EXPECT_FALSE(editor.window->scriptsChanged);
}

TEST(HotReload, aChangedShaderIsRecompiledWithItsErrorsInTheConsoleAndALineBreakOnlyChangeIsLeftAlone)
{
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Shaders/Tint.glslf", TINT_SHADER);
    ASSERT_TRUE(editor.start());
    auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    // The engine declared the program from its file at start-up.
    Ogre::HighLevelGpuProgramPtr program = Ogre::static_pointer_cast<Ogre::HighLevelGpuProgram>(
        programs.getResourceByName("Shaders/Tint.glslf", "Assets"));
    ASSERT_TRUE(program);
    // Loading reads the source from the file, which gives the reload something to compare the new
    // text with.
    program->load();
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("TintTest", "Assets");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // The pass refers to the program by name; the test checks later that a failed compile does not
    // detach it.
    pass->setFragmentProgram("Shaders/Tint.glslf");
    editor.turns(1);

    // Only the line breaks differ: nothing is compiled, nothing is logged.
    editor.folder.writeFile("Project/Assets/Shaders/Tint.glslf", "uniform vec4 tint;\n\nvoid main()\n{\n\n    gl_FragColor = tint;\n}");
    // Records the change directly, without waiting for the watcher. The path is relative to the
    // Assets folder, as is the resource name.
    editor.window->addChangedFile("Shaders/Tint.glslf");
    focusEditor(editor);
    EXPECT_TRUE(consoleWindow->messages.empty()) << consoleText();
    // The program still holds the old text, line breaks included, which shows that the new file
    // was not taken over.
    EXPECT_EQ(TINT_SHADER, program->getSource());

    // The undeclared name makes the compile fail, and it turns up in the driver's message, where
    // the test looks for it.
    const std::string broken = "void main()\n{\n    gl_FragColor = undeclaredColour;\n}\n";
    editor.folder.writeFile("Project/Assets/Shaders/Tint.glslf", broken);
    editor.window->addChangedFile("Shaders/Tint.glslf");
    focusEditor(editor);
    // The new source is kept even though it does not compile.
    EXPECT_EQ(broken, program->getSource());
    ASSERT_FALSE(consoleWindow->messages.empty());
    EXPECT_TRUE(consoleHas("Shaders/Tint.glslf: ", ConsoleWindow::Error)) << consoleText();
    EXPECT_TRUE(consoleHas("undeclaredColour", ConsoleWindow::Error)) << consoleText();
    // Position 0 means that each line begins with the file it belongs to, also when the log has
    // several lines.
    for (const ConsoleMessage& message : consoleWindow->messages)
        EXPECT_EQ(0u, message.text.find("Shaders/Tint.glslf: ")) << message.text;
    EXPECT_EQ("Shaders/Tint.glslf", pass->getFragmentProgramName());

    // Fixed again, it compiles without a line in the console.
    editor.folder.writeFile("Project/Assets/Shaders/Tint.glslf", TINT_SHADER);
    editor.window->addChangedFile("Shaders/Tint.glslf");
    focusEditor(editor);
    EXPECT_FALSE(consoleHas("error", ConsoleWindow::Error)) << consoleText();
    EXPECT_FALSE(program->hasCompileError());
    // The material manager would otherwise keep the material and, through its pass, the reference
    // to the program.
    Ogre::MaterialManager::getSingleton().remove(material);
}

TEST(HotReload, shaderLogLinesAreColouredByWhatTheySay)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    consoleWindow->clear();
    // Four lines, one of them empty: the empty one gives no message, so three remain. The word
    // "error" makes an Error, "warning" a Warning, and a line with neither is Information.
    editor.window->logShaderErrors("Shaders/A.glslv", "0:3(1): error: syntax\n\n0:4(2): warning: unused\nnote\n");
    ASSERT_EQ(3u, consoleWindow->messages.size());
    EXPECT_EQ("Shaders/A.glslv: 0:3(1): error: syntax", consoleWindow->messages[0].text);
    EXPECT_EQ(ConsoleWindow::Error, consoleWindow->messages[0].type);
    EXPECT_EQ(ConsoleWindow::Warning, consoleWindow->messages[1].type);
    EXPECT_EQ(ConsoleWindow::Information, consoleWindow->messages[2].type);
}

TEST(HotReload, aChangedImageWithACapitalExtensionIsReloadedAfterTheFrame)
{
    EditorSession editor;
    // The file must be there before the start, when no image codec is available yet, hence the
    // hand-made PPM. Its width of 2 against the later 4 tells the two versions apart.
    editor.folder.writeFile("Project/Assets/Textures/Tile.PPM", ppm(2, 255, 0, 0));
    ASSERT_TRUE(editor.start());
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("TileTest", "Assets");
    material->getTechnique(0)->getPass(0)->createTextureUnitState("Textures/Tile.PPM");
    // Loads the texture along with the material, so there is an old version to replace.
    material->load();
    Ogre::TexturePtr before = Ogre::TextureManager::getSingleton().getByName("Textures/Tile.PPM", "Assets");
    ASSERT_TRUE(before);
    EXPECT_EQ(2u, before->getWidth());

    editor.folder.writeFile("Project/Assets/Textures/Tile.PPM", ppm(4, 0, 0, 255));
    editor.window->addChangedFile("Textures/Tile.PPM");
    focusEditor(editor);
    Ogre::TexturePtr after = Ogre::TextureManager::getSingleton().getByName("Textures/Tile.PPM", "Assets");
    ASSERT_TRUE(after);
    EXPECT_EQ(4u, after->getWidth());
    // `before` still holds the old texture, so its address cannot have been given to the new one
    // and the comparison is sound.
    EXPECT_NE(before.get(), after.get());
    // The material must use the new texture too; having it only in the manager would leave the old
    // image on screen.
    EXPECT_EQ(4u, material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_getTexturePtr()->getWidth());
    Ogre::MaterialManager::getSingleton().remove(material);
}

namespace
{
// A project whose model is declared at start-up and whose scene, with a lightmap, uses it.
class ModelReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the start, so that the engine declares the model as a resource and
        // getByName() finds it.
        editor.folder.writeFile("Project/Assets/Props/Crate.fbx",
                                TestModels::binaryFbx(*TestModels::cubeScene(false, false)));
        ASSERT_TRUE(editor.start());
        FBXScenePtr model = FBXSceneManager::getSingleton().getByName("Props/Crate.fbx", "Assets");
        ASSERT_TRUE(model);
        // Imported here because the entity below needs the index of the node "Cube", which is
        // looked up in the imported scene.
        ASSERT_TRUE(model->importModel());
        SEntity crate;
        crate.objectType = SceneObjectType::Entity;
        crate.name = crate.alias = "Crate";
        crate.parentName = "Ogre/SceneRoot";
        crate.scale = SVector3{1.0f, 1.0f, 1.0f};
        crate.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
        crate.fromModel = true;
        crate.modelPath = "Props/Crate.fbx";
        crate.meshIndex = model->fbxScene->findNode("Cube");
        crate.subEntities.push_back(SSubEntity{0, "BaseWhite", ""});
        SScene scene;
        scene.entities.push_back(crate);
        // The lightmap folder bears the scene's name: Levels/Yard.scene goes with
        // Levels/Yard/Lightmaps/. The image is written before the scene is opened, so that it is
        // there to be found.
        writeImage(editor.project + "Assets/Levels/Yard/Lightmaps/Crate0.png", 2, Ogre::ColourValue::White);
        scenePath = editor.project + "Assets/Levels/Yard.scene";
        writeSceneFile(scenePath, scene);
        editor.window->openScene(scenePath);
        editor.turns(1);
        // Checked here, since the edit below and the tests themselves ask for this node by name.
        ASSERT_TRUE(engine.sceneManager->hasSceneNode("Crate"));
        // An edit that was never saved.
        engine.sceneManager->getSceneNode("Crate")->setPosition(1, 2, 3);
    }

    EditorSession editor;
    std::string scenePath;
};
}

TEST_F(ModelReloadTest, aChangedModelRebuildsTheSceneFromADumpUnderItsOwnPath)
{
    editor.window->addChangedFile("Props/Crate.fbx");
    // A file that is no known model: it must neither stop the reload of the other one nor leave a
    // line in the console.
    editor.window->addChangedFile("Props/NotLoaded.fbx");
    focusEditor(editor);

    EXPECT_TRUE(consoleWindow->messages.empty()) << consoleText();
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("Crate"));
    EXPECT_TRUE(engine.sceneManager->getSceneNode("Crate")->getPosition().positionEquals(Ogre::Vector3(1, 2, 3)))
        << "unsaved edits are part of the reload";
    // The path is kept in three places and shown in the title. The scene is read back from a dump,
    // so each of them could end up with the dump's path instead.
    EXPECT_EQ(scenePath, engine.currentScenePath);
    EXPECT_EQ(scenePath, engine.navigationManager->scenePath);
    EXPECT_EQ(scenePath, openScenePath);
    EXPECT_STREQ("Orvik Engine - Yard.scene [OpenGL]", SDL_GetWindowTitle(editor.window->getSdlWindow()));
    // The lightmap is found by the real scene's name, as it would not be by the dump's.
    auto* crate = static_cast<Ogre::Entity*>(engine.sceneManager->getSceneNode("Crate")->getAttachedObject(0));
    // Without a lightmap this is null, and reading its name on the next line would crash, hence
    // the ASSERT.
    ASSERT_TRUE(SubEntityData::getLightmapTexture(crate->getSubEntity(0)));
    EXPECT_EQ("Levels/Yard/Lightmaps/Crate0.png", SubEntityData::getLightmapTexture(crate->getSubEntity(0))->getName());
    // The dump serves one reload and is deleted once the scene is back.
    EXPECT_TRUE(dumpsIn(tempPath).empty());
}

TEST_F(ModelReloadTest, aSceneThatCannotBeDumpedStaysAsItIsAndIsReported)
{
    // A plain file takes the place of the temporary folder, so the folder cannot be created again
    // and writing the dump fails.
    std::filesystem::remove_all(tempPath);
    editor.folder.writeFile("Project/Temp", "a file where the folder was");
    editor.window->addChangedFile("Props/Crate.fbx");
    focusEditor(editor);
    EXPECT_TRUE(consoleHas("Reload: the scene cannot be saved for its reload, so it is left as it is", ConsoleWindow::Error))
        << consoleText();
    // The node and its unsaved position are still there: the scene must not be cleared before its
    // dump has been written.
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("Crate"));
    EXPECT_TRUE(engine.sceneManager->getSceneNode("Crate")->getPosition().positionEquals(Ogre::Vector3(1, 2, 3)));
    EXPECT_EQ(scenePath, engine.currentScenePath);
}

TEST_F(ModelReloadTest, aDamagedModelStillGivesTheSceneBackWithItsEdits)
{
    // Replaces the model's bytes with plain text, so the scene can be dumped but the model cannot
    // be imported again.
    editor.folder.writeFile("Project/Assets/Props/Crate.fbx", "not a model at all");
    editor.window->addChangedFile("Props/Crate.fbx");
    focusEditor(editor);
    // The model cannot be imported again, but the scene and its unsaved edit come back under their own path.
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("Crate"));
    EXPECT_TRUE(engine.sceneManager->getSceneNode("Crate")->getPosition().positionEquals(Ogre::Vector3(1, 2, 3)));
    EXPECT_EQ(scenePath, engine.currentScenePath);
    EXPECT_TRUE(dumpsIn(tempPath).empty());
    // Further frames show that the scene can still be drawn with its damaged model.
    editor.turns(2);
}

TEST(HotReload, afterTheWatcherLostEventsEveryAssetWrittenSinceTheLastReloadIsReloadedAndTheScriptsCompiled)
{
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Shaders/Tint.glslf", TINT_SHADER);
    ASSERT_TRUE(editor.start());
    auto& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::HighLevelGpuProgramPtr program = Ogre::static_pointer_cast<Ogre::HighLevelGpuProgram>(
        programs.getResourceByName("Shaders/Tint.glslf", "Assets"));
    ASSERT_TRUE(program);
    program->load();
    editor.turns(1);
    // A hot reload with nothing to do, so that the shader written below is newer than the last
    // reload.
    focusEditor(editor);

    // Written while the watcher's queue overflowed: no record of its own tells of it.
    editor.window->fileWatcher.stop();
    // Differs from the first version by more than line breaks, since such a change would be
    // ignored.
    const std::string changed = "uniform vec4 tint;\nvoid main()\n{\n    gl_FragColor = tint * 0.5;\n}\n";
    editor.folder.writeFile("Project/Assets/Shaders/Tint.glslf", changed);
    {
        // With the watcher stopped and the list empty, the overflow flag set here is all that can
        // lead the reload to the changed file.
        std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
        ASSERT_TRUE(editor.window->changedFiles.empty());
        editor.window->watcherOverflowed = true;
    }
    // Counts the toasts, since one from the compile at start-up may still be in the list; finding
    // one would not prove a new compile.
    const auto compiles = [] {
        int count = 0;
        for (const Toast& toast : ToastNotifications::getToasts())
            count += toast.text == "Compiling finished" ? 1 : 0;
        return count;
    };
    const int before = compiles();
    focusEditor(editor);
    // Nothing named this file, so it can only have been found by looking through the assets for
    // recent changes.
    EXPECT_EQ(changed, program->getSource()) << "reloaded as written since the last hot reload";
    EXPECT_EQ(compiles(), before + 1) << "the scripts were compiled again";
    std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
    EXPECT_FALSE(editor.window->watcherOverflowed);
}

TEST(HotReload, theRemovedAssetsFolderIsToldAndStaysToldWhenItsScriptsAreRecompiled)
{
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Scripts/Mover.cs",
                            "using OrvikEngine;\npublic class Mover : MonoBehaviour\n{\n}\n");
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    ASSERT_TRUE(editor.window->fileWatcher.isRunning());
    // Removes the folder together with its script, so two reports are due: the folder is gone and
    // a script changed.
    std::filesystem::remove_all(editor.project + "Assets");
    bool gone = false;
    for (int attempt = 0; attempt < 500 && !gone; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> lock(editor.window->changedFilesLock);
        // The two flags may go up at different times, so the loop waits until both are set; the
        // focus then has to handle them together.
        gone = editor.window->assetsFolderGone && editor.window->scriptsChanged;
    }
    ASSERT_TRUE(gone) << "waited 5 s for the watcher to report the folder and its script gone";
    focusEditor(editor);
    editor.turns(2);
    const std::string told = "The assets folder " + editor.project +
                             "Assets/ was removed or moved away; changes to assets are no longer seen until the "
                             "project is opened again";
    // The recompile belongs to the same focus, and the message must still be in the console after
    // it.
    EXPECT_TRUE(consoleHas(told, ConsoleWindow::Error)) << consoleText();
    // Told once.
    focusEditor(editor);
    // Counts exact matches over the whole console: the second focus must neither repeat the
    // message nor remove it.
    EXPECT_EQ(1, std::count_if(consoleWindow->messages.begin(), consoleWindow->messages.end(),
                               [&](const ConsoleMessage& message) { return message.text == told; }));
    editor.stop();
}
