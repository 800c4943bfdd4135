/*
 * Keeps a binary tree of splits and tabbed tiles inside a host ImGui window and places windows,
 * known by their titles, in its tiles. In a frame, update() comes first, inside the host: it lays
 * out the tree from node 0 and handles the splitters. The begin() and end() pairs then use those
 * rectangles, and the window that is active in a tile also draws the tile's tabs. Whether a window
 * still lives is judged by the frame of its last begin(), which decides what room a tile gets.
 * save() and load() turn the tree into text and back.
 */
#include "Libraries/Docking/DockSpace.h"

#include <imgui_internal.h>

#include <algorithm>
#include <locale>
#include <sstream>

namespace Docking
{
// The name goes into the heading that save() writes and load() demands, and into the ids of the
// tab strips, so it should differ between dock spaces.
DockSpace::DockSpace(std::string name) : name(std::move(name)) {}

// Leaves one empty tile, node 0, so windows docked before are floating again. The remembered
// window states stay, and the start frame of -1 makes the next update() count as the first of a
// new layout.
void DockSpace::reset()
{
    nodes.assign(1, Node{});
    drag = Drag{};
    layoutStartFrame = -1;
}

// Turns a tile into a split and returns the new tile at `direction`, then the one that inherits
// the windows; {-1, -1} if the node is no tile. `ratio` is the share of the tile at `direction`,
// while the node stores that of its first child: Right with 0.25 stores 0.75. The split keeps its
// id and place in the tree.
std::pair<DockSpace::NodeId, DockSpace::NodeId> DockSpace::splitNode(NodeId node, Direction direction, float ratio)
{
    if (!validNode(node) || !nodes[node].isLeaf())
        return {-1, -1};
    ratio = std::clamp(ratio, 0.0f, 1.0f);
    const NodeId first = NodeId(nodes.size());
    const NodeId second = first + 1;
    nodes.resize(nodes.size() + 2);
    // Taken after the resize, which may move the nodes and would leave an earlier reference
    // dangling.
    Node& parent = nodes[node];
    parent.children[0] = first;
    parent.children[1] = second;
    parent.vertical = direction == Direction::Up || direction == Direction::Down;
    const bool towardsFirst = direction == Direction::Left || direction == Direction::Up;
    parent.ratio = towardsFirst ? ratio : 1.0f - ratio;
    nodes[first].parent = node;
    nodes[second].parent = node;

    const NodeId atDirection = towardsFirst ? first : second;
    const NodeId rest = towardsFirst ? second : first;
    nodes[rest].windows = std::move(parent.windows);
    nodes[rest].active = std::move(parent.active);
    parent.windows.clear();
    parent.active.clear();
    return {atDirection, rest};
}

bool DockSpace::dockWindow(const std::string& title, NodeId node)
{
    if (!validNode(node) || !nodes[node].isLeaf())
        return false;
    // Undocking first keeps a title in at most one tile, as nodeOf() stops at the first match.
    // Docking a window again in its own tile thus moves its tab to the end.
    undockWindow(title);
    nodes[node].windows.push_back(title);
    if (nodes[node].active.empty())
        nodes[node].active = title;
    return true;
}

// An emptied tile stays in the tree, and layout() can give its room to its sibling. If the active
// window leaves, the first one left in the tile takes its place.
void DockSpace::undockWindow(const std::string& title)
{
    const NodeId node = nodeOf(title);
    if (node < 0)
        return;
    Node& tile = nodes[node];
    tile.windows.erase(std::find(tile.windows.begin(), tile.windows.end(), title));
    if (tile.active == title)
        tile.active = tile.windows.empty() ? std::string() : tile.windows.front();
}

void DockSpace::selectWindow(const std::string& title)
{
    const NodeId node = nodeOf(title);
    if (node >= 0)
        nodes[node].active = title;
}

DockSpace::NodeId DockSpace::nodeOf(const std::string& title) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (std::find(nodes[i].windows.begin(), nodes[i].windows.end(), title) != nodes[i].windows.end())
            return NodeId(i);
    return -1;
}

std::vector<std::string> DockSpace::windowsOf(NodeId node) const
{
    return validNode(node) ? nodes[node].windows : std::vector<std::string>();
}

std::string DockSpace::activeWindow(NodeId node) const
{
    return validNode(node) ? nodes[node].active : std::string();
}

// As of the last layout(). A split has a rectangle too, covering both its parts and the splitter.
DockSpace::Rect DockSpace::tileRect(NodeId node) const
{
    return validNode(node) ? nodes[node].rect : Rect{};
}

DockSpace::Rect DockSpace::splitterRect(NodeId node) const
{
    return validNode(node) ? nodes[node].splitter : Rect{};
}

DockSpace::Rect DockSpace::contentRect(const std::string& title) const
{
    const WindowState* state = findWindow(title);
    return state ? state->content : Rect{};
}

DockSpace::Rect DockSpace::tabRect(const std::string& title) const
{
    const WindowState* state = findWindow(title);
    return state ? state->tab : Rect{};
}

// Finds the state or adds one. The callers here write one field and let the reference go, since a
// later call may add another entry.
DockSpace::WindowState& DockSpace::windowState(const std::string& title)
{
    for (WindowState& state : windowStates)
        if (state.title == title)
            return state;
    WindowState state;
    state.title = title;
    windowStates.push_back(state);
    return windowStates.back();
}

const DockSpace::WindowState* DockSpace::findWindow(const std::string& title) const
{
    for (const WindowState& state : windowStates)
        if (state.title == title)
            return &state;
    return nullptr;
}

bool DockSpace::alive(const std::string& title) const
{
    // A window lives while its owner keeps calling begin(); one that is skipped for a frame leaves its tile.
    const WindowState* state = findWindow(title);
    // One frame of grace, because windows whose begin() comes later in this frame have not
    // reported yet: in frame 10, a window last seen in frame 9 lives and one last seen in 8 does
    // not.
    return state && state->lastFrame >= ImGui::GetFrameCount() - 1;
}

// Along the split's own axis the parts and the splitter add up; across it the larger part decides.
// Two tiles side by side need two minimum widths but one minimum height. Hidden parts count as
// well.
float DockSpace::minSize(NodeId node, bool vertical) const
{
    const Node& n = nodes[node];
    if (n.isLeaf())
        return minTileSize;
    const float first = minSize(n.children[0], vertical), second = minSize(n.children[1], vertical);
    return n.vertical == vertical ? first + second + splitterSize : std::max(first, second);
}

bool DockSpace::occupied(NodeId node) const
{
    const Node& n = nodes[node];
    if (!n.isLeaf())
        return occupied(n.children[0]) || occupied(n.children[1]);
    // In the layout's first frame no window has been drawn yet: every tile counts as used.
    if (ImGui::GetFrameCount() <= layoutStartFrame)
        return true;
    return std::any_of(n.windows.begin(), n.windows.end(), [this](const std::string& title) { return alive(title); });
}

// Hands `rect` down the tree. If both parts or neither are in use, the room is shared by ratio, so
// a tree without live windows keeps its shape.
void DockSpace::layout(NodeId node, const Rect& rect)
{
    Node& n = nodes[node];
    n.rect = rect;
    if (n.isLeaf())
    {
        n.splitter = Rect{};
        return;
    }
    // A part whose windows are all hidden gives its room to the other part instead of leaving an empty pane.
    const bool firstUsed = occupied(n.children[0]), secondUsed = occupied(n.children[1]);
    if (firstUsed != secondUsed)
    {
        n.splitter = Rect{};
        const NodeId used = firstUsed ? n.children[0] : n.children[1];
        const NodeId unused = firstUsed ? n.children[1] : n.children[0];
        layout(used, rect);
        layout(unused, Rect{});
        return;
    }
    const int axis = n.vertical ? 1 : 0;
    const float start = n.vertical ? rect.min.y : rect.min.x;
    // For example, with a splitter of 4, a width of 804 leaves 800 to share, and a ratio of 0.25
    // gives the first part 200. When the two minimums do not fit together, the plain share stands.
    const float available = std::max(0.0f, (n.vertical ? rect.height() : rect.width()) - splitterSize);
    float first = available * n.ratio;
    const float low = minSize(n.children[0], n.vertical), high = available - minSize(n.children[1], n.vertical);
    // The stored ratio stays as it is, so that a window that grows again gets its old proportions back.
    if (low <= high)
        first = std::clamp(first, low, high);
    first = float(int(first + 0.5f));

    // All three start as the whole rectangle, and only the coordinates along the split's axis are
    // then changed.
    Rect a = rect, s = rect, b = rect;
    (axis ? a.max.y : a.max.x) = start + first;
    (axis ? s.min.y : s.min.x) = start + first;
    (axis ? s.max.y : s.max.x) = start + first + splitterSize;
    (axis ? b.min.y : b.min.x) = start + first + splitterSize;
    n.splitter = s;
    const NodeId firstChild = n.children[0], secondChild = n.children[1];
    layout(firstChild, a);
    layout(secondChild, b);
}

// Must run inside the host window, ahead of the frame's docked begin() calls. A size of zero or
// less on an axis takes what room is left there.
void DockSpace::update(ImVec2 size)
{
    if (!hasLayout())
        reset();
    if (layoutStartFrame < 0)
        layoutStartFrame = ImGui::GetFrameCount();
    hostWindow = ImGui::GetCurrentWindow()->ID;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    if (size.x <= 0.0f)
        size.x = available.x;
    if (size.y <= 0.0f)
        size.y = available.y;
    layout(0, Rect{origin, ImVec2(origin.x + size.x, origin.y + size.y)});
    dragSplitters();
    // The splitter buttons have moved the cursor, so it goes back before the dummy item reserves
    // the whole area in the host.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(size);
}

void DockSpace::dragSplitters()
{
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImGuiIO& io = ImGui::GetIO();
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (nodes[i].isLeaf())
            continue;
        const Rect splitter = nodes[i].splitter;
        // A split inside a hidden part still gets a splitter with thickness but no length, which
        // is passed over here.
        if (splitter.width() <= 0.0f || splitter.height() <= 0.0f)
            continue;
        // Vertical means that the parts lie one above the other, so the bar runs across and
        // follows the mouse in y.
        const bool vertical = nodes[i].vertical;
        ImGui::SetCursorScreenPos(splitter.min);
        ImGui::PushID(int(i));
        ImGui::InvisibleButton("##DockSplitter", ImVec2(splitter.width(), splitter.height()));
        ImGui::PopID();
        const float mouse = vertical ? io.MousePos.y : io.MousePos.x;
        const Rect first = nodes[nodes[i].children[0]].rect;
        if (ImGui::IsItemActivated())
            drag = Drag{NodeId(i), mouse, vertical ? first.height() : first.width()};
        // The drag must also have begun on this split: reset() and load() clear it, so a button
        // still held from the old layout does not move the new one.
        const bool active = ImGui::IsItemActive() && drag.node == NodeId(i);
        if (active)
        {
            Node& n = nodes[i];
            const float available = (vertical ? n.rect.height() : n.rect.width()) - splitterSize;
            const float low = minSize(n.children[0], vertical), high = available - minSize(n.children[1], vertical);
            // Measured from where the drag began, so the bar does not drift after the mouse has
            // been past a limit. Grabbed at 300 with a first part of 200, a mouse at 350 asks for
            // 250; of 800 available that is a ratio of 0.3125.
            float wanted = drag.startSize + mouse - drag.startMouse;
            if (low <= high)
                wanted = std::clamp(wanted, low, high);
            if (available > 0.0f)
                n.ratio = std::clamp(wanted / available, 0.0f, 1.0f);
            // The split's own rectangle is unchanged, so its subtree is enough. Doing it now gives
            // windows begun later in this frame their new places.
            layout(NodeId(i), n.rect);
        }
        else if (drag.node == NodeId(i))
            drag = Drag{};
        if (active || ImGui::IsItemHovered())
        {
            ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeNS : ImGuiMouseCursor_ResizeEW);
            const Rect shown = nodes[i].splitter;
            drawList->AddRectFilled(shown.min, shown.max,
                                    ImGui::GetColorU32(active ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered));
        }
    }
}

// Returns whether the caller should draw the contents. Each path pushes one entry on `begun`,
// telling end() whether ImGui::Begin was called, so end() must follow whatever the result. A title
// in no tile becomes an ordinary ImGui window.
bool DockSpace::begin(const char* title, bool* open, ImGuiWindowFlags flags)
{
    const NodeId node = nodeOf(title);
    if (node < 0)
    {
        begun.push_back(true);
        const bool visible = ImGui::Begin(title, open, flags);
        rememberContent(title);
        return visible;
    }
    // A closed window is not marked as seen, so it stops counting as alive in the next frame. Its
    // title stays in the tile, and opening it again brings it back there.
    if (open && !*open)
    {
        begun.push_back(false);
        return false;
    }
    // Must be read before the next line, which makes the window alive.
    const bool wasAlive = alive(title);
    windowState(title).lastFrame = ImGui::GetFrameCount();
    // A window that comes back takes its room again at once, not a frame late.
    if (!wasAlive && nodes[node].rect.width() <= 0.0f)
        layout(0, nodes[0].rect);
    Node& tile = nodes[node];
    // In the layout's first frame the active window may just not have had its begin() yet, so no
    // other tab takes its place. Later, the first window of the tile to get here does.
    const bool activeGone = !alive(tile.active) && ImGui::GetFrameCount() > layoutStartFrame;
    if (tile.active.empty() || (tile.active != title && activeGone))
        tile.active = title;
    // A window behind another tab opens no ImGui window, but it was marked as seen above and so
    // keeps its tab.
    if (tile.active != title)
    {
        begun.push_back(false);
        return false;
    }

    const Rect rect = tile.rect;
    ImGui::SetNextWindowPos(rect.min, ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width(), rect.height()), ImGuiCond_Always);
    flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
             ImGuiWindowFlags_NoCollapse;
    const bool visible = ImGui::Begin(title, nullptr, flags);
    begun.push_back(true);
    // Docked windows stay behind floating ones and in front of the host. (NoBringToFrontOnFocus would put a new
    // window behind the host, where it never gets the mouse.)
    ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
    // The host goes to the back second and so ends up behind the docked window; the other order
    // would cover that window.
    if (ImGuiWindow* host = ImGui::FindWindowByID(hostWindow))
        ImGui::BringWindowToDisplayBack(host);
    if (visible)
        drawTabs(nodes[node], node, title, open);
    // After the tabs, so that the remembered area starts below the strip.
    rememberContent(title);
    return visible;
}

void DockSpace::rememberContent(const std::string& title)
{
    // ImGui gives the content maximum relative to the window, so the window's position is added to
    // get screen coordinates.
    const ImVec2 position = ImGui::GetWindowPos(), contentMax = ImGui::GetWindowContentRegionMax();
    windowState(title).content =
        Rect{ImGui::GetCursorScreenPos(), ImVec2(position.x + contentMax.x, position.y + contentMax.y)};
}

void DockSpace::drawTabs(Node& tile, NodeId node, const std::string& title, bool* open)
{
    // The tab strip belongs to the tile, not to the window that happens to draw it: its id is the tile's, so its
    // state and the tabs' ids stay the same whichever tab is active.
    ImGui::PushOverrideID(ImHashStr((name + "/" + std::to_string(node)).c_str()));
    std::string clicked;
    if (ImGui::BeginTabBar("##DockTabs", ImGuiTabBarFlags_NoTooltip))
    {
        for (const std::string& window : tile.windows)
        {
            const bool self = window == title;
            if (!self && !alive(window))
                continue;
            // Selecting the window's own tab in every frame makes the strip follow `tile.active`;
            // a click on another tab is therefore noted and applied after the loop. Only the own
            // tab gets a close button, as `open` belongs to this window.
            const bool shown = ImGui::BeginTabItem(window.c_str(), self ? open : nullptr,
                                                   self ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None);
            windowState(window).tab = Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            if (!self && (ImGui::IsItemActivated() || ImGui::IsItemClicked()))
                clicked = window;
            if (shown)
                ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::PopID();
    if (!clicked.empty())
        tile.active = clicked; // drawn from the next frame on
}

// Call once per begin(). The entries form a stack, so nested pairs close in the right order.
void DockSpace::end()
{
    if (begun.empty())
        return;
    const bool close = begun.back();
    begun.pop_back();
    if (close)
        ImGui::End();
}

// Writes one record per line: a root split to the right with 0.25 becomes `split 0 h 0.75 1 2`.
// The classic locale keeps the decimal point whatever the global locale is. Titles come last on
// their line and so may contain blanks.
std::string DockSpace::save() const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "[Docking][" << name << "]\n";
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const Node& n = nodes[i];
        if (n.isLeaf())
        {
            out << "tile " << i << "\n";
            for (const std::string& window : n.windows)
                out << "tab " << i << " " << window << "\n";
            if (!n.active.empty())
                out << "active " << i << " " << n.active << "\n";
        }
        else
            out << "split " << i << " " << (n.vertical ? "v" : "h") << " " << n.ratio << " " << n.children[0] << " "
                << n.children[1] << "\n";
    }
    return out.str();
}

// Reads into a separate tree and replaces the current one after the last check, so a false result
// leaves the layout as it was.
bool DockSpace::load(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "[Docking][" + name + "]")
        return false;

    std::vector<Node> loaded;
    std::vector<bool> defined;
    // Records may come in any order, so the tree grows to the id named. The limit stops a stray id
    // from claiming huge memory. The pointer holds until the next call, as growing may move the
    // nodes.
    const auto slot = [&](long id) -> Node* {
        if (id < 0 || id > 100000)
            return nullptr;
        if (size_t(id) >= loaded.size())
        {
            loaded.resize(size_t(id) + 1);
            defined.resize(size_t(id) + 1, false);
        }
        return &loaded[size_t(id)];
    };
    while (std::getline(in, line))
    {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string kind;
        long id = -1;
        fields >> kind >> id;
        Node* n = fields ? slot(id) : nullptr;
        if (!n)
            return false;
        if (kind == "tile" || kind == "split")
        {
            if (defined[size_t(id)])
                return false;
            defined[size_t(id)] = true;
            if (kind == "split")
            {
                std::string axis;
                long first = -1, second = -1;
                fields >> axis >> n->ratio >> first >> second;
                if (!fields || (axis != "h" && axis != "v") || !(n->ratio >= 0.0f && n->ratio <= 1.0f))
                    return false;
                n->vertical = axis == "v";
                n->children[0] = NodeId(first);
                n->children[1] = NodeId(second);
            }
        }
        else if (kind == "tab" || kind == "active")
        {
            std::string title;
            fields.get(); // the blank before the title
            std::getline(fields, title);
            if (title.empty())
                return false;
            (kind == "tab" ? n->windows.push_back(title) : void(n->active = title));
        }
        else
            return false;
    }
    // An id skipped over, or named just by a tab or active record, has no tile or split record and
    // fails here.
    if (loaded.empty() || std::find(defined.begin(), defined.end(), false) != defined.end())
        return false;

    // The nodes must form one tree from node 0: every other node is the child of exactly one split.
    std::vector<int> parents(loaded.size(), 0);
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        Node& n = loaded[i];
        // A node has two children or none, and a split holds no windows.
        if (n.isLeaf() != (n.children[1] < 0) || (!n.isLeaf() && !n.windows.empty()))
            return false;
        for (NodeId child : n.children)
        {
            if (child < 0)
                continue;
            if (child == 0 || child >= NodeId(loaded.size()) || ++parents[size_t(child)] > 1)
                return false;
            loaded[size_t(child)].parent = NodeId(i);
        }
    }
    // One parent each is not enough: splits 1 and 2 that name each other as children would pass,
    // yet cannot be reached from node 0. The walk ends because no node is entered twice.
    size_t reached = 0;
    std::vector<NodeId> pending{0};
    while (!pending.empty())
    {
        const NodeId id = pending.back();
        pending.pop_back();
        ++reached;
        for (NodeId child : loaded[size_t(id)].children)
            if (child >= 0)
                pending.push_back(child);
    }
    if (reached != loaded.size())
        return false;

    std::vector<std::string> seen;
    for (Node& n : loaded)
    {
        for (const std::string& window : n.windows)
        {
            if (std::find(seen.begin(), seen.end(), window) != seen.end())
                return false;
            seen.push_back(window);
        }
        // An active title that is missing or not docked in this node falls back to the first tab.
        if (std::find(n.windows.begin(), n.windows.end(), n.active) == n.windows.end())
            n.active = n.windows.empty() ? std::string() : n.windows.front();
    }
    // The drag names a node of the old tree and is dropped with it.
    nodes = std::move(loaded);
    drag = Drag{};
    layoutStartFrame = -1;
    return true;
}
}
