/*
 * Makes an instance of a C# script that locks and hides the cursor in its constructor, inside a
 * running editor, and checks that SDL's mouse state stays as it was. The script's own view is read
 * from the console, the real state from SDL, and a simulated press then shows that ImGui still
 * receives the mouse.
 */
#include "Support/Editor/EditorSession.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

namespace
{
// Logs the two values after setting them, so the test learns what the script itself reads back.
const char* const mouseLookScript =
    "using OrvikEngine;\n"
    "public class MouseLook : MonoBehaviour\n"
    "{\n"
    "    public MouseLook()\n"
    "    {\n"
    "        Cursor.locked = true;\n"
    "        Cursor.visible = false;\n"
    "        Debug.Log(\"MouseLook has the cursor: \" + Cursor.locked + \", shown: \" +\n"
    "                  Cursor.visible);\n"
    "    }\n"
    "}\n";

// Wants the whole text and the type to match; a message that merely contains the text does not
// count.
bool consoleHas(const std::string& text, ConsoleWindow::LogMessageType type)
{
    for (const ConsoleMessage& message : consoleWindow->messages)
        if (message.text == text && message.type == type)
            return true;
    return false;
}
}

// A first-person script asks for the mouse as soon as it is made, which happens in the editor: the editor's own
// mouse must stay free and visible, and the user goes on pointing and clicking.
TEST(ScriptMouseInEditor, aScriptThatGrabsTheMouseInItsConstructorLeavesTheEditorsMouseFree)
{
    EditorSession editor;
    editor.folder.writeFile("Project/Assets/Scripts/MouseLook.cs", mouseLookScript);
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    MonoClass* mouseLook = engine.scriptRuntime->findScriptClass("MouseLook");
    ASSERT_NE(mouseLook, nullptr);

    Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode("Player");
    auto* script = new ScriptInstance(node);
    script->className = "MouseLook";
    script->scriptClass = mouseLook;
    // Runs the constructor, and with it the request for the mouse, so class name and class must be
    // set before.
    script->createInstance();
    asGameObject(node)->scriptInstances.push_back(script);
    ASSERT_NE(script->managedObject, nullptr);
    editor.turns(2);

    EXPECT_TRUE(consoleHas("MouseLook has the cursor: True, shown: False", ConsoleWindow::Information))
        << "the script's log reaches the console";
    // The script was told True and False, yet SDL must report neither a captured nor a hidden
    // pointer.
    EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    const int x = editor.sceneCentreX(), y = editor.sceneCentreY();
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    EXPECT_EQ(int(ImGui::GetIO().MousePos.x), x);
    EXPECT_EQ(int(ImGui::GetIO().MousePos.y), y);
    // Checked between press and release, while the button is still down.
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.saveWindow(screenshotFolder() + "ScriptMouseInEditor.png");
}
