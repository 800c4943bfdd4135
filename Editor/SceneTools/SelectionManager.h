#pragma once

#include <OgreMaterial.h>
#include <OgreQuaternion.h>
#include <OgreSceneManager.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Ogre
{
class AxisAlignedBox;
class Camera;
class ManualObject;
class PlaneBoundedVolumeListSceneQuery;
class SceneManager;
class SceneNode;
}

class RayPicker;
class SelectionBox;
class SelectionOutlines;

enum class TransformTool : int32_t
{
    Select = 0, // no gizmo
    Move = 1,
    Rotate = 2,
    Scale = 3,
};

enum class GizmoSpace : int32_t
{
    Local = 0,
    World = 1,
};

enum class PivotMode : int32_t
{
    Center = 0, // the gizmo sits at the centre of the selection's merged world bounds
    Pivot = 1,  // the gizmo sits at the mean of the selected nodes' positions
};

// The editor's one selection of scene nodes, and what the scene view needs to show and edit it: the gizmo root
// under which a drag moves the selection, the rectangle box, the ray picker, the helper materials and the
// wireframe nodes. The shell learns of changes through the callbacks. Main thread only.
class SelectionManager
{
public:
    // `userData` tells where a change came from: null for the scene view and the shell, the hierarchy's own
    // marker for its changes.
    using SelectionCallback = void (*)(std::vector<Ogre::SceneNode*> nodes, void* userData);
    using TransformCallback = void (*)(std::vector<Ogre::SceneNode*> nodes);

    SelectionManager();
    ~SelectionManager();
    SelectionManager(const SelectionManager&) = delete;
    SelectionManager& operator=(const SelectionManager&) = delete;

    // Makes the gizmo root, the selection box, the rectangle query and the helper materials. Once.
    void init(Ogre::SceneManager* sceneManager, Ogre::Camera* camera);

    // Without additive the selection is emptied first; then the node is toggled. Editor and engine nodes are
    // refused; a null node with additive changes nothing.
    void selectObject(Ogre::SceneNode* node, bool additive, bool notify, void* userData = nullptr);
    // Replaces the selection with the list in its order, without the editor's and engine's nodes.
    void selectObjects(std::vector<Ogre::SceneNode*> nodes, void* userData, bool notify, bool rebuildHelpers);
    // Destroys the helpers, empties the selection and hides the gizmo; tells no one.
    void clearSelection();
    // Forgets the helper nodes without destroying them, for when the scene took them away already.
    void clearGizmoList();
    // Hides the gizmo and the helpers; the selection stays.
    void hideGizmo();
    void setPivotMode(PivotMode mode);
    // The gizmo's place for the nodes under the pivot mode; (0,0,0) for none.
    Ogre::Vector3 getSelectionCenter(const std::vector<Ogre::SceneNode*>& nodes) const;
    // Grows the box by the world bounds of the node and its subtree; lights, cameras, empties, particle systems
    // and nodes without objects count as the point of their position. Editor subtrees count for nothing.
    static void mergeBounds(Ogre::SceneNode* node, Ogre::AxisAlignedBox& box);
    // Moves the node under `parent` keeping its world place, size and direction; `remember` keeps the old parent
    // for `detachFromGizmo`. Under a parent with a zero scale component the node cannot keep its world place:
    // it takes its local transform from before the drag (or keeps its own) and false is returned.
    bool attachToGizmo(Ogre::SceneNode* node, Ogre::SceneNode* parent, bool remember);
    // Returns every node under the gizmo root to its remembered parent, in its old sibling order.
    void detachFromGizmo();
    // Appends the node and its subtree in child order, without repeats and without "_gizmo" nodes.
    static void collectSubtree(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& list);

    // Places the gizmo root and the gizmo on the selection.
    void updateGizmoTransform();
    // Once per frame inside the scene view window, after its image: gizmo manipulation and the view cube.
    void update();

    // Scene view mouse events, in pixels of the scene image; the shell sends moves only while the left button
    // alone is held.
    void onMouseDown(float x, float y);
    void onMouseMove(float x, float y);
    void onMouseUp(float x, float y, bool additive);
    // Adds (toggling) what lies inside the rectangle of two normalised viewport corners, prefab roots for parts,
    // then builds the helpers and places the gizmo; false when the rectangle reached nothing and changed nothing.
    bool selectInRectangle(const Ogre::Vector2& a, const Ogre::Vector2& b);

    // Tears the helper wireframes down, and with `rebuild` makes them again for the selection.
    void rebuildGizmos(bool rebuild);
    // The batched mesh outlines of a large selection; empty for a small one.
    const SelectionOutlines& getOutlines() const { return *outlines; }
    Ogre::SceneNode* getOutlineNode() const { return outlineNode; }

    const std::vector<Ogre::SceneNode*>& getSelectedObjects() const { return selection; }

    struct Rect
    {
        float x = 0, y = 0, width = 0, height = 0; // window pixels
    };

    Ogre::Camera* camera = nullptr;
    Rect gizmoRect;     // the scene image; written by the shell every frame
    Rect gizmoClipRect; // where the gizmo may draw; written by the shell every frame
    bool gizmoShown = false;
    bool rectSelecting = false;
    bool clickArmed = true;
    Ogre::Vector2 rectStart = Ogre::Vector2::ZERO; // normalised viewport position of the press
    Ogre::Vector2 rectEnd = Ogre::Vector2::ZERO;
    bool reparented = false;
    bool transformBegun = false;
    TransformTool tool = TransformTool::Move;
    GizmoSpace space = GizmoSpace::World;
    PivotMode pivotMode = PivotMode::Center; // changed through `setPivotMode`
    float snapStep = 0.0f;                   // world units (moves), degrees (rotations) or factor (scales)
    bool snapEnabled = false;
    bool gizmoAllowed = true;
    bool sceneImageHovered = false; // written by the shell every frame
    bool leftHeld = false;
    bool bonesReleased = false;
    bool pressOnViewCube = false;
    // The right or the middle button holds the camera.
    bool cameraLookRight = false;
    bool cameraLookMiddle = false;
    float gizmoMatrix[16]; // the gizmo's model matrix, column-major

    std::vector<Ogre::SceneNode*> selection; // selection order; not owned
    Ogre::SceneNode* gizmoRoot = nullptr;
    Ogre::SceneManager* sceneManager = nullptr;
    RayPicker* rayPicker = nullptr;
    SelectionBox* selectionBox = nullptr; // owned; hangs on "SelectionBox_node_gizmo"
    Ogre::PlaneBoundedVolumeListSceneQuery* volumeQuery = nullptr;
    SelectionCallback onSelectionChanged = nullptr;
    TransformCallback onTransformChanged = nullptr;
    TransformCallback onTransformBegin = nullptr;
    TransformCallback onTransformEnd = nullptr;
    std::vector<Ogre::SceneNode*> gizmoList; // helper nodes of the last `rebuildGizmos`; the scene owns them
    unsigned gizmoBuilds = 0;                // how often `rebuildGizmos` built them, for those who watch it
    std::map<Ogre::SceneNode*, Ogre::SceneNode*> parentsBeforeDrag;
    struct LocalTransform
    {
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
        Ogre::Vector3 scale;
    };
    std::map<Ogre::SceneNode*, LocalTransform> localBeforeDrag; // beside `parentsBeforeDrag`
    Ogre::MaterialPtr wireframeMaterial;
    Ogre::MaterialPtr terrainBrushMaterial;
    Ogre::MaterialPtr colliderMaterial;
    Ogre::MaterialPtr hingeJointMaterial;
    Ogre::MaterialPtr boneMaterial;
    Ogre::MaterialPtr obstacleMaterial;
    Ogre::MaterialPtr lineMaterial;
    Ogre::MaterialPtr lineMaterialYellow;

private:
    // Rebuilds the batched outlines once a frame's scene graph update finds a node they outline moved (an undo, an
    // inspector edit); during a drag they travel with the gizmo root instead.
    class OutlineWatcher : public Ogre::SceneManager::Listener
    {
    public:
        explicit OutlineWatcher(SelectionManager& owner) : owner(owner) {}
        void preUpdateSceneGraph(Ogre::SceneManager* scene, Ogre::Camera*) override;
        void postUpdateSceneGraph(Ogre::SceneManager*, Ogre::Camera*) override;

    private:
        SelectionManager& owner;
        unsigned long checkedFrame = ~0ul;
        bool graphChanged = true; // some node moved or came or went since the last look
    };

    // What a centre's walk met in the selected subtrees, each node counted once.
    struct SubtreeKinds
    {
        size_t activeNodes = 0; // enabled nodes merged
        bool drawable = false;  // a merged node shows a mesh, a light, a camera or components
        bool leftOut = false;   // an editor subtree was passed over
    };
    Ogre::Vector3 centreOf(const std::vector<Ogre::SceneNode*>& nodes, SubtreeKinds* kinds) const;
    static void mergeBounds(Ogre::SceneNode* node, Ogre::AxisAlignedBox& box, SubtreeKinds* kinds);
    // Tears the helpers down and makes them again; `plain` when the selection is known to be large and to show
    // nothing but points, so that the build would make nothing.
    void rebuildGizmos(bool rebuild, bool plain);

    struct WorldPlace
    {
        Ogre::Vector3 position;
        Ogre::Quaternion orientation;
        Ogre::Vector3 scale; // the node's own times its parent's
    };
    static WorldPlace worldPlaceOf(Ogre::SceneNode* node);
    // Adds the node to `parent` at the world place; false, with the node at its local place from before the
    // drag, under a parent with a zero scale component.
    bool placeUnder(Ogre::SceneNode* node, Ogre::SceneNode* parent, const WorldPlace& place);
    // Puts the outlines' node back at the world's origin, or under the gizmo root while a drag goes on.
    void placeOutlineNode();
    // The gizmo root on the selection; `centre` when the caller has it already.
    void placeGizmoRoot(const Ogre::Vector3* centre);
    // The gizmo's matrix from the gizmo root.
    void writeGizmoMatrix();
    // Whether the gizmo root was placed on the current selection in this frame, and nothing has moved it or the
    // dragged nodes since.
    bool placedInThisFrame() const;
    // The selection's centre from the rectangle's targets, each a node the query found or its prefab root.
    Ogre::Vector3 rectangleCentre(const std::vector<Ogre::SceneNode*>& targets) const;
    void notifySelection(void* userData);
    void cancelRectangle();
    // Returns the dragged nodes to their parents and ends the drag's undo step.
    void endDrag();
    // The node the prefab rule selects for a clicked node: its nearest prefab instance root unless that is
    // selected already (or the node is a root itself).
    Ogre::SceneNode* clickTarget(Ogre::SceneNode* hit) const;

    Ogre::Vector2 pressPixel = Ogre::Vector2::ZERO; // scene image pixels of the left press
    SelectionOutlines* outlines = nullptr;           // owned; hangs on `outlineNode`
    Ogre::SceneNode* outlineNode = nullptr;          // below "SelectionBox_node_gizmo", or the gizmo root in a drag
    Ogre::Vector3 gizmoScaleAtDragBegin = Ogre::Vector3::UNIT_SCALE;
    // The selection the gizmo root was last placed on, and in which frame: the release frame's placement repeats
    // the one its own rectangle or click has just made, which for thousands of nodes walks all their bounds again.
    std::vector<Ogre::SceneNode*> placedFor;
    unsigned long placedFrame = ~0ul;
    OutlineWatcher outlineWatcher{*this};
};

// Adds to the line list the bone segments below `node`, from each node to each child that has a skeleton bone,
// in the frame of `root`.
void addBoneLines(Ogre::SceneNode* root, Ogre::SceneNode* node, Ogre::ManualObject* lines);

// The rotation about Z, then Y, then X (degrees), composed as Z * Y * X.
Ogre::Quaternion eulerToQuaternion(float x, float y, float z);

extern SelectionManager* selectionManager;
