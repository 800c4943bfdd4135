/*
 * Drives a running editor through its own file dialog and checks what ends up on disk, in the
 * settings and in the editor's state. Each test starts its own EditorSession, opens the dialog
 * from a menu or through saveSceneAs, and runs a few frames so that the dialog is drawn before an
 * item is looked up. The helpers take an item's rectangle from the dialog and send mouse and text
 * events to the editor. The open scene's path and the message box's asker outlive a session, so
 * tests that depend on them set or clear them.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Platform/ChildProcess.h"
#include "Platform/MessageBox.h"

#include <OgreSceneNode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The editor's own file dialog, answered by real clicks and typing, as a user meets it.
namespace
{
const Platform::FileDialog& dialog(EditorSession& editor)
{
    return editor.window->fileDialog;
}

// Counts an item as drawn when its rectangle ends right of zero, so it relies on itemRect giving a
// maxX of zero or less for an item that is not there.
bool shows(EditorSession& editor, const std::string& item)
{
    return dialog(editor).itemRect(item).maxX > 0.0f;
}

// Clicks the middle of the item: a rectangle from 100 to 180 is clicked at 140. A failed ASSERT
// leaves only this helper, not the test that called it, so the item's name goes into the message
// to show which step broke.
void clickItem(EditorSession& editor, const std::string& item)
{
    const Platform::FileDialog::Rect r = dialog(editor).itemRect(item);
    ASSERT_GT(r.maxX, r.minX) << item << " is not drawn";
    const int x = int((r.minX + r.maxX) / 2), y = int((r.minY + r.maxY) / 2);
    editor.hover(x, y);
    editor.press(SDL_BUTTON_LEFT, x, y);
    editor.release(SDL_BUTTON_LEFT, x, y);
    editor.turns(2); // a question that opens is measured in its first frame and placed in the next
}

// Sends the text as one SDL text event to whichever field has the keyboard, so a field must be
// focused first. The event's buffer is fixed: strncpy leaves its last byte alone, and the zeroed
// event keeps that byte as the terminator. Longer text is cut there.
void typeText(EditorSession& editor, const std::string& text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(editor.window->getSdlWindow());
    std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
    editor.turns(2);
}

// The click comes first because it gives the name field the keyboard; typeText alone would type
// into whatever had it before.
void typeName(EditorSession& editor, const std::string& text)
{
    clickItem(editor, "##name");
    typeText(editor, text);
}

// A file that can't be opened reads as an empty string, so a comparison with expected text fails
// for a missing file too.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}

// Follows the folder through both uses of the dialog. Save As and Create Terrain each make a
// folder and save into it under a name typed without extension, then the second Create Terrain
// must open where the first one ended.
TEST(FileDialogsInEditor, saveAsMakesANewFolderSavesIntoItAndComesBackThere)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    editor.window->saveSceneAs();
    editor.turns(3);
    ASSERT_TRUE(shows(editor, "New Folder"));
    editor.saveWindow(screenshotFolder() + "SaveSceneAsDialog.png");

    clickItem(editor, "New Folder");
    typeText(editor, "Levels"); // the question's field has the keyboard
    editor.saveWindow(screenshotFolder() + "NewFolderQuestion.png");
    clickItem(editor, "Create");
    ASSERT_TRUE(FileSystemHelpers::pathExists(editor.project + "Assets/Levels/"));
    typeName(editor, "First");
    clickItem(editor, "OK");
    editor.turns(2);
    EXPECT_FALSE(editor.window->fileDialog.isOpen());
    EXPECT_TRUE(FileSystemHelpers::fileExists(editor.project + "Assets/Levels/First.scene"));
    // Loaded afresh from the file, so this checks what the editor wrote and not what it holds in
    // memory. The path is relative to Assets.
    EditorSettings settings;
    settings.load(editor.project + "Settings/Editor.settings");
    EXPECT_EQ("Levels/First.scene", settings.lastScene);

    // Create Terrain is another use of the dialog: it starts where its caller asks, then where it was answered.
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Terrain"}, &missing)) << missing;
    editor.turns(3);
    // Levels is listed only from its parent, so seeing it shows that this dialog began in Assets
    // and not inside Levels, where Save As ended.
    EXPECT_TRUE(shows(editor, "Levels"));
    clickItem(editor, "New Folder");
    typeText(editor, "Land");
    clickItem(editor, "Create");
    typeName(editor, "Hills");
    clickItem(editor, "OK");
    editor.turns(2);
    // The size is asserted first because begin() of an empty container must not be dereferenced.
    ASSERT_EQ(1u, engine.vegetationManager->terrainFiles.size());
    EXPECT_EQ("Land/Hills.terrain", engine.vegetationManager->terrainFiles.begin()->second);
    // Written before the dialog opens again, and only into Land, so that its name in the list
    // proves which folder is shown.
    editor.folder.writeFile("Project/Assets/Land/Marker.terrain", "x");
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Terrain"}, &missing)) << missing;
    editor.turns(3);
    EXPECT_TRUE(shows(editor, "Marker.terrain")) << "the second Create Terrain starts in the folder of the first";
    clickItem(editor, "Cancel");
}

// The typed name "Kept" matches no file as it stands; only with the extension added does it meet
// Kept.scene. The dialog must therefore complete the name before it looks for an existing file.
// The same is checked for terrains with "Hills".
TEST(FileDialogsInEditor, aNameTypedWithoutItsExtensionAsksBeforeReplacingThatFile)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    editor.folder.writeFile("Project/Assets/Kept.scene", "kept scene");
    editor.folder.writeFile("Project/Assets/Hills.terrain", "kept terrain");
    openScenePath.clear(); // an editor that ran before in this process leaves the scene it saved

    editor.window->saveSceneAs();
    editor.turns(3);
    typeName(editor, "Kept");
    clickItem(editor, "OK");
    ASSERT_TRUE(shows(editor, "Yes")) << "Save As replaced Kept.scene without asking";
    editor.saveWindow(screenshotFolder() + "ReplaceQuestion.png");
    // "No" answers only the question: the dialog must still be open afterwards, or the click on
    // Cancel would fail as not drawn.
    clickItem(editor, "No");
    clickItem(editor, "Cancel");
    EXPECT_EQ("kept scene", contents(editor.project + "Assets/Kept.scene"));

    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Terrain"}, &missing)) << missing;
    editor.turns(3);
    typeName(editor, "Hills");
    clickItem(editor, "OK");
    ASSERT_TRUE(shows(editor, "Yes")) << "Create Terrain replaced Hills.terrain without asking";
    clickItem(editor, "No");
    clickItem(editor, "Cancel");
    // The cancelled dialog must register no terrain, besides leaving the file's text as it was.
    EXPECT_TRUE(engine.vegetationManager->terrainFiles.empty());
    EXPECT_EQ("kept terrain", contents(editor.project + "Assets/Hills.terrain"));
}

// Both clicks of a double click arrive while the editor is busy with one frame: the folder still opens.
TEST(FileDialogsInEditor, aDoubleClickThatArrivesInOneFrameOpensTheFolder)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // First.scene lies inside Levels, so it can be seen only once the folder has been opened.
    editor.folder.writeFile("Project/Assets/Levels/First.scene", "scene");
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"File", "Open Scene..."}, &missing)) << missing;
    editor.turns(3);
    const Platform::FileDialog::Rect r = dialog(editor).itemRect("Levels");
    ASSERT_GT(r.maxX, r.minX);
    const int x = int((r.minX + r.maxX) / 2), y = int((r.minY + r.maxY) / 2);
    editor.hover(x, y);
    // All four events are queued with no frame run between them. Two calls of clickItem would not
    // do, as each runs frames after its release and would split the double click.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    editor.turns(6);
    EXPECT_TRUE(shows(editor, "First.scene")) << "the double click did not open Levels";
    clickItem(editor, "Cancel");
}

// "Yes" to the question about unsaved changes saves (a toast says so) and goes on to the command, which may open a
// file dialog in the same frame; an untitled scene first asks where to save through the dialog. Every command
// that asks, with a scene that has a file and with an untitled one, as the user meets them.
TEST(FileDialogsInEditor, yesToSaveChangesSavesAndGoesOnWhateverDialogOpensOrClosesWithTheToast)
{
    const std::string commands[] = {"Open Scene...", "New Scene", "Open Project...", "Exit"};
    for (const std::string& command : commands)
    {
        // Four commands with both kinds of scene make eight passes, each with a fresh editor and
        // project state.
        for (const bool titled : {true, false})
        {
            SCOPED_TRACE(command + (titled ? ", a scene with a file" : ", an untitled scene"));
            EditorSession editor;
            ASSERT_TRUE(editor.start());
            editor.turns(2);
            openScenePath.clear(); // an editor that ran before in this process leaves the scene it saved
            std::vector<std::string> launched;
            // Stands in for starting a real program: it notes the program's path and reports
            // success, so the editor goes on as if the launch had worked.
            editor.window->launchProgram = [&](const std::string& program, const std::vector<std::string>&)
            {
                launched.push_back(program);
                Platform::ChildProcess::Result result;
                result.started = true;
                return result;
            };
            // Saving as "Main" up front gives the scene its file, so the later "Yes" can save
            // without a dialog.
            if (titled)
            {
                editor.window->saveSceneAs();
                editor.turns(3);
                typeName(editor, "Main");
                clickItem(editor, "OK");
            }
            std::vector<std::string> questions;
            // Answers "Yes" at once and keeps each question's text, so that the number and the
            // wording can be checked below.
            Platform::MessageBox::setAsker(
                [&](const std::string& title, const std::string& text)
                {
                    questions.push_back(title + ": " + text);
                    return Platform::MessageBox::Answer::Yes;
                });
            std::string missing;
            // The new object is the unsaved change that makes the command ask. Its name is kept to
            // be searched for in the saved file.
            ASSERT_TRUE(clickMenu(editor, {"Create Object", "Empty"}, &missing)) << missing;
            ASSERT_TRUE(editor.window->sceneModified);
            ASSERT_EQ(1u, selectionManager->getSelectedObjects().size());
            const std::string created = selectionManager->getSelectedObjects().front()->getName();

            ASSERT_TRUE(clickMenu(editor, {"File", command}, &missing)) << missing;
            editor.turns(3);
            if (!titled)
            {
                ASSERT_TRUE(shows(editor, "OK")) << "no Save As dialog for the untitled scene";
                typeName(editor, "Untitled");
                clickItem(editor, "OK");
            }
            editor.turns(2);
            // The asker refers to questions, which ends with this pass, so it is removed before
            // then.
            Platform::MessageBox::setAsker({});
            ASSERT_EQ(1u, questions.size());
            EXPECT_EQ(std::string("Save scene: Do you want to save the changes you made to ") +
                          (titled ? "Main.scene" : "Untitled") + "?",
                      questions[0]);
            const std::string saved = editor.project + (titled ? "Assets/Main.scene" : "Assets/Untitled.scene");
            EXPECT_NE(std::string::npos, contents(saved).find(created)) << saved << " lacks the new object";
            EXPECT_FALSE(editor.window->sceneModified);
            const std::vector<Toast>& toasts = ToastNotifications::getToasts();
            // The size is tested first, so the second toast is read only when there is one.
            EXPECT_TRUE(toasts.size() > 1 && toasts[1].text == "Scene saved");
            EXPECT_EQ(command == "Open Scene...", editor.window->fileDialog.isOpen());
            // Open Project... is expected to launch one program and also quit this editor; Exit
            // quits without launching.
            EXPECT_EQ(command == "Exit" || command == "Open Project...", editor.window->quit);
            EXPECT_EQ(command == "Open Project..." ? 1u : 0u, launched.size());
            if (command == "Open Scene...")
            {
                ASSERT_TRUE(shows(editor, "Cancel"));
                clickItem(editor, "Cancel");
                EXPECT_FALSE(editor.window->fileDialog.isOpen());
            }
        }
    }
}
