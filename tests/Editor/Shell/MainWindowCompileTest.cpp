/*
 * Checks what compiling the project's scripts does to the running editor: the toast, the console
 * lines and the script objects already in the scene. A failed compile must leave the loaded
 * assembly and its objects untouched, while a successful one replaces both and carries over only
 * the saved field values. Each compile is followed by an editor turn before its results are read,
 * and broken scripts are written into the project's Assets folder to make it fail.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <gtest/gtest.h>
#include <mono/metadata/image.h>

#include <string>

namespace
{
std::string consoleText()
{
    std::string text;
    for (const ConsoleMessage& message : consoleWindow->messages)
        text += std::to_string(message.type) + " " + message.text + "\n";
    return text;
}

// The text and the type must match in the same message; `part` may stand anywhere in it.
bool consoleHas(const std::string& part, ConsoleWindow::LogMessageType type)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text.find(part) != std::string::npos && message.type == type)
            return true;
    return false;
}

// The text of the newest toast (the lowest, next to the list's head), "" without one.
std::string lastToast()
{
    const std::vector<Toast>& toasts = ToastNotifications::getToasts();
    // Entry 0 is the list's head and not a toast, so a list of one entry has nothing to show and
    // the newest toast is at index 1.
    return toasts.size() < 2 ? std::string() : toasts[1].text;
}

int intField(ScriptInstance* script, const std::string& name)
{
    for (const ScriptFieldInfo& field : engine.scriptRuntime->getScriptFields(script))
        if (field.name == name)
            return field.value.intValue;
    // Stands for a field that was not found; the tests use only positive values, so the two cannot
    // be confused.
    return -1;
}

// Writes into the running object only. savedFields is not touched, so the value does not survive a
// reload.
void setIntField(ScriptInstance* script, const std::string& name, int value)
{
    ScriptFieldInfo field;
    field.name = name;
    field.typeName = "System.Int32";
    field.value.intValue = value;
    engine.scriptRuntime->writeField(script, field);
}

// The initial values 3 and 1 differ from the 7 and 4 the test sets, so each value read back tells
// where it came from.
const char* const moverScript = "using OrvikEngine;\n"
                                "namespace Game\n"
                                "{\n"
                                "    public class Mover : MonoBehaviour\n"
                                "    {\n"
                                "        public int speed = 3;\n"
                                "        public int lives = 1;\n"
                                "    }\n"
                                "}\n";
}

TEST(CompileScripts, aFailedCompileSaysSoAndThePreviousAssemblysObjectsGoOnWithTheirValues)
{
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Scripts/Mover.cs", moverScript);
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    ScriptRuntime* scripts = engine.scriptRuntime;
    EXPECT_EQ(lastToast(), "") << "a start-up that compiled is not worth a toast";
    EXPECT_EQ(std::string(mono_image_get_filename(scripts->engineImage)),
              editor.project + "Project/bin/Debug/OrvikEngine.dll");
    // The class is found by its bare name, although it is declared inside the namespace Game.
    MonoClass* moverClass = scripts->findScriptClass("Mover");
    ASSERT_NE(moverClass, nullptr) << consoleText();

    // A script in the scene: one value saved, one only set on the running object.
    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Walker");
    auto* script = new ScriptInstance(node);
    script->className = "Mover";
    script->scriptClass = moverClass;
    script->createInstance();
    asGameObject(node)->scriptInstances.push_back(script);
    ScriptFieldInfo& saved = script->savedFields["speed"];
    saved.name = "speed";
    saved.typeName = "System.Int32";
    saved.value.intValue = 7;
    // Copies the saved speed of 7 over the initial 3 in the running object.
    scripts->applyScriptFields(script);
    setIntField(script, "lives", 4);
    MonoObject* object = script->managedObject;
    ASSERT_NE(object, nullptr);

    // A string cannot initialise an int, which is error CS0029. The literal starts at column 59 of
    // the first line, hence the "(1,59)" expected below.
    editor.folder.writeFile("Project/Assets/Scripts/Broken.cs",
                            "public class Broken : OrvikEngine.MonoBehaviour { int x = \"text\"; }\n");
    editor.window->compileScripts();
    editor.turns(1);
    // The console's error line and the toast, as the user sees them.
    editor.saveWindow(screenshotFolder() + "CompileFailed.png");
    EXPECT_EQ(lastToast(), "Compiling failed");
    EXPECT_TRUE(consoleHas("The scripts did not compile (exit code 1); the game assembly of the previous compile is "
                           "kept",
                           ConsoleWindow::Error))
        << consoleText();
    EXPECT_TRUE(consoleHas("Broken.cs(1,59): error CS0029", ConsoleWindow::Error)) << consoleText();
    // The same object and class pointers as before show that nothing was reloaded, not even with
    // equal values.
    EXPECT_EQ(script->managedObject, object) << "the object of the previous compile goes on";
    EXPECT_EQ(script->scriptClass, moverClass);
    EXPECT_EQ(intField(script, "speed"), 7);
    EXPECT_EQ(intField(script, "lives"), 4) << "a value set on the running object is not lost";
    EXPECT_EQ(scripts->findScriptClass("Mover"), moverClass);

    // Mended: the reload gives the script an object of the new compile with its saved value.
    editor.folder.writeFile("Project/Assets/Scripts/Broken.cs", "public class Broken : OrvikEngine.MonoBehaviour {}\n");
    editor.window->compileScripts();
    editor.turns(1);
    EXPECT_EQ(lastToast(), "Compiling finished");
    // The successful compile no longer shows the failure of the one before it.
    EXPECT_FALSE(consoleHas("did not compile", ConsoleWindow::Error)) << consoleText();
    EXPECT_NE(scripts->findScriptClass("Broken"), nullptr);
    ASSERT_NE(script->managedObject, nullptr);
    // The new assembly brings a new class, so a class pointer kept from before the reload must not
    // be used any more.
    EXPECT_NE(script->scriptClass, moverClass);
    EXPECT_EQ(intField(script, "speed"), 7);
    // Only speed was in savedFields. The 4 set on the old object is gone, and lives is back at its
    // initial 1.
    EXPECT_EQ(intField(script, "lives"), 1);
}

TEST(CompileScripts, aProjectWhoseFirstCompileFailsStartsWithoutAGameAssemblyAndSaysSo)
{
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Broken.cs", "public class Broken { int x = \"text\"; }\n");
    // The broken script does not keep the editor from starting.
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    EXPECT_EQ(lastToast(), "Compiling failed");
    EXPECT_TRUE(consoleHas("The scripts did not compile (exit code 1); there is no game assembly yet",
                           ConsoleWindow::Error))
        << consoleText();
    EXPECT_TRUE(engine.scriptRuntime->isLoaded()) << "the engine assembly is open all the same";
    // Without a game assembly there are no script classes to offer.
    EXPECT_TRUE(engine.scriptRuntime->scriptClasses.empty());
}
