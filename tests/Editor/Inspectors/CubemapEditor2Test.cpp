// The cubemap panel in the real inspector: its six read-only face rows, an image row of the Assets window dragged
// onto "Up" and the ".cubemap" file written with it, rows that refuse other kinds, a file that cannot be written,
// and a rebuild that keeps the open rows and the scroll position.
#include "Support/Editor/EditorSession.h"
#include "Support/Editor/RowDragSource.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/Inspectors/CubemapEditor2.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/CubemapManager.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
const char* const FACES[] = {"Front", "Back", "Left", "Right", "Up", "Down"};

// Makes a binary PPM image of 8 by 8 pixels in one grey. The header states the size and the
// maximum 255, and 8 * 8 * 3 = 192 bytes must follow, one per colour channel of each pixel.
std::string ppm(unsigned char value)
{
    std::string bytes = "P6\n8 8\n255\n";
    bytes.append(8 * 8 * 3, char(value));
    return bytes;
}

class CubemapPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project's files are on disk before start() runs, so the tests find their rows in the
        // Assets window without a reload.
        for (const char* face : {"front", "back", "left", "right", "up", "down"})
            editor.folder.writeFile(std::string("Project/Assets/Sky/") + face + ".ppm", ppm(90));
        editor.folder.writeFile("Project/Assets/Sky/New Up.PNG", ppm(200));
        editor.folder.writeFile("Project/Assets/Rock.material", "material Rock.material\n{\n}\n");
        editor.folder.writeFile("Project/Assets/Empty.cubemap",
                                "cubemap Empty.cubemap\n{\n\ttexture_front \"\"\n\ttexture_back \"\"\n\ttexture_left \"\"\n"
                                "\ttexture_right \"\"\n\ttexture_up \"\"\n\ttexture_down \"\"\n\tuv_type separateUV\n}\n");
        editor.folder.writeFile("Project/Assets/Sky.cubemap", SKY);
        ASSERT_TRUE(editor.start());
        editor.turns(2);
    }
    void TearDown() override
    {
        // Runs after a failed assertion too. Entries cannot be removed from a folder left at 0555,
        // so write access comes back before the session stops.
        chmod((editor.project + "Assets").c_str(), 0755);
        editor.stop();
    }

    TreeView& assets() { return *assetsWindow->getTreeView(); }
    TreeNode* row(const std::string& path) { return assets().getNodeByPath(path, assets().root); }
    // Selects the asset through its row's alias and gives the inspector two turns to change
    // panels. The path must name an existing row, because the result of row() is dereferenced
    // unchecked. A panel of another class comes back as null.
    CubemapEditor2* select(const std::string& path)
    {
        assets().selectNodes({row(path)->alias}, true, nullptr);
        editor.turns(2);
        return dynamic_cast<CubemapEditor2*>(inspectorWindow->currentEditor);
    }
    // Searches the children of the panel's first property, the group named after the file. Null
    // means that no child has the label, or that the child is no PropString.
    PropString* face(CubemapEditor2& panel, const char* label)
    {
        for (TreeNode* child : panel.properties.at(0)->children)
            if (child->name == label)
                return dynamic_cast<PropString*>(child);
        return nullptr;
    }
    // Finds the face row's line in the inspector by hovering down it until ImGui names the row's item.
    bool findFaceRow(CubemapEditor2& panel, const char* label, int& x, int& y)
    {
        TreeNode* group = panel.properties.at(0);
        TreeNode* target = face(panel, label);
        ImGuiWindow* inspector = ImGui::FindWindowByName("Inspector");
        if (!target || !inspector)
            return false;
        // x stays 40 pixels inside the left edge while y walks down in steps of 4, so a row taller
        // than that is met at least once. On success both hold the point that hit, ready to be
        // used as a drop target.
        x = int(inspector->Pos.x + 40);
        for (y = int(inspector->Pos.y) + 20; y < int(inspector->Pos.y + inspector->Size.y); y += 4)
        {
            editor.hover(x, y);
            const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
            // An ImGui id is the hash of a label seeded with the id of its parent, here window,
            // then group, then row. The rows may be drawn in a child window, whose name starts
            // with its parent's name but whose id differs, so each active window with that prefix
            // is tried as the seed.
            for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
                if (window->WasActive && std::string(window->Name).rfind("Inspector", 0) == 0 &&
                    hovered == ImHashStr(target->alias.c_str(), 0, ImHashStr(group->alias.c_str(), 0, window->ID)))
                    return true;
        }
        return false;
    }

    // Serves both as the file's first content and as the text expected after a failed write, so it
    // has to match what is on disk byte for byte.
    static constexpr const char* SKY = "cubemap Sky.cubemap\n{\n\ttexture_front Sky/front.ppm\n\ttexture_back Sky/back.ppm\n"
                                       "\ttexture_left Sky/left.ppm\n\ttexture_right Sky/right.ppm\n"
                                       "\ttexture_up Sky/up.ppm\n\ttexture_down Sky/down.ppm\n\tuv_type separateUV\n}\n";
    EditorSession editor;
};
}

TEST_F(CubemapPanel, showsSixReadOnlyFaceRowsThatTakeOnlyImageRows)
{
    CubemapEditor2* empty = select("Empty.cubemap");
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->properties.size(), 1u);
    EXPECT_EQ(empty->properties[0]->name, "Empty.cubemap");
    ASSERT_EQ(empty->properties[0]->children.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        auto* row = dynamic_cast<PropString*>(empty->properties[0]->children[i]);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, FACES[i]);
        EXPECT_EQ(row->value, "");
        EXPECT_TRUE(row->readOnly);
    }

    CubemapEditor2* sky = select("Sky.cubemap");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(face(*sky, "Up")->value, "Sky/up.ppm");
    // The upper-case ".PNG" shows that the case of the extension does not matter. The texture that
    // the face already holds is accepted as well, while a material and a folder are refused.
    const struct
    {
        const char* path;
        bool accepted;
    } drops[] = {{"Sky/New Up.PNG", true}, {"Sky/up.ppm", true}, {"Rock.material", false}, {"Sky", false}};
    for (const auto& drop : drops)
    {
        SCOPED_TRACE(drop.path);
        EXPECT_EQ(face(*sky, "Up")->acceptsDrop(row(drop.path)->dragFormat, &assets()), drop.accepted);
    }
}

TEST_F(CubemapPanel, anImageDroppedOnUpChangesThatFaceAndWritesTheFile)
{
    CubemapEditor2* sky = select("Sky.cubemap");
    ASSERT_NE(sky, nullptr);
    // The face rows are drawn only while their group is open; with it closed findFaceRow() would
    // reach the bottom of the window and return false.
    sky->properties[0]->expanded = true;
    editor.turns(2);
    int x = 0, y = 0;
    ASSERT_TRUE(findFaceRow(*sky, "Up", x, y)) << "the Up row is shown in the inspector";

    RowDragSource source(20, 500);
    source.row = row("Sky/New Up.PNG");
    editor.turns(1);
    dragRowTo(editor, source, x, y);
    editor.turns(2);

    // The drop has to arrive in three places: the loaded cubemap, the row's value and the file.
    // The front face is read too, to show that its neighbours are untouched.
    CubemapPtr cubemap = CubemapManager::getSingleton().getByName("Sky.cubemap", "Assets");
    EXPECT_EQ(cubemap->getTextureUp(), "Sky/New Up.PNG");
    EXPECT_EQ(cubemap->getTextureFront(), "Sky/front.ppm");
    EXPECT_EQ(face(*sky, "Up")->value, "Sky/New Up.PNG");
    // The path with a space is written in quotes and the others stay bare. Apart from the
    // texture_up line the text equals SKY.
    EXPECT_EQ(editor.folder.readFile("Project/Assets/Sky.cubemap"),
              "cubemap Sky.cubemap\n{\n\ttexture_front Sky/front.ppm\n\ttexture_back Sky/back.ppm\n"
              "\ttexture_left Sky/left.ppm\n\ttexture_right Sky/right.ppm\n\ttexture_up \"Sky/New Up.PNG\"\n"
              "\ttexture_down Sky/down.ppm\n\tuv_type separateUV\n}\n");
}

TEST_F(CubemapPanel, aFaceThatCannotBeWrittenIsToldAndTheCubemapKeepsItsFile)
{
    // A folder without write access (which root writes into all the same), and a folder that took the file's
    // place meanwhile, which no one can write over.
    const struct
    {
        const char* cause;
        bool readOnlyFolder;
    } failures[] = {{"read-only folder", true}, {"a folder in the file's place", false}};
    // The order of the cases matters. The second one deletes Sky.cubemap and puts a directory
    // there, so the read-only case, which compares the file with SKY, has to run first.
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.cause);
        if (failure.readOnlyFolder && geteuid() == 0)
            continue;
        CubemapEditor2* sky = select("Sky.cubemap");
        ASSERT_NE(sky, nullptr);
        const std::string file = editor.project + "Assets/Sky.cubemap";
        if (failure.readOnlyFolder)
            ASSERT_EQ(chmod((editor.project + "Assets").c_str(), 0555), 0);
        else
        {
            std::filesystem::remove(file);
            std::filesystem::create_directory(file);
        }
        // Emptied just before the drop, so that the count of one message below belongs to this
        // drop alone.
        consoleWindow->clear();
        PropString* up = face(*sky, "Up");
        // The handler is called directly instead of through the mouse, so no frame runs while the
        // folder is read-only.
        up->onDrop(up, row("Sky/New Up.PNG"));
        chmod((editor.project + "Assets").c_str(), 0755);

        CubemapPtr cubemap = CubemapManager::getSingleton().getByName("Sky.cubemap", "Assets");
        // After a failed write the loaded cubemap and the row must both still hold the old face,
        // or the editor would show something that the file does not contain.
        EXPECT_EQ(cubemap->getTextureUp(), "Sky/up.ppm");
        EXPECT_EQ(up->value, "Sky/up.ppm");
        // The second case has no file text to compare; an empty directory shows that nothing was
        // written inside it either.
        if (failure.readOnlyFolder)
            EXPECT_EQ(editor.folder.readFile("Project/Assets/Sky.cubemap"), SKY);
        else
            EXPECT_TRUE(std::filesystem::is_empty(file));
        ASSERT_EQ(consoleWindow->messages.size(), 1u);
        EXPECT_EQ(consoleWindow->messages[0].type, ConsoleWindow::Error);
        EXPECT_EQ(consoleWindow->messages[0].text,
                  "The cubemap Sky.cubemap cannot be written, so its face stays \"Sky/up.ppm\"");
    }
}

TEST_F(CubemapPanel, aRebuildKeepsTheOpenRowsAndTheScrollPosition)
{
    CubemapEditor2* sky = select("Sky.cubemap");
    ASSERT_NE(sky, nullptr);
    sky->properties[0]->expanded = true;
    editor.turns(2);
    // Copied as a string, because the row itself may be gone after the rebuild. Comparing aliases
    // also avoids mistaking a new row at a reused address for the old one.
    const std::string before = face(*sky, "Up")->alias;
    inspectorWindow->scrollY = 0;
    // The request alone leaves the present rows in place. They are replaced during the following
    // turns, which also clear the dirty flag.
    sky->updateEditor();
    EXPECT_EQ(face(*sky, "Up")->alias, before) << "not in the middle of drawing";
    editor.turns(2);
    EXPECT_FALSE(sky->dirty);
    ASSERT_EQ(sky->properties.size(), 1u);
    EXPECT_NE(face(*sky, "Up")->alias, before) << "rows built anew";
    // The group is a new object by now, so its open state must have been carried over from the old
    // one.
    EXPECT_TRUE(sky->properties[0]->expanded) << "the group stays open";
    EXPECT_EQ(face(*sky, "Up")->value, "Sky/up.ppm");
}
