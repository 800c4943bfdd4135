#pragma once

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

namespace Docking
{
enum class Direction
{
    Left,
    Right,
    Up,
    Down
};

// A tiled layout for ImGui 1.86, which has no docking: an area split into rectangles (tiles) by draggable splitters.
// Windows docked into a tile become its tabs; the active tab is the one window drawn there. Docked windows keep
// their titles as ImGui names, so their child ids are those they would have undocked.
//
// Each frame: update() inside the host window, then begin()/end() around every window instead of ImGui::Begin/End.
// Windows that are not docked go to ImGui::Begin unchanged. A tile whose windows are all hidden closes: the other
// side of its split takes the room.
class DockSpace
{
public:
    using NodeId = int; // 0 is the root tile; -1 is none

    explicit DockSpace(std::string name);

    const std::string& getName() const { return name; }
    // False until reset() or a successful load(): the caller then builds its first-run layout.
    bool hasLayout() const { return !nodes.empty(); }
    // One root tile holding nothing.
    void reset();
    // Splits a tile; the part towards `direction` takes `ratio` (0 to 1) of it. Returns (that part, the rest);
    // the tile's windows move to the rest. (-1, -1) for an unknown node or one already split.
    std::pair<NodeId, NodeId> splitNode(NodeId node, Direction direction, float ratio);
    // Docks a window by its title as the last tab of a tile (moving it from any other tile).
    bool dockWindow(const std::string& title, NodeId node);
    void undockWindow(const std::string& title);
    // Makes the window its tile's active tab.
    void selectWindow(const std::string& title);

    // Lays the tiles over `size` pixels from the cursor of the current (host) window (0 means the rest of its
    // content region) and lets the user drag the splitters.
    void update(ImVec2 size = ImVec2(0, 0));
    // ImGui::Begin for a docked window: placed over its tile, with its tile's tab strip. False, with nothing
    // begun, when it is not its tile's active tab or *open is false. end() must follow either way.
    bool begin(const char* title, bool* open = nullptr, ImGuiWindowFlags flags = 0);
    void end();

    // Layout text for the editor settings: the tree, the split ratios, the tabs and the active tab of each tile.
    std::string save() const;
    // Replaces the layout with a saved one; false (layout unchanged) when the text is not a valid layout.
    bool load(const std::string& text);

    NodeId nodeOf(const std::string& title) const;
    // The tile's windows in tab order and its active one ("" with none).
    std::vector<std::string> windowsOf(NodeId node) const;
    std::string activeWindow(NodeId node) const;
    // Screen rectangles (pixels) from the last update() or begin(); empty (0, 0, 0, 0) when unknown.
    struct Rect
    {
        ImVec2 min, max;
        float width() const { return max.x - min.x; }
        float height() const { return max.y - min.y; }
    };
    Rect tileRect(NodeId node) const;
    // The splitter between the two parts of a split node.
    Rect splitterRect(NodeId node) const;
    // Where the window's content starts and ends: below its real title bar or tab strip, inside its padding.
    Rect contentRect(const std::string& title) const;
    Rect tabRect(const std::string& title) const;

    float minTileSize = 40.0f;  // pixels, along either axis
    float splitterSize = 4.0f;  // pixels

private:
    struct Node
    {
        NodeId parent = -1;
        NodeId children[2] = {-1, -1}; // left or top first
        bool vertical = false;         // children one above the other
        float ratio = 0.5f;            // share of the first child, 0 to 1
        std::vector<std::string> windows;
        std::string active;
        Rect rect;
        Rect splitter;
        bool isLeaf() const { return children[0] < 0; }
    };
    struct WindowState
    {
        std::string title;
        int lastFrame = -10; // ImGui frame of its last begin()
        Rect content;
        Rect tab;
    };
    struct Drag
    {
        NodeId node = -1;
        float startMouse = 0.0f; // pixels along the split axis
        float startSize = 0.0f;  // pixels of the first child
    };

    bool validNode(NodeId node) const { return node >= 0 && node < int(nodes.size()); }
    WindowState& windowState(const std::string& title);
    const WindowState* findWindow(const std::string& title) const;
    bool alive(const std::string& title) const;
    float minSize(NodeId node, bool vertical) const;
    // Whether any window of the tile, or of a tile below the node, is still drawn.
    bool occupied(NodeId node) const;
    void layout(NodeId node, const Rect& rect);
    void dragSplitters();
    void rememberContent(const std::string& title);
    void drawTabs(Node& tile, NodeId id, const std::string& title, bool* open);

    std::string name;
    std::vector<Node> nodes;
    std::vector<WindowState> windowStates;
    Drag drag;
    // ImGui frame of the first update() after reset() or load(): in it no window is known to be alive yet, so none
    // takes another's tab.
    int layoutStartFrame = -1;
    unsigned int hostWindow = 0; // ImGui id of the window that holds the dock space
    std::vector<bool> begun; // per begin(): whether end() must close an ImGui window
};
}
