// The transform gizmo and the view cube of the scene view: the gizmo edits one matrix that stands for the gizmo
// root, under which a drag hangs the selection.
#include "Editor/SceneTools/SelectionManager.h"

#include "Editor/SceneTools/SelectionBox.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Core/RotationHelpers.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Gizmo/ImGuizmo.h"

#include <OgreCamera.h>
#include <OgreMatrix4.h>
#include <OgreMovableObject.h>
#include <OgreRoot.h>
#include <OgreSceneNode.h>

#include <imgui.h>

#include <cmath>
#include <limits>

namespace
{
// The view cube's square (pixels) and its place from the scene image's top-right corner.
const float VIEW_CUBE_SIZE = 100.0f;
// Measured to the cube's left side: with a 100 pixel square, 5 pixels stay free between the cube
// and the image's right edge.
const float VIEW_CUBE_RIGHT = 105.0f;
const float VIEW_CUBE_TOP = 32.0f;
// The view cube's orbit distance (world units) when nothing is selected.
const float VIEW_CUBE_LENGTH = 25.0f;

// Ogre indexes its matrices as [row][column], while ImGuizmo reads a flat array column by column.
// The translation's x, at matrix[0][3], therefore lands in out[12].
void toColumnMajor(const Ogre::Matrix4& matrix, float* out)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[column * 4 + row] = float(matrix[row][column]);
}

// The inverse of `toColumnMajor`; both must keep the same index formula, or a view that passes
// through them comes back transposed.
Ogre::Matrix4 fromColumnMajor(const float* in)
{
    Ogre::Matrix4 matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix[row][column] = in[column * 4 + row];
    return matrix;
}
}

// Multiplies the three half-angle quaternions out by hand, in double so that little is lost before
// the result is narrowed. For (90, 0, 0) only ca and sa count, both about 0.7071, which gives w =
// x = 0.7071 and y = z = 0. The Quaternion constructor takes w first.
Ogre::Quaternion eulerToQuaternion(float x, float y, float z)
{
    const double k = double(Ogre::Math::fDeg2Rad);
    const double a = double(x) * k / 2;
    const double b = double(y) * k / 2;
    const double c = double(z) * k / 2;
    const double ca = std::cos(a), sa = std::sin(a);
    const double cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    return Ogre::Quaternion(Ogre::Real(cb * cc * ca + sb * sc * sa), Ogre::Real(cb * cc * sa - sb * sc * ca),
                            Ogre::Real(sb * cc * ca + cb * sc * sa), Ogre::Real(cb * sc * ca - sb * cc * sa));
}

// The root must be placed first, because the matrix is read back from it.
void SelectionManager::updateGizmoTransform()
{
    placeGizmoRoot(nullptr);
    writeGizmoMatrix();
}

namespace
{
// Without an Ogre root this returns the same value that marks a placement as void, so
// `placedInThisFrame` has to test for that value before it compares frames.
unsigned long currentFrame()
{
    const Ogre::Root* root = Ogre::Root::getSingletonPtr();
    return root ? root->getNextFrameNumber() : ~0ul;
}
}

// The lists are compared element by element, so the same nodes in another order count as a
// different selection.
bool SelectionManager::placedInThisFrame() const
{
    return placedFrame != ~0ul && placedFrame == currentFrame() && placedFor == selection;
}

void SelectionManager::placeGizmoRoot(const Ogre::Vector3* centre)
{
    if (!gizmoRoot)
        return;
    // An empty selection leaves the root where it was and the remembered placement untouched.
    if (!selection.empty())
    {
        placedFor = selection;
        placedFrame = currentFrame();
    }
    // Several nodes share no single orientation or scale, so the root starts from identity and
    // unit scale, and what a drag then adds applies to them all alike.
    if (selection.size() > 1)
    {
        gizmoRoot->_setDerivedPosition(centre ? *centre : getSelectionCenter(selection));
        gizmoRoot->_setDerivedOrientation(Ogre::Quaternion::IDENTITY);
        gizmoRoot->setScale(Ogre::Vector3::UNIT_SCALE);
    }
    else if (selection.size() == 1)
    {
        Ogre::SceneNode* node = selection.front();
        gizmoRoot->_setDerivedPosition(centre ? *centre : getSelectionCenter(selection));
        gizmoRoot->_setDerivedOrientation(node->_getDerivedOrientation());
        // A flat node (a scale component of 0) would flatten the root, under which no world place can be kept;
        // that component of the root stays 1, and the node keeps its 0 under it.
        Ogre::Vector3 scale = node->getScale();
        // A scale of (2, 0, 3) gives the root (2, 1, 3). The test takes the absolute value, so a
        // mirrored node with -1 keeps its sign.
        for (int axis = 0; axis < 3; ++axis)
            if (std::abs(scale[axis]) < 1e-12f)
                scale[axis] = 1;
        gizmoRoot->setScale(scale);
    }
}

void SelectionManager::writeGizmoMatrix()
{
    if (!gizmoRoot)
        return;
    if (gizmoShown)
    {
        const Ogre::Vector3 position = gizmoRoot->_getDerivedPosition();
        // World mode takes the root's derived angles, local mode those relative to its parent.
        // `update` writes the edited rotation back by the same choice, so the two must change
        // together.
        const Ogre::Vector3 angles = quaternionToEuler(space == GizmoSpace::World ? gizmoRoot->_getDerivedOrientation()
                                                                                  : gizmoRoot->getOrientation());
        const Ogre::Vector3 scale = gizmoRoot->getScale();
        const float t[3] = {position.x, position.y, position.z};
        const float r[3] = {angles.x, angles.y, angles.z};
        const float s[3] = {scale.x, scale.y, scale.z};
        ImGuizmo::RecomposeMatrixFromComponents(t, r, s, gizmoMatrix);
    }
    else
    {
        // A hidden gizmo is parked at the largest finite float on each axis, with no rotation and
        // unit scale.
        const float far = std::numeric_limits<float>::max();
        const float t[3] = {far, far, far};
        const float r[3] = {0, 0, 0};
        const float s[3] = {1, 1, 1};
        ImGuizmo::RecomposeMatrixFromComponents(t, r, s, gizmoMatrix);
    }
}

void SelectionManager::update()
{
    // Must come before the frame's other ImGuizmo calls. The hover tests below run ahead of this
    // frame's `Manipulate`, so they judge by the gizmo as it was last set up.
    ImGuizmo::BeginFrame();

    if (ImGui::IsMouseDown(ImGuiMouseButton_Left))
    {
        // `leftHeld` turns the held state into a single press event, so this block runs once until
        // the release.
        if (!leftHeld)
        {
            leftHeld = true;
            clickArmed = true;
            if (ImGuizmo::IsOverViewCube())
                pressOnViewCube = true;
            // A press on the gizmo's place while the image is not hovered, such as on a panel
            // lying over it, switches manipulation off until the button is released.
            if (!sceneImageHovered && ImGuizmo::IsOver())
                gizmoAllowed = false;
        }
        // Tested in each held frame and not only at the press, but `bonesReleased` lets it run
        // once per hold.
        if (!selection.empty() && ImGuizmo::IsOver() && !bonesReleased)
        {
            bonesReleased = true;
            for (Ogre::SceneNode* node : selection)
            {
                SkeletonBone::setManuallyControlled(node, false, true);
                SkeletonBone::updateBonesFromNodes(node, false, nullptr, true);
            }
        }
    }
    const bool leftReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    bool dragEnded = false;
    if (leftReleased)
    {
        // A release the scene view did not hear of (a camera button took the drag) still puts the nodes back.
        if (reparented || transformBegun)
        {
            endDrag();
            // Remembered because the nodes have changed parents, so a placement made earlier in
            // this frame cannot be reused below.
            dragEnded = true;
        }
        // Reset before the manipulation block, so the release frame places the gizmo again even
        // when the press had switched it off.
        gizmoAllowed = true;
        leftHeld = false;
        bonesReleased = false;
        pressOnViewCube = false;
        clickArmed = false;
    }

    // Either camera button takes the mouse from the gizmo and the rectangle.
    struct CameraButton
    {
        ImGuiMouseButton button;
        bool& flag;
    } cameraButtons[] = {{ImGuiMouseButton_Right, cameraLookRight}, {ImGuiMouseButton_Middle, cameraLookMiddle}};
    for (CameraButton& camera : cameraButtons)
    {
        if (ImGui::IsMouseDown(camera.button))
        {
            camera.flag = true;
            cancelRectangle();
        }
        // In the release frame the button no longer counts as down, so the flag is already cleared
        // when `cameraLook` is read below.
        if (ImGui::IsMouseReleased(camera.button))
        {
            camera.flag = false;
            clickArmed = false;
            cancelRectangle();
        }
    }

    float view[16];
    float projection[16];
    toColumnMajor(camera->getViewMatrix(), view);
    toColumnMajor(camera->getProjectionMatrix(), projection);
    // `ViewManipulate` edits `view` in place; this copy is what shows afterwards whether the cube
    // turned it.
    const float viewBefore[16] = {view[0], view[1], view[2],  view[3],  view[4],  view[5],  view[6],  view[7],
                                  view[8], view[9], view[10], view[11], view[12], view[13], view[14], view[15]};

    // The Select tool falls through to TRANSLATE in the choice below, and only this call keeps it
    // from moving anything.
    ImGuizmo::Enable(tool != TransformTool::Select);
    const ImGuizmo::OPERATION operation = tool == TransformTool::Rotate  ? ImGuizmo::ROTATE
                                          : tool == TransformTool::Scale ? ImGuizmo::SCALE
                                                                         : ImGuizmo::TRANSLATE;
    const ImGuizmo::MODE mode = space == GizmoSpace::Local ? ImGuizmo::LOCAL : ImGuizmo::WORLD;
    ImGuizmo::SetRect(gizmoRect.x, gizmoRect.y, gizmoRect.width, gizmoRect.height);
    ImGuizmo::SetClipRect(gizmoClipRect.x, gizmoClipRect.y, gizmoClipRect.width, gizmoClipRect.height);
    // ImGuizmo takes a step of 0 as no snapping, so the array can be passed in either case.
    const float step = snapEnabled ? snapStep : 0.0f;
    const float snap[3] = {step, step, step};
    // Has to follow the `Enable` call above, which would otherwise switch the gizmo on again
    // during a camera look.
    const bool cameraLook = cameraLookRight || cameraLookMiddle;
    if (cameraLook)
        ImGuizmo::Enable(false);

    if (gizmoAllowed)
    {
        float bounds[6];
        const float* localBounds = nullptr;
        Ogre::SceneNode* first = selection.empty() ? nullptr : selection.front();
        if (first && first->numAttachedObjects() > 0 && Engine::isUIWidget(first->getAttachedObject(0)))
        {
            const Ogre::AxisAlignedBox& box = first->getAttachedObject(0)->getBoundingBox();
            // A null or infinite box has no usable corners, so a unit cube from 0 to 1 stands in.
            Ogre::Vector3 minimum = box.isFinite() ? box.getMinimum() : Ogre::Vector3::ZERO;
            Ogre::Vector3 maximum = box.isFinite() ? box.getMaximum() : Ogre::Vector3::UNIT_SCALE;
            Ogre::SceneNode* parent = first->getParentSceneNode();
            // During a drag the node's parent is the gizmo root, whose scale is already in the
            // matrix; the remembered parent supplies the scale that is not.
            if (gizmoRoot->numChildren() > 0)
            {
                auto remembered = parentsBeforeDrag.find(first);
                if (remembered != parentsBeforeDrag.end())
                    parent = remembered->second;
            }
            // The gizmo matrix carries only the node's own scale, so the parent's goes into the
            // bounds: a corner at x = 2 under a parent scaled by 0.5 becomes 1.
            const Ogre::Vector3 parentScale = parent ? parent->_getDerivedScale() : Ogre::Vector3::UNIT_SCALE;
            minimum *= parentScale;
            maximum *= parentScale;
            bounds[0] = minimum.x, bounds[1] = minimum.y, bounds[2] = minimum.z;
            bounds[3] = maximum.x, bounds[4] = maximum.y, bounds[5] = maximum.z;
            localBounds = bounds;
        }
        ImGuizmo::Manipulate(view, projection, operation, mode, gizmoMatrix, nullptr, snap, localBounds);
        // While a handle is held, the edited matrix is taken apart and put on the root, and the
        // nodes hanging below it follow.
        if (ImGuizmo::IsUsing())
        {
            cancelRectangle();
            float t[3] = {0, 0, 0};
            float r[3] = {0, 0, 0};
            float s[3] = {1, 1, 1};
            ImGuizmo::DecomposeMatrixToComponents(gizmoMatrix, t, r, s);
            gizmoRoot->_setDerivedPosition(Ogre::Vector3(t[0], t[1], t[2]));
            const Ogre::Quaternion q = eulerToQuaternion(r[0], r[1], r[2]);
            if (space == GizmoSpace::Local)
                gizmoRoot->setOrientation(q);
            else
                gizmoRoot->_setDerivedOrientation(q);
            gizmoRoot->setScale(Ogre::Vector3(s[0], s[1], s[2]));
            // The root has left the place computed for the selection, so `placedInThisFrame` must
            // answer false from here on.
            placedFrame = ~0ul;
        }
        if (leftReleased)
        {
            if (placedInThisFrame() && !dragEnded)
                writeGizmoMatrix();
            else
                updateGizmoTransform();
        }
    }

    // The cube orbits at the camera's distance from the gizmo root, so turning the view keeps the
    // selection at the same distance.
    const float length =
        selection.empty() ? VIEW_CUBE_LENGTH : camera->getDerivedPosition().distance(gizmoRoot->_getDerivedPosition());
    ImGuizmo::ViewManipulate(view, length,
                             ImVec2(gizmoRect.x + gizmoRect.width - VIEW_CUBE_RIGHT, gizmoRect.y + VIEW_CUBE_TOP),
                             ImVec2(VIEW_CUBE_SIZE, VIEW_CUBE_SIZE), 0);

    // Written back only when the cube turned the view: a pose read back from its own matrix would drift.
    if (!cameraLook && !std::equal(std::begin(viewBefore), std::end(viewBefore), view))
    {
        const Ogre::Matrix4 turned = fromColumnMajor(view);
        Ogre::Matrix3 rotation;
        rotation = turned.linear();
        Ogre::SceneNode* cameraNode = camera->getParentSceneNode();
        // The view matrix maps world to camera, so its rotation is transposed, which for a pure
        // rotation is the inverse. Likewise a camera at (0, 0, 10) looking down -Z has a view
        // translation of (0, 0, -10), and the inverse gives its position back.
        cameraNode->_setDerivedOrientation(Ogre::Quaternion(rotation.Transpose()));
        cameraNode->_setDerivedPosition(turned.inverse().getTrans());
    }
}
