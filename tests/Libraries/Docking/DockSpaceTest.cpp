#include "Libraries/Docking/DockSpace.h"
#include "Libraries/Docking/HeadlessImGui.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Docking::Direction;
using Docking::DockSpace;

namespace
{
const char* const windowTitles[] = {"Hierarchy", "Assets", "Inspector", "Lighting", "Navigation",
                                    "Terrain",   "Preview", "Scene",    "Console"};

// The editor's frame: a host window under a 58-pixel strip holding the dock space, then every window.
class DockSpaceTest : public testing::Test
{
protected:
    struct Tiles
    {
        DockSpace::NodeId L, R, C, S, I, H, T, N, P, E, Y, A;
    };

    void buildFirstRunLayout()
    {
        dock.reset();
        Tiles& t = tiles;
        std::tie(t.R, t.L) = dock.splitNode(0, Direction::Right, 0.35f);
        std::tie(t.C, t.S) = dock.splitNode(t.L, Direction::Down, 0.15f);
        std::tie(t.I, t.H) = dock.splitNode(t.R, Direction::Right, 0.55f);
        std::tie(t.T, t.N) = dock.splitNode(t.I, Direction::Down, 0.4f);
        std::tie(t.P, t.E) = dock.splitNode(t.T, Direction::Down, 0.3f);
        std::tie(t.Y, t.A) = dock.splitNode(t.H, Direction::Up, 0.5f);
        dock.dockWindow("Scene", t.S);
        dock.dockWindow("Inspector", t.N);
        dock.dockWindow("Lighting", t.N);
        dock.dockWindow("Navigation", t.N);
        dock.dockWindow("Terrain", t.E);
        dock.dockWindow("Preview", t.P);
        dock.dockWindow("Hierarchy", t.Y);
        dock.dockWindow("Assets", t.A);
        dock.dockWindow("Console", t.C);
    }

    void draw()
    {
        ImGui::SetNextWindowPos(ImVec2(0, 58));
        ImGui::SetNextWindowSize(ImVec2(1280, 800 - 58));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("Main", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus);
        ImGui::PopStyleVar(3);
        if (!dock.hasLayout())
            buildFirstRunLayout();
        dock.update();
        ImGui::End();

        if (floating)
        {
            ImGui::SetNextWindowPos(ImVec2(100, 100), ImGuiCond_Once);
            ImGui::SetNextWindowSize(ImVec2(300, 200), ImGuiCond_Once);
            if (dock.begin("About"))
                ImGui::TextUnformatted("floating");
            dock.end();
        }
        shown.clear();
        for (const char* title : windowTitles)
        {
            if (skipped.count(title))
                continue;
            if (dock.begin(title))
            {
                shown[title] = ImGui::GetCursorScreenPos();
                ImGui::Button("A button");
            }
            dock.end();
        }
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            gui.frame([this] { draw(); });
    }
    // Presses the mouse at `from`, moves it to `to` and lets go.
    void drag(ImVec2 from, ImVec2 to)
    {
        gui.mouse(from.x, from.y);
        frames(1);
        gui.mouse(from.x, from.y, true);
        frames(1);
        gui.mouse((from.x + to.x) / 2, (from.y + to.y) / 2, true);
        frames(1);
        gui.mouse(to.x, to.y, true);
        frames(1);
        gui.mouse(to.x, to.y, false);
        frames(1);
    }
    static ImVec2 centre(const DockSpace::Rect& r) { return ImVec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2); }

    HeadlessImGui gui{1280.0f, 800.0f};
    DockSpace dock{"HUB_DockSpace"};
    Tiles tiles{};
    std::map<std::string, ImVec2> shown; // windows drawn in the last frame, with their first item's position
    std::map<std::string, bool> skipped;
    bool floating = false;
};
}

TEST_F(DockSpaceTest, theFirstRunLayoutSplitsTheMainAreaByItsRatios)
{
    frames(2);
    const float splitter = dock.splitterSize;
    const DockSpace::Rect root = dock.tileRect(0);
    EXPECT_EQ(root.min.y, 58.0f);
    EXPECT_EQ(root.width(), 1280.0f);
    EXPECT_EQ(root.height(), 742.0f);

    struct Case
    {
        const char* what;
        DockSpace::NodeId part, whole;
        bool vertical;
        float share;
    };
    const Tiles& t = tiles;
    const Case cases[] = {
        {"right part", t.R, 0, false, 0.35f}, {"console strip", t.C, t.L, true, 0.15f},
        {"inspector column", t.I, t.R, false, 0.55f}, {"terrain and preview", t.T, t.I, true, 0.4f},
        {"preview", t.P, t.T, true, 0.3f},    {"hierarchy", t.Y, t.H, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        const DockSpace::Rect part = dock.tileRect(c.part), whole = dock.tileRect(c.whole);
        const float wholeExtent = c.vertical ? whole.height() : whole.width();
        EXPECT_NEAR(c.vertical ? part.height() : part.width(), (wholeExtent - splitter) * c.share, 1.0f) << c.what;
    }
    // Scene top-left over Console, Hierarchy over Assets in the middle, the inspector column at the right.
    EXPECT_EQ(dock.tileRect(t.S).min.x, 0.0f);
    EXPECT_EQ(dock.tileRect(t.C).min.y, dock.tileRect(t.S).max.y + splitter);
    EXPECT_EQ(dock.tileRect(t.Y).min.x, dock.tileRect(t.S).max.x + splitter);
    EXPECT_EQ(dock.tileRect(t.A).min.y, dock.tileRect(t.Y).max.y + splitter);
    EXPECT_EQ(dock.tileRect(t.N).max.x, 1280.0f);
    EXPECT_EQ(dock.tileRect(t.E).min.y, dock.tileRect(t.N).max.y + splitter);
    EXPECT_EQ(dock.tileRect(t.P).max.y, 800.0f);

    EXPECT_EQ(dock.windowsOf(t.N), (std::vector<std::string>{"Inspector", "Lighting", "Navigation"}));
    EXPECT_EQ(dock.activeWindow(t.N), "Inspector");
    EXPECT_EQ(shown.size(), 7u); // every tile's one window; Lighting and Navigation wait behind their tabs
    EXPECT_FALSE(shown.count("Lighting") || shown.count("Navigation"));
    // Each window covers its tile.
    ImGuiWindow* console = gui.window("Console");
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->Pos.x, dock.tileRect(t.C).min.x);
    EXPECT_EQ(console->Pos.y, dock.tileRect(t.C).min.y);
    EXPECT_EQ(console->Size.x, dock.tileRect(t.C).width());
}

TEST_F(DockSpaceTest, draggingASplitterResizesBothSidesAndStopsAtTheMinimumSizes)
{
    frames(2);
    const Tiles& t = tiles;
    const float leftBefore = dock.tileRect(t.L).width(), rightBefore = dock.tileRect(t.R).width();
    drag(centre(dock.splitterRect(0)), ImVec2(centre(dock.splitterRect(0)).x - 100, 400));
    EXPECT_EQ(dock.tileRect(t.L).width(), leftBefore - 100);
    EXPECT_EQ(dock.tileRect(t.R).width(), rightBefore + 100);
    EXPECT_EQ(dock.tileRect(t.S).width(), leftBefore - 100); // the tiles inside follow
    EXPECT_EQ(dock.tileRect(t.H).width() + dock.tileRect(t.I).width(), rightBefore + 100 - dock.splitterSize);

    // All the way right: the right part keeps two minimal columns and the splitter between them.
    drag(centre(dock.splitterRect(0)), ImVec2(1279, 400));
    EXPECT_EQ(dock.tileRect(t.R).width(), 2 * dock.minTileSize + dock.splitterSize);
    EXPECT_EQ(dock.tileRect(t.H).width(), dock.minTileSize);
    EXPECT_EQ(dock.tileRect(t.L).width() + dock.tileRect(t.R).width() + dock.splitterSize, 1280.0f);

    // The console strip cannot be dragged below its minimum height either.
    drag(centre(dock.splitterRect(t.L)), ImVec2(200, 799));
    EXPECT_EQ(dock.tileRect(t.C).height(), dock.minTileSize);
    frames(1);
    EXPECT_EQ(gui.window("Console")->Size.y, dock.minTileSize);
}

TEST_F(DockSpaceTest, windowsInOneTileAreTabsAndClickingATabActivatesIt)
{
    frames(3); // a tab strip lays out its new tabs in the frame after they appear
    const DockSpace::Rect lightingTab = dock.tabRect("Lighting");
    ASSERT_GT(lightingTab.width(), 0.0f);
    EXPECT_GT(lightingTab.min.x, dock.tabRect("Inspector").max.x - 1); // tabs in docking order
    EXPECT_EQ(lightingTab.min.y, dock.tabRect("Inspector").min.y);

    const ImVec2 c = centre(lightingTab);
    gui.click(c.x, c.y, [this] { draw(); });
    frames(1);
    EXPECT_EQ(dock.activeWindow(tiles.N), "Lighting");
    EXPECT_TRUE(shown.count("Lighting"));
    EXPECT_FALSE(shown.count("Inspector"));
    EXPECT_FALSE(gui.window("Inspector")->Active);
    // The strip stays where it was, drawn by the window now in front.
    EXPECT_EQ(dock.tabRect("Lighting").min.x, lightingTab.min.x);

    dock.selectWindow("Inspector");
    frames(1);
    EXPECT_TRUE(shown.count("Inspector"));
}

TEST_F(DockSpaceTest, aWindowThatIsNoLongerDrawnGivesItsTileToTheNextTab)
{
    frames(2);
    skipped["Inspector"] = true;
    frames(3);
    EXPECT_EQ(dock.activeWindow(tiles.N), "Lighting");
    EXPECT_TRUE(shown.count("Lighting"));
    EXPECT_EQ(dock.tabRect("Lighting").min.x, dock.tileRect(tiles.N).min.x + ImGui::GetStyle().WindowPadding.x);
}

TEST_F(DockSpaceTest, aTileWhoseWindowsAreAllHiddenClosesAndComesBackWithThem)
{
    frames(2);
    const Tiles& t = tiles;
    const DockSpace::Rect terrainColumn = dock.tileRect(t.T), inspectorColumn = dock.tileRect(t.I);
    const DockSpace::Rect consoleStrip = dock.tileRect(t.C);
    struct Case
    {
        const char* hidden;
        DockSpace::NodeId gone, grown;
        DockSpace::Rect grownTo;
    };
    // Hiding a tile's only window gives its room to the other side of the split; hiding one of several tabs does
    // not close the tile.
    const Case cases[] = {
        {"Terrain", t.E, t.P, terrainColumn},
        {"Console", t.C, t.S, dock.tileRect(t.L)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hidden);
        skipped[c.hidden] = true;
        frames(2);
        EXPECT_EQ(dock.tileRect(c.gone).width(), 0.0f);
        EXPECT_EQ(dock.tileRect(c.grown).min.y, c.grownTo.min.y);
        EXPECT_EQ(dock.tileRect(c.grown).max.y, c.grownTo.max.y);
        EXPECT_EQ(gui.window(dock.activeWindow(c.grown).c_str())->Size.y, c.grownTo.height());
        skipped.erase(c.hidden);
        frames(1);
        // Back in the frame it is drawn again, in its old place.
        EXPECT_TRUE(shown.count(c.hidden));
        EXPECT_EQ(gui.window(c.hidden)->Size.y, dock.tileRect(c.gone).height());
        EXPECT_GT(dock.tileRect(c.gone).height(), 0.0f);
    }
    EXPECT_EQ(dock.tileRect(t.C).min.y, consoleStrip.min.y);

    // Every window of the top-right tile hidden: Terrain and Preview take the whole column.
    skipped["Inspector"] = skipped["Lighting"] = skipped["Navigation"] = true;
    frames(2);
    EXPECT_EQ(dock.tileRect(t.T).min.y, inspectorColumn.min.y);
    skipped.erase("Lighting");
    frames(1);
    EXPECT_EQ(dock.tileRect(t.N).min.y, inspectorColumn.min.y);
    EXPECT_EQ(dock.activeWindow(t.N), "Lighting");
}

TEST_F(DockSpaceTest, aSavedLayoutLoadsBackTheSameTilesAndTabs)
{
    frames(2);
    drag(centre(dock.splitterRect(0)), ImVec2(centre(dock.splitterRect(0)).x - 37, 400));
    dock.selectWindow("Navigation");
    dock.dockWindow("Assets", tiles.Y); // Hierarchy and Assets now share a tile; A is empty
    frames(2);
    const std::string saved = dock.save();
    EXPECT_EQ(saved.rfind("[Docking][HUB_DockSpace]\n", 0), 0u);

    DockSpace other("HUB_DockSpace");
    ASSERT_TRUE(other.load(saved));
    EXPECT_EQ(other.save(), saved);
    EXPECT_EQ(other.windowsOf(tiles.Y), (std::vector<std::string>{"Hierarchy", "Assets"}));
    EXPECT_EQ(other.activeWindow(tiles.N), "Navigation");

    std::swap(dock, other);
    frames(2);
    for (DockSpace::NodeId node : {tiles.L, tiles.R, tiles.C, tiles.P, tiles.A})
    {
        EXPECT_EQ(dock.tileRect(node).min.x, other.tileRect(node).min.x) << node;
        EXPECT_EQ(dock.tileRect(node).max.y, other.tileRect(node).max.y) << node;
    }
    EXPECT_TRUE(shown.count("Navigation"));
}

TEST_F(DockSpaceTest, malformedLayoutsAreRefusedAndLeaveTheLayoutAsItWas)
{
    const char* const texts[] = {
        "",
        "[Docking][Other]\ntile 0\n",                                       // another dock space's layout
        "[Docking][HUB_DockSpace]\n",                                       // no nodes
        "[Docking][HUB_DockSpace]\nsplit 0 h 0.5 1 2\ntile 1\n",           // node 2 missing
        "[Docking][HUB_DockSpace]\nsplit 0 h 0.5 1 1\ntile 1\n",           // one child twice
        "[Docking][HUB_DockSpace]\nsplit 0 h 0.5 1 2\nsplit 1 v 0.5 0 2\ntile 2\n", // back to the root
        "[Docking][HUB_DockSpace]\nsplit 0 h 0.5 1 2\nsplit 1 h 0.5 2 3\ntile 2\ntile 3\n", // node 2 has two parents
        "[Docking][HUB_DockSpace]\nsplit 0 x 0.5 1 2\ntile 1\ntile 2\n",   // no such axis
        "[Docking][HUB_DockSpace]\nsplit 0 h 1.5 1 2\ntile 1\ntile 2\n",   // ratio out of range
        "[Docking][HUB_DockSpace]\nsplit 0 h nan 1 2\ntile 1\ntile 2\n",
        "[Docking][HUB_DockSpace]\ntile 0\ntile 0\n",                      // defined twice
        "[Docking][HUB_DockSpace]\ntile 0\ntab 0 Scene\ntab 0 Scene\n",    // one window in two tabs
        "[Docking][HUB_DockSpace]\nsplit 0 h 0.5 1 2\ntab 0 Scene\ntile 1\ntile 2\n", // tabs on a split
        "[Docking][HUB_DockSpace]\ntile -1\n",
        "[Docking][HUB_DockSpace]\ntile 0\nfloat 0\n",
    };
    buildFirstRunLayout();
    const std::string before = dock.save();
    for (const char* text : texts)
    {
        EXPECT_FALSE(dock.load(text)) << text;
        EXPECT_EQ(dock.save(), before) << text;
    }
    DockSpace fresh("HUB_DockSpace");
    EXPECT_FALSE(fresh.load("[Docking][HUB_DockSpace]\ntile 1\n"));
    EXPECT_FALSE(fresh.hasLayout());
}

TEST_F(DockSpaceTest, aWindowsContentStartsBelowItsRealTitleBarOrTabStrip)
{
    // Taller frames make taller title bars and tabs, so no fixed height would do.
    ImGui::GetStyle().FramePadding.y = 9.0f;
    frames(2);
    const DockSpace::Rect tab = dock.tabRect("Scene");
    const DockSpace::Rect content = dock.contentRect("Scene");
    EXPECT_GT(tab.height(), 30.0f);
    EXPECT_GT(content.min.y, tab.max.y);
    EXPECT_EQ(content.min.y, shown["Scene"].y);
    EXPECT_EQ(content.min.x, shown["Scene"].x);
    ImGuiWindow* scene = gui.window("Scene");
    EXPECT_EQ(content.max.x, scene->Pos.x + scene->Size.x - scene->WindowPadding.x);

    // A window docked nowhere is an ordinary ImGui window with a title bar.
    dock.undockWindow("Console");
    frames(2);
    ImGuiWindow* console = gui.window("Console");
    ASSERT_TRUE(shown.count("Console"));
    EXPECT_EQ(shown["Console"].y, console->Pos.y + console->TitleBarHeight() + console->WindowPadding.y);
    EXPECT_EQ(dock.contentRect("Console").min.y, shown["Console"].y);
    EXPECT_GT(console->TitleBarHeight(), 30.0f);
}

TEST_F(DockSpaceTest, floatingWindowsStayInFrontOfDockedOnes)
{
    floating = true;
    frames(2);
    // A click into the scene tile beside the floating window focuses the Scene window...
    gui.click(50, 400, [this] { draw(); });
    EXPECT_STREQ(GImGui->NavWindow->Name, "Scene");
    // ...which stays behind the floating window where they overlap.
    gui.mouse(200, 200);
    frames(1);
    ASSERT_NE(GImGui->HoveredWindow, nullptr);
    EXPECT_STREQ(GImGui->HoveredWindow->Name, "About");
    gui.mouse(50, 400);
    frames(1);
    EXPECT_STREQ(GImGui->HoveredWindow->Name, "Scene");
}
