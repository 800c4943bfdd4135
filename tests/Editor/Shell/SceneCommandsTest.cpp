/*
 * Runs the real editor through its menus, shortcuts and window events and checks what the scene
 * commands leave behind: the window title, the path globals, the files on disk, the console, the
 * toasts and the undo stack. Each test starts its own EditorSession; scripted callbacks stand in
 * for the native file dialog and message box, and record what was asked. The usual path is to make
 * a change, press a key or click a menu item, let a frame or two pass, then check. That frame
 * matters because opening a scene is put off until the following turn.
 */
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/MenuDriver.h"

#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorSettings.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/SceneViewWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Editor/Shell/Undo.h"
#include "Engine/Services/Engine.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Platform/FileDialog.h"
#include "Platform/MessageBox.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <boost/filesystem.hpp>

#include <algorithm>

namespace
{
// Answers every file dialog with the next path of the list (empty: cancelled) and keeps the requests.
struct DialogScript
{
    // The callback captures this, so the script has to stay at one address while it is installed;
    // use it as a local variable.
    explicit DialogScript(std::vector<std::string> paths) : answers(std::move(paths))
    {
        Platform::FileDialog::setAnswerer([this](const Platform::FileDialog::Request& request) {
            requests.push_back(request);
            Platform::FileDialog::Result result;
            if (next < answers.size() && !answers[next].empty())
            {
                result.ok = true;
                result.path = answers[next];
            }
            // Counts requests past the end of the list too, so a dialog nobody planned for is
            // answered as cancelled. With {two, two} the third request finds next at 2, equal to
            // the size, and gets ok as false.
            ++next;
            return result;
        });
    }
    // The installed callback points into this object, so it must go before the object does. An
    // empty callback is set rather than an earlier script's, so lifetimes of two scripts should
    // not overlap.
    ~DialogScript() { Platform::FileDialog::setAnswerer({}); }
    std::vector<std::string> answers;
    size_t next = 0;
    std::vector<Platform::FileDialog::Request> requests;
};

// Gives the same answer to every message box question and keeps the questions as "title: text".
// Tests put it in a block of its own when the answer has to change halfway, because the destructor
// removes the callback.
struct AskScript
{
    explicit AskScript(Platform::MessageBox::Answer answer)
    {
        Platform::MessageBox::setAsker([this, answer](const std::string& title, const std::string& text) {
            questions.push_back(title + ": " + text);
            return answer;
        });
    }
    ~AskScript() { Platform::MessageBox::setAsker({}); }
    std::vector<std::string> questions;
};

// Asks SDL for the title the window really carries, not for what the editor believes it has set.
std::string title(EditorSession& editor)
{
    return SDL_GetWindowTitle(editor.window->getSdlWindow());
}

// Loads the settings file afresh on each call, so it shows what has reached the disk. The value is
// relative to the assets folder: Assets/Levels/Two.scene is stored as "Levels/Two.scene".
std::string lastScene(EditorSession& editor)
{
    EditorSettings settings;
    settings.load(editor.project + "Settings/Editor.settings");
    return settings.lastScene;
}

// Holds the modifiers down around the key and lets them go in reverse order, so the shortcut sees
// them and none stays pressed for the next one. Tests check saves and new scenes straight after
// this call, while an open needs one more turn.
void ctrlKey(EditorSession& editor, SDL_Scancode key, bool shift = false)
{
    editor.key(SDL_SCANCODE_LCTRL, true);
    if (shift)
        editor.key(SDL_SCANCODE_LSHIFT, true);
    editor.key(key, true);
    editor.key(key, false);
    if (shift)
        editor.key(SDL_SCANCODE_LSHIFT, false);
    editor.key(SDL_SCANCODE_LCTRL, false);
}

// Compares the whole text, so a toast that merely contains the words does not count.
bool hasToast(const std::string& text)
{
    const std::vector<Toast>& toasts = ToastNotifications::getToasts();
    return std::any_of(toasts.begin(), toasts.end(), [&](const Toast& toast) { return toast.text == text; });
}

// Finds the new node through the selection, since creating an object selects it. Returns nullptr
// unless exactly one object is selected, and a failed menu click does not stop the test here, so
// callers that use the node must assert on it. Tests also call it just to make the scene modified.
Ogre::SceneNode* createEmptyFromMenu(EditorSession& editor)
{
    std::string missing;
    EXPECT_TRUE(clickMenu(editor, {"Create Object", "Empty"}, &missing)) << missing;
    const auto& selected = selectionManager->getSelectedObjects();
    return selected.size() == 1 ? selected.front() : nullptr;
}
}

TEST(SceneCommands, saveAsSaveNewAndOpenThroughTheMenusAndTheKeys)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    boost::filesystem::create_directories(editor.project + "Assets/Levels");
    const std::string two = editor.project + "Assets/Levels/Two.scene";
    // The first answer serves Save Scene As and the second serves Ctrl+O, so the scene that is
    // opened later is the one saved here.
    DialogScript dialogs({two, two});

    Ogre::SceneNode* empty = createEmptyFromMenu(editor);
    ASSERT_NE(nullptr, empty);
    // Copied now because New Scene destroys the node, and the name is still needed to look for it
    // before and after reopening.
    const std::string emptyName = empty->getName();
    EXPECT_TRUE(editor.window->sceneModified);

    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"File", "Save Scene As..."}, &missing)) << missing;
    editor.turns(1);
    ASSERT_EQ(1u, dialogs.requests.size());
    EXPECT_EQ(Platform::FileDialog::Mode::SaveFile, dialogs.requests[0].mode); // asks before overwriting
    EXPECT_EQ("Orvik Engine scene (*.scene)|*.scene", dialogs.requests[0].filter);
    EXPECT_EQ("Orvik Engine - Two.scene [OpenGL]", title(editor));
    EXPECT_EQ("Levels/Two.scene", lastScene(editor));
    // Three globals hold the path of the open scene, and a save under a new name has to move them
    // together.
    EXPECT_EQ(two, openScenePath);
    EXPECT_EQ(two, currentScenePath);
    EXPECT_EQ(two, engine.currentScenePath);
    EXPECT_TRUE(FileSystemHelpers::fileExists(two));
    EXPECT_TRUE(hasToast("Scene saved"));
    EXPECT_FALSE(editor.window->sceneModified);

    // Save of a scene with a file: no dialog, same title.
    boost::filesystem::remove(two);
    // The file was deleted just before, so finding it again afterwards proves that this key press
    // wrote it. The request count staying at 1 proves that no dialog was shown.
    ctrlKey(editor, SDL_SCANCODE_S);
    EXPECT_EQ(1u, dialogs.requests.size());
    EXPECT_TRUE(FileSystemHelpers::fileExists(two));
    EXPECT_EQ("Orvik Engine - Two.scene [OpenGL]", title(editor));

    // New Scene through the menu: untitled, empty, the last scene kept.
    ASSERT_TRUE(clickMenu(editor, {"File", "New Scene"}, &missing)) << missing;
    editor.turns(1);
    EXPECT_EQ("Orvik Engine [OpenGL]", title(editor));
    EXPECT_FALSE(engine.sceneManager->hasSceneNode(emptyName));
    EXPECT_TRUE(openScenePath.empty());
    EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    // An untitled scene has no path to remember, so the settings still point at the scene saved
    // before.
    EXPECT_EQ("Levels/Two.scene", lastScene(editor));

    // Ctrl+O chooses the file; the scene changes only after the next frame.
    ctrlKey(editor, SDL_SCANCODE_O);
    EXPECT_EQ(2u, dialogs.requests.size());
    EXPECT_EQ(Platform::FileDialog::Mode::OpenFile, dialogs.requests[1].mode);
    editor.turns(1);
    // The name comes back from the file, which shows that the empty went through the save and the
    // load.
    EXPECT_TRUE(engine.sceneManager->hasSceneNode(emptyName));
    EXPECT_EQ("Orvik Engine - Two.scene [OpenGL]", title(editor));
    EXPECT_FALSE(Undo::canUndo());
}

TEST(SceneCommands, ctrlNewAndCtrlShiftSaveAsTakeTheirKeys)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const std::string one = editor.project + "Assets/One.scene";
    DialogScript dialogs({one});
    createEmptyFromMenu(editor);
    // The scene is untitled, and the dialog's single answer is used up here.
    ctrlKey(editor, SDL_SCANCODE_S, true);
    EXPECT_EQ("Orvik Engine - One.scene [OpenGL]", title(editor));
    EXPECT_EQ("One.scene", lastScene(editor));
    // The save has just cleared the modified flag, so the new scene starts without a question and
    // no AskScript is needed.
    ctrlKey(editor, SDL_SCANCODE_N);
    EXPECT_EQ("Orvik Engine [OpenGL]", title(editor));
    EXPECT_EQ("One.scene", lastScene(editor));
}

// Each case feeds one path to Save As and checks the refusal as well as the absence of a file. The
// comparison has to work on the resolved location, since some of the refused paths do begin with
// the assets folder when read as plain text.
TEST(SceneCommands, dialogPathsOutsideTheAssetsFolderAreRefused)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    boost::filesystem::create_directories(editor.project + "Assets/Levels");
    boost::filesystem::create_directories(editor.folder.path() + "Elsewhere");
    // A link inside the assets folder that leads out of it: "Assets/Link/D.scene" looks like an
    // asset but would be written to Elsewhere.
    boost::filesystem::create_symlink(editor.folder.path() + "Elsewhere", editor.project + "Assets/Link");
    // Accepted are forward slashes and backslashes below Assets. Refused are a climb out through
    // "..", a folder that differs in letter case, a link that leads outside and a sibling folder.
    const struct
    {
        std::string path;
        bool accepted;
    } cases[] = {
        {editor.project + "Assets/Levels/A.scene", true},
        {editor.project + "Assets\\Levels\\B.scene", true},
        {editor.project + "Assets/../Escape.scene", false},
        {editor.project + "assets/Levels/C.scene", false},
        {editor.project + "Assets/Link/D.scene", false},
        {editor.project + "Settings/E.scene", false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.path);
        editor.messageBoxes.clear();
        // An accepted case leaves its path here, which would make the next refused case fail its
        // check for an empty path.
        openScenePath.clear();
        // Built anew for each case so that its one answer belongs to this path.
        DialogScript dialogs({entry.path});
        editor.window->saveSceneAs();
        if (entry.accepted)
        {
            EXPECT_TRUE(editor.messageBoxes.empty());
            // Searching with forward slashes also covers the backslash case:
            // "Assets\Levels\B.scene" has to be normalised before it is stored.
            EXPECT_NE(std::string::npos, openScenePath.find("/Assets/Levels/"));
            EXPECT_TRUE(FileSystemHelpers::fileExists(openScenePath));
        }
        else
        {
            ASSERT_EQ(1u, editor.messageBoxes.size());
            EXPECT_EQ("Error: Select location inside project assets folder!", editor.messageBoxes[0]);
            EXPECT_TRUE(openScenePath.empty());
        }
    }
    // A refusal must also leave the disk alone, so the places where the ".." and link cases would
    // have landed are checked.
    EXPECT_FALSE(FileSystemHelpers::fileExists(editor.project + "Escape.scene"));
    EXPECT_FALSE(FileSystemHelpers::fileExists(editor.folder.path() + "Elsewhere/D.scene"));
}

// Walks one session through Cancel, Yes, no question and No, in that order. The blocks depend on
// each other: the scene made modified at the top stays so through Cancel and is saved by Yes,
// which leaves the unchanged scene that the third block needs.
TEST(SceneCommands, aModifiedSceneIsSavedOrDroppedOnlyAsTheUserAnswers)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const std::string kept = editor.project + "Assets/Kept.scene";
    // A single answer for the whole test; the Yes block uses it, and the count at the end shows
    // that nothing else opened a dialog.
    DialogScript dialogs({kept});

    Ogre::SceneNode* empty = createEmptyFromMenu(editor);
    ASSERT_NE(nullptr, empty);
    const std::string name = empty->getName();
    {
        AskScript ask(Platform::MessageBox::Answer::Cancel);
        ctrlKey(editor, SDL_SCANCODE_N);
        ASSERT_EQ(1u, ask.questions.size());
        EXPECT_EQ("Save scene: Do you want to save the changes you made to Untitled?", ask.questions[0]);
        EXPECT_TRUE(engine.sceneManager->hasSceneNode(name));
        // Open asks the same question first, and because the answer is Cancel the file dialog must
        // not appear at all.
        ctrlKey(editor, SDL_SCANCODE_O);
        EXPECT_TRUE(dialogs.requests.empty());
    }
    {
        // Yes saves through Save As first, then starts the new scene.
        AskScript ask(Platform::MessageBox::Answer::Yes);
        ctrlKey(editor, SDL_SCANCODE_N);
        EXPECT_TRUE(FileSystemHelpers::fileExists(kept));
        EXPECT_FALSE(engine.sceneManager->hasSceneNode(name));
        EXPECT_EQ("Orvik Engine [OpenGL]", title(editor));
    }
    {
        // An unchanged scene is dropped without a question.
        AskScript ask(Platform::MessageBox::Answer::Cancel);
        // Cancel would keep the old scene if the question came up, so an empty list here shows
        // that it was skipped and not merely answered.
        ctrlKey(editor, SDL_SCANCODE_N);
        EXPECT_TRUE(ask.questions.empty());
    }
    {
        AskScript ask(Platform::MessageBox::Answer::No);
        createEmptyFromMenu(editor);
        ctrlKey(editor, SDL_SCANCODE_N);
        EXPECT_EQ(1u, ask.questions.size());
        // Still the one request made by the Yes block: answering No must not lead to a save.
        EXPECT_EQ(1u, dialogs.requests.size());
        EXPECT_TRUE(selectionManager->getSelectedObjects().empty());
    }
}

// Quitting once lost a modified scene without a word.
TEST(SceneCommands, exitAndClosingTheWindowAskAboutAModifiedSceneAsNewAndOpenDo)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const std::string saved = editor.project + "Assets/Closing.scene";
    using Answer = Platform::MessageBox::Answer;
    // The cases share one session and their order counts. Cancel and No leave the scene untitled
    // and modified; the first Yes saves it as Closing.scene, which is why the last case is asked
    // about that name instead of "Untitled".
    const struct
    {
        bool byMenu; // File > Exit, else the window's close button (SDL's quit event)
        Answer answer;
        const char* sceneName;
        bool quits;
    } cases[] = {
        {true, Answer::Cancel, "Untitled", false}, {false, Answer::Cancel, "Untitled", false},
        {true, Answer::No, "Untitled", true},      {false, Answer::No, "Untitled", true},
        {false, Answer::Yes, "Untitled", true},    {true, Answer::Yes, "Closing.scene", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.byMenu ? "Exit " : "close ") + std::to_string(int(c.answer)));
        // The flag stays set after a case that quits. The test drives the frames itself, so the
        // session can go on once it is reset.
        editor.window->quit = false;
        Ogre::SceneNode* empty = createEmptyFromMenu(editor);
        ASSERT_NE(nullptr, empty);
        const std::string name = empty->getName();
        DialogScript dialogs({saved});
        AskScript ask(c.answer);
        if (c.byMenu)
        {
            std::string missing;
            ASSERT_TRUE(clickMenu(editor, {"File", "Exit"}, &missing)) << missing;
        }
        else
        {
            // Goes through SDL's event queue as a click on the close button does, and is handled
            // in the next turn.
            SDL_Event event{};
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
        }
        editor.turns(1);
        ASSERT_EQ(1u, ask.questions.size());
        EXPECT_EQ("Save scene: Do you want to save the changes you made to " + std::string(c.sceneName) + "?",
                  ask.questions[0]);
        EXPECT_EQ(c.quits, editor.window->quit);
        // Only Yes clears the modified flag. After No the editor quits with the changes dropped
        // but the flag still set.
        EXPECT_EQ(c.answer == Answer::Yes, !editor.window->sceneModified);
        if (c.answer == Answer::Yes)
        {
            // Looks for the empty made in this round, so a file left by an earlier round is not
            // enough.
            EXPECT_NE(std::string::npos, FileSystemHelpers::readTextFile(saved).find(name));
        }
    }

    // An unchanged scene quits without a question.
    editor.window->quit = false;
    // Cancel would stop the exit, so a question asked by mistake would also show as an editor that
    // does not quit.
    AskScript ask(Answer::Cancel);
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"File", "Exit"}, &missing)) << missing;
    editor.turns(1);
    EXPECT_TRUE(ask.questions.empty());
    EXPECT_TRUE(editor.window->quit);
}

namespace
{
// Holds edges instead of a position and a size, which keeps the comparisons below simple; y grows
// downwards.
struct Box
{
    float left, top, right, bottom; // window pixels
};

Box boxOf(const ImGuiWindow* window)
{
    return {window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y};
}

// The comparisons are strict, so boxes that merely touch do not overlap: with one right edge and
// the other left edge both at 100, 100 < 100 is false.
bool overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Matches part of the name because ImGui builds a child window's name from its parent's name, its
// own and an id. ImGui keeps windows in this list after they stop being drawn, so WasActive
// filters out those not shown in the previous frame.
ImGuiWindow* windowNamed(const std::string& part)
{
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->WasActive && std::string(window->Name).find(part) != std::string::npos)
            return window;
    return nullptr;
}
}

// The "Scene saved" toast once covered the console's newest line.
TEST(SceneCommands, theSceneSavedToastStandsOverTheScenePictureClearOfTheConsole)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // Enough lines to fill the console, so that its newest rows are where a misplaced toast could
    // cover them.
    for (int line = 1; line <= 40; ++line)
        consoleWindow->log("Console line " + std::to_string(line), ConsoleWindow::Information);
    DialogScript dialogs({editor.project + "Assets/Toast.scene"});
    // The scene has no file yet, so plain Ctrl+S goes through the file dialog here.
    ctrlKey(editor, SDL_SCANCODE_S);
    // WasActive reflects the frame before, so a window has to be drawn in one frame before it
    // counts in the next.
    editor.turns(2);
    ASSERT_TRUE(hasToast("Scene saved"));
    // A picture for people to look at; no check reads it.
    editor.saveWindow(screenshotFolder() + "Toast-SceneSaved.png");

    const ImGuiWindow* toast = ImGui::FindWindowByName("##toastMsg_1");
    const ImGuiWindow* rows = windowNamed("/##ConsoleVS_");
    ASSERT_TRUE(toast && toast->WasActive);
    ASSERT_NE(nullptr, rows);
    const Box toastBox = boxOf(toast);
    EXPECT_FALSE(overlap(toastBox, boxOf(rows))) << "toast at " << toastBox.left << ", " << toastBox.top;
    const Box image = {sceneViewWindow->getImageX(), sceneViewWindow->getImageY(),
                       sceneViewWindow->getImageX() + sceneViewWindow->getImageWidth(),
                       sceneViewWindow->getImageY() + sceneViewWindow->getImageHeight()};
    // With the picture's left edge at 300 the toast may start at 308 or later, and with its bottom
    // at 700 the toast must end at 692 or earlier.
    const float margin = 8.0f; // pixels
    EXPECT_GE(toastBox.left, image.left + margin);
    EXPECT_LE(toastBox.bottom, image.bottom - margin);
    // The toolbar's height is counted from the top of the picture, so the toast also has to stay
    // below that strip.
    EXPECT_GE(toastBox.top, image.top + SceneViewWindow::getToolbarHeight());
}

// After a failed open the editor must be left with an untitled scene. If the path of the broken
// file stayed behind in one of the globals, the next Ctrl+S would replace that file with whatever
// is on screen.
TEST(SceneCommands, aSceneThatFailsToOpenIsNotNamedAndCannotBeOverwrittenBySave)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const std::string broken = editor.project + "Assets/Broken.scene";
    editor.folder.writeFile("Project/Assets/Broken.scene", "not a scene at all");
    const std::string brokenBytes = FileSystemHelpers::readTextFile(broken);
    {
        // Plants the broken scene as the last one, so the empty value found after the failed open
        // shows that it was cleared and had not just been missing.
        EditorSettings settings;
        settings.load(editor.project + "Settings/Editor.settings");
        settings.lastScene = "Broken.scene";
        settings.save(editor.project + "Settings/Editor.settings");
    }
    editor.window->requestOpenScene(broken);
    editor.turns(1);
    EXPECT_EQ(1u, editor.messageBoxes.size()); // the error's reason
    EXPECT_EQ("Orvik Engine [OpenGL]", title(editor));
    EXPECT_TRUE(openScenePath.empty());
    EXPECT_TRUE(openSceneName.empty());
    EXPECT_TRUE(currentScenePath.empty());
    EXPECT_EQ("", lastScene(editor));

    // An empty path cancels the dialog: the test wants to see that Save asks, not to save.
    DialogScript dialogs({""});
    ctrlKey(editor, SDL_SCANCODE_S);
    EXPECT_EQ(1u, dialogs.requests.size()); // Save asks for a file instead of writing over the broken one
    EXPECT_EQ(brokenBytes, FileSystemHelpers::readTextFile(broken));
}

// A truncated file has to produce one message box with the reason, and a console error that adds
// the full path to the same reason.
TEST(SceneCommands, aDamagedSceneOpenedWithCtrlOSaysWhatIsWrongAndTheConsoleNamesTheFile)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    const std::string whole = editor.project + "Assets/Whole.scene";
    Ogre::SceneNode* empty = createEmptyFromMenu(editor);
    ASSERT_NE(nullptr, empty);
    const std::string emptyName = empty->getName();
    // The first answer is for Ctrl+Shift+S, the second for Ctrl+O. Cut.scene does not exist yet at
    // this point; it is made from the saved file before the dialog hands out its path.
    DialogScript dialogs({whole, editor.project + "Assets/Cut.scene"});
    ctrlKey(editor, SDL_SCANCODE_S, true);
    ASSERT_TRUE(FileSystemHelpers::fileExists(whole));
    std::string bytes = editor.folder.readFile("Project/Assets/Whole.scene");
    // Keeps the first half, so the header is intact and the data stops midway. A file of 1001
    // bytes becomes 500, and the message must then say 500.
    bytes.resize(bytes.size() / 2);
    editor.folder.writeFile("Project/Assets/Cut.scene", bytes);
    // Drops the lines logged so far, so that the last message belongs to the open below.
    consoleWindow->clear();

    ctrlKey(editor, SDL_SCANCODE_O);
    editor.turns(2);
    ASSERT_EQ(1u, editor.messageBoxes.size()) << "one box, with the real reason";
    const std::string reason =
        "The file is damaged: it ends after " + std::to_string(bytes.size()) + " bytes, before the scene is complete.";
    EXPECT_EQ("Error. Can't open: " + reason, editor.messageBoxes[0]);
    const auto& messages = consoleWindow->messages;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(ConsoleWindow::Error, messages.back().type);
    EXPECT_EQ("The scene " + editor.project + "Assets/Cut.scene cannot be opened. " + reason, messages.back().text);
    EXPECT_TRUE(consoleWindow->visible);
    editor.saveWindow(screenshotFolder() + "SceneCommands-DamagedScene.png");
    EXPECT_EQ("Orvik Engine [OpenGL]", title(editor));
    EXPECT_EQ(bytes, editor.folder.readFile("Project/Assets/Cut.scene"));

    // The editor goes on, and the whole file still opens.
    editor.window->requestOpenScene(whole);
    editor.turns(2);
    EXPECT_TRUE(engine.sceneManager->hasSceneNode(emptyName));
    // Still the one box from the damaged file; opening the whole one adds none.
    EXPECT_EQ(1u, editor.messageBoxes.size());
}

// A missing model must not cost the user the object. The scene opens with a warning, and saving it
// writes the entity back with its model path and material, so it recovers once the model is there
// again.
TEST(SceneCommands, aSceneWithAMissingModelOpensNamesItInTheConsoleAndSavesItBack)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    // Built by hand and written straight to disk, because an entity that refers to an absent model
    // cannot be made through the menus.
    SScene scene;
    SEntity barrel;
    barrel.objectType = SceneObjectType::Entity;
    barrel.name = "Barrel";
    barrel.alias = "Barrel";
    barrel.parentName = "Ogre/SceneRoot";
    barrel.scale = SVector3{1.0f, 1.0f, 1.0f};
    barrel.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    barrel.fromModel = true;
    barrel.modelPath = "Props/Barrel.fbx";
    barrel.meshIndex = 1;
    barrel.subEntities.push_back(SSubEntity{0, "Wood", "wood-guid"});
    scene.entities.push_back(barrel);
    const std::string path = editor.project + "Assets/Yard.scene";
    writeSceneFile(path, scene);
    consoleWindow->clear();

    editor.window->requestOpenScene(path);
    editor.turns(2);
    // A missing model is no failure to open: the console gets a warning, and the title takes the
    // scene's name as usual.
    EXPECT_TRUE(editor.messageBoxes.empty());
    EXPECT_EQ("Orvik Engine - Yard.scene [OpenGL]", title(editor));
    ASSERT_TRUE(engine.sceneManager->hasSceneNode("Barrel"));
    const auto& messages = consoleWindow->messages;
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(ConsoleWindow::Warning, messages[0].type);
    EXPECT_NE(std::string::npos, messages[0].text.find("\"Props/Barrel.fbx\"")) << messages[0].text;

    // The scene was opened from a file, so this writes back to the same path, which is then read
    // into a fresh SScene.
    ctrlKey(editor, SDL_SCANCODE_S);
    SScene saved;
    readSceneFile(path, saved);
    ASSERT_EQ(1u, saved.entities.size());
    EXPECT_EQ("Props/Barrel.fbx", saved.entities[0].modelPath);
    ASSERT_EQ(1u, saved.entities[0].subEntities.size());
    EXPECT_EQ("Wood", saved.entities[0].subEntities[0].material);
    // The node without its mesh must be saved as an entity, not degraded to an empty.
    EXPECT_TRUE(saved.empties.empty());
}

TEST(SceneCommands, theUndoStackIsClearedWhenTheSceneChanges)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(2);
    Ogre::SceneNode* empty = createEmptyFromMenu(editor);
    ASSERT_NE(nullptr, empty);
    // The begin and end calls enclose the move, as a drag in the scene view would: the change has
    // to happen between them to leave a step to undo.
    MainWindow::onTransformBegin({empty});
    empty->setPosition(1, 0, 0);
    MainWindow::onTransformEnd({empty});
    EXPECT_TRUE(Undo::canUndo());
    // The scene is modified, so Ctrl+N asks; No discards it. The empty node is gone after that and
    // its pointer must not be used.
    AskScript ask(Platform::MessageBox::Answer::No);
    ctrlKey(editor, SDL_SCANCODE_N);
    EXPECT_FALSE(Undo::canUndo());
    EXPECT_FALSE(Undo::canRedo());
}

TEST(SceneCommands, createTerrainAsksForANewFileInsideTheAssetsAndLoadsTheTerrain)
{
    EditorSession editor;
    ASSERT_TRUE(editor.start());
    editor.turns(1);
    {
        // Outside the assets folder: refused, nothing loaded.
        DialogScript dialog({editor.project + "Settings/Hills.terrain"});
        std::string missing;
        ASSERT_TRUE(clickMenu(editor, {"Create Object", "Terrain"}, &missing)) << missing;
        editor.turns(2);
        ASSERT_EQ(1u, dialog.requests.size());
        EXPECT_EQ(Platform::FileDialog::Mode::SaveFile, dialog.requests[0].mode) << "it asks before replacing a file";
        EXPECT_EQ("Orvik Engine terrain (*.terrain)|*.terrain", dialog.requests[0].filter);
        // A refused path must stop before the terrain is registered, not just show the message.
        EXPECT_TRUE(engine.vegetationManager->terrainFiles.empty());
        ASSERT_EQ(1u, editor.messageBoxes.size());
        EXPECT_NE(std::string::npos, editor.messageBoxes[0].find("Select location inside project assets folder!"));
    }
    // Given without an extension on purpose: the entry must come out as "Hills.terrain", relative
    // to the assets folder.
    DialogScript dialog({editor.project + "Assets/Hills"});
    std::string missing;
    ASSERT_TRUE(clickMenu(editor, {"Create Object", "Terrain"}, &missing)) << missing;
    editor.turns(2);
    ASSERT_EQ(1u, engine.vegetationManager->terrainFiles.size());
    EXPECT_EQ("Hills.terrain", engine.vegetationManager->terrainFiles.begin()->second);
    EXPECT_TRUE(editor.window->sceneModified);
}

TEST(SceneCommands, aDamagedProjectSettingsFileOpensTheProjectOnDefaultsWithOneMessageAndIsKeptAside)
{
    std::string whole;
    {
        // Saves default settings in a folder of their own to get a valid file, from which the
        // damaged variants are cut. The bytes are kept in memory; the folder is needed just for
        // this block.
        TempFolder scratch("orvik-settings");
        ProjectSettings().save(scratch.filePath("Main.settings"));
        whole = scratch.readFile("Main.settings");
    }
    // Guards the fixed offsets below: the 40 bytes taken as the header and the byte at index 41
    // must exist.
    ASSERT_GT(whole.size(), 44u);
    std::string newer = whole;
    newer[41] = char(newer[41] + 1);
    std::string randomBody = whole.substr(0, 40);
    // Repeatable bytes instead of true random ones, so a failure can be reproduced: the first
    // three are 7, 158 and 53 (309 & 0xff).
    for (int i = 0; i < 64; ++i)
        randomBody += char((i * 151 + 7) & 0xff);
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the header alone", whole.substr(0, 40)},
        {"random bytes after the header", randomBody},
        {"a newer version", newer},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        EditorSession editor;
        const std::string path = editor.project + "Settings/Main.settings";
        // Has to be written before start(), which is when the project settings are read; hence a
        // session per case.
        editor.folder.writeFile("Project/Settings/Main.settings", item.bytes);
        ASSERT_TRUE(editor.start());
        editor.turns(2);
        ASSERT_EQ(1u, editor.messageBoxes.size());
        EXPECT_EQ("Error: The project settings \"" + path +
                      "\" cannot be read: the file is damaged or was written by a newer editor. The project opens on "
                      "default settings; the damaged file is kept as \"" + path + ".damaged\".",
                  editor.messageBoxes[0]);
        // The copy must match byte for byte, and for the first case that means an empty file is
        // kept too.
        EXPECT_EQ(item.bytes, editor.folder.readFile("Project/Settings/Main.settings.damaged"));
        ASSERT_NE(nullptr, projectSettings);
        EXPECT_EQ(ProjectSettings().cascadesCount, projectSettings->cascadesCount);
        // Shuts the editor down before the next round, because the engine and settings globals are
        // shared by the sessions.
        editor.stop();
    }
}
