#include "Editor/SceneTools/SelectionManager.h"

#include "Editor/SceneTools/HelperWireframes.h"
#include "Editor/SceneTools/RayPicker.h"
#include "Editor/SceneTools/SelectionBox.h"
#include "Editor/SceneTools/SelectionOutlines.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"
#include "Libraries/Gizmo/ImGuizmo.h"

#include <OgreCamera.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreMovableObject.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSceneQuery.h>
#include <OgreTechnique.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

SelectionManager* selectionManager = nullptr;

namespace
{
const char* const EDITOR_GROUP = "Editor";

bool isPointObject(const std::string& type)
{
    return type == "Empty" || type == "Camera" || type == "Light" || type == "ParticleSystem";
}

// A set of nodes made once and only asked: open addressing in one array, as a set of tens of thousands of
// separately allocated entries costs more than the walk it saves.
class NodeSet
{
public:
    explicit NodeSet(const std::vector<Ogre::SceneNode*>& nodes)
    {
        size_t size = 16;
        while (size < nodes.size() * 2)
            size *= 2;
        slots.assign(size, nullptr);
        for (const Ogre::Node* node : nodes)
            if (node)
                for (size_t at = slotOf(node);; at = (at + 1) & (slots.size() - 1))
                {
                    if (slots[at] == node)
                        break;
                    if (!slots[at])
                    {
                        slots[at] = node;
                        break;
                    }
                }
    }
    bool contains(const Ogre::Node* node) const
    {
        for (size_t at = slotOf(node); slots[at]; at = (at + 1) & (slots.size() - 1))
            if (slots[at] == node)
                return true;
        return false;
    }

private:
    size_t slotOf(const Ogre::Node* node) const
    {
        return (reinterpret_cast<uintptr_t>(node) / alignof(Ogre::Node) * 0x9E3779B97F4A7C15ull >> 20) &
               (slots.size() - 1);
    }
    std::vector<const Ogre::Node*> slots;
};

void mergePoint(Ogre::AxisAlignedBox& box, const Ogre::Vector3& point)
{
    if (box.isInfinite())
        return;
    if (box.isNull())
        box.setExtents(point, point);
    else
        box.merge(point);
}

// What every helper material's pass shares: the translucent programs with their colour and alpha blending.
void configurePass(Ogre::Pass* pass, const Ogre::ColourValue& colour)
{
    pass->setVertexProgram("transparent_vs", true);
    pass->setFragmentProgram("transparent_fs", true);
    pass->removeAllTextureUnitStates();
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    pass->getFragmentProgramParameters()->setNamedConstant("color", colour);
}

void lightingOffEverywhere(const Ogre::MaterialPtr& material)
{
    for (Ogre::Technique* technique : material->getTechniques())
        technique->setLightingEnabled(false);
}

Ogre::MaterialPtr newMaterial(const char* name)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The editor can start again in one process: the old material goes with its settings.
    if (materials.resourceExists(name, EDITOR_GROUP))
        materials.remove(name, EDITOR_GROUP);
    Ogre::MaterialPtr material = materials.create(name, EDITOR_GROUP);
    material->setReceiveShadows(false);
    return material;
}

// Leaves the material one pass in one technique named "Forward".
Ogre::Pass* replaceTechniques(const Ogre::MaterialPtr& material, const char* techniqueName)
{
    material->removeAllTechniques();
    Ogre::Technique* technique = material->createTechnique();
    technique->setName(techniqueName);
    return technique->createPass();
}
}

SelectionManager::SelectionManager()
{
    std::fill(std::begin(gizmoMatrix), std::end(gizmoMatrix), 0.0f);
}

SelectionManager::~SelectionManager()
{
    if (sceneManager)
        sceneManager->removeListener(&outlineWatcher);
    if (volumeQuery && sceneManager)
        sceneManager->destroyQuery(volumeQuery);
    delete rayPicker;
    if (outlines && outlines->getParentSceneNode())
        outlines->getParentSceneNode()->detachObject(outlines);
    delete outlines;
    MeshOutlines::forgetAll();
    // The box was made with new, not by the scene manager, which therefore never deletes it.
    if (selectionBox && selectionBox->getParentSceneNode())
        selectionBox->getParentSceneNode()->detachObject(selectionBox);
    delete selectionBox;
}

void SelectionManager::init(Ogre::SceneManager* manager, Ogre::Camera* editorCamera)
{
    camera = editorCamera;
    sceneManager = manager;
    rayPicker = new RayPicker(sceneManager, camera);

    Ogre::SceneNode* root = sceneManager->getRootSceneNode();
    gizmoRoot = root->createChildSceneNode("SelectionRoot_gizmo", Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);

    selectionBox = new SelectionBox("SelectionBox_gizmo");
    Ogre::SceneNode* boxNode = root->createChildSceneNode("SelectionBox_node_gizmo");
    boxNode->attachObject(selectionBox);
    boxNode->_setDerivedPosition(Ogre::Vector3::ZERO);
    boxNode->_setDerivedOrientation(Ogre::Quaternion::IDENTITY);
    selectionBox->setVisible(false);

    // The box's node stays at the world's origin and outlives the scene's clearing, which suits the outlines too.
    outlines = new SelectionOutlines("SelectionOutlines_gizmo");
    outlineNode = boxNode->createChildSceneNode("SelectionOutlines_node_gizmo");
    outlineNode->attachObject(outlines);
    sceneManager->addListener(&outlineWatcher);

    volumeQuery = sceneManager->createPlaneBoundedVolumeQuery(Ogre::PlaneBoundedVolumeList(), 0xFFFFFFFF);
    gizmoList.clear();

    const float wireframeAlpha = 0.45f;
    wireframeMaterial = newMaterial("WireframeMaterial");
    wireframeMaterial->setLightingEnabled(false);
    {
        Ogre::Pass* pass = replaceTechniques(wireframeMaterial, "Forward");
        configurePass(pass, Ogre::ColourValue(1, 1, 1, wireframeAlpha));
        pass->setPolygonMode(Ogre::PM_WIREFRAME);
        pass->setLineWidth(1.0f);
    }
    // The batched outlines draw an edge of two front faces once with the colour that two draws blend to.
    {
        Ogre::MaterialPtr twice = newMaterial(SelectionOutlines::TWICE_MATERIAL);
        twice->setLightingEnabled(false);
        Ogre::Pass* pass = replaceTechniques(twice, "Forward");
        configurePass(pass, Ogre::ColourValue(1, 1, 1, 1 - (1 - wireframeAlpha) * (1 - wireframeAlpha)));
        pass->setLineWidth(1.0f);
    }

    hingeJointMaterial = newMaterial("HingeJointMaterial");
    {
        Ogre::Technique* technique = hingeJointMaterial->getTechnique(0);
        technique->setName("Forward");
        Ogre::Pass* pass = technique->getPass(0);
        configurePass(pass, Ogre::ColourValue(1, 1, 0, 0.8f));
        pass->setPointSize(7.0f);
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
        hingeJointMaterial->createTechnique()->createPass();
        lightingOffEverywhere(hingeJointMaterial);
    }

    boneMaterial = newMaterial("BoneMaterial");
    {
        Ogre::Pass* pass = boneMaterial->getTechnique(0)->getPass(0);
        configurePass(pass, Ogre::ColourValue(0, 0, 1, 0.8f));
        pass->setLineWidth(2.0f);
        pass->setPointSize(5.0f);
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
        Ogre::Technique* second = boneMaterial->createTechnique();
        second->setName("Forward");
        second->createPass();
        lightingOffEverywhere(boneMaterial);
    }

    colliderMaterial = newMaterial("ColliderMaterial");
    colliderMaterial->setLightingEnabled(false);
    {
        Ogre::Pass* pass = replaceTechniques(colliderMaterial, "Forward");
        configurePass(pass, Ogre::ColourValue(0, 1, 0, 0.8f));
        pass->setPolygonMode(Ogre::PM_WIREFRAME);
        pass->setLineWidth(1.0f);
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
    }

    lineMaterial = newMaterial("LineMaterial_gizmo");
    {
        Ogre::Pass* pass = replaceTechniques(lineMaterial, "Forward");
        configurePass(pass, Ogre::ColourValue(1, 1, 1, 0.8f));
        pass->setPointSize(1.0f);
        pass->setCullingMode(Ogre::CULL_NONE);
        lightingOffEverywhere(lineMaterial);
    }

    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        if (materials.resourceExists("LineMaterialYellow_gizmo", EDITOR_GROUP))
            materials.remove("LineMaterialYellow_gizmo", EDITOR_GROUP);
        lineMaterialYellow = lineMaterial->clone("LineMaterialYellow_gizmo");
        lineMaterialYellow->getTechnique(0)->getPass(0)->getFragmentProgramParameters()->setNamedConstant(
            "color", Ogre::ColourValue(1, 1, 0, 0.8f));
    }

    terrainBrushMaterial = newMaterial("TerrainBrushMaterial");
    terrainBrushMaterial->setLightingEnabled(false);
    {
        Ogre::Pass* pass = replaceTechniques(terrainBrushMaterial, "Forward");
        configurePass(pass, Ogre::ColourValue(1, 1, 1, 0.3f));
        pass->setLineWidth(1.5f);
        pass->setCullingMode(Ogre::CULL_NONE);
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
    }

    obstacleMaterial = newMaterial("ObstacleMaterial");
    {
        Ogre::Pass* pass = replaceTechniques(obstacleMaterial, "");
        configurePass(pass, Ogre::ColourValue(0.4f, 0.8f, 1, 0.8f));
        pass->setPolygonMode(Ogre::PM_WIREFRAME);
        pass->setLineWidth(2.0f);
        pass->setPointSize(5.0f);
        pass->setDepthCheckEnabled(false);
        pass->setDepthWriteEnabled(false);
        lightingOffEverywhere(obstacleMaterial);
    }

    rebuildGizmos(false);
    ImGuizmo::Enable(false);
    gizmoShown = false;
    updateGizmoTransform();
}

void SelectionManager::notifySelection(void* userData)
{
    if (onSelectionChanged)
        onSelectionChanged(selection, userData);
}

void SelectionManager::selectObject(Ogre::SceneNode* node, bool additive, bool notify, void* userData)
{
    if (!additive)
        selection.clear();
    if (node)
    {
        // Helpers and the engine's own nodes are never selected; the helpers are still rebuilt.
        if (Engine::isUserObject(node))
        {
            auto found = std::find(selection.begin(), selection.end(), node);
            if (found == selection.end())
                selection.push_back(node);
            else
                selection.erase(found);
        }
        rebuildGizmos(true);
    }
    else if (!additive)
    {
        rebuildGizmos(false);
        selection.clear();
    }
    updateGizmoTransform();
    if (!notify)
        return;
    if (!selection.empty())
    {
        ImGuizmo::Enable(true);
        gizmoShown = true;
    }
    else
    {
        rebuildGizmos(false);
        ImGuizmo::Enable(false);
        gizmoShown = false;
    }
    // The root stands on the selection already: only the gizmo's shown or hidden matrix changes.
    writeGizmoMatrix();
    notifySelection(userData);
}

void SelectionManager::selectObjects(std::vector<Ogre::SceneNode*> nodes, void* userData, bool notify,
                                     bool rebuildHelpers)
{
    selection.clear();
    selection.reserve(nodes.size());
    // As `Engine::isUserObject`, with what is found for a parent kept: selected nodes often share their parents.
    std::unordered_map<const Ogre::Node*, bool> userParents;
    const Ogre::Node* sceneRoot = sceneManager ? sceneManager->getRootSceneNode() : nullptr;
    const Ogre::Node* lastParent = nullptr; // siblings mostly come one after another
    bool lastParentIsUser = false;
    for (Ogre::SceneNode* node : nodes)
    {
        if (!node || node->getCreator() != sceneManager || node == sceneRoot || !node->getParent())
        {
            if (Engine::isUserObject(node))
                selection.push_back(node);
            continue;
        }
        const Ogre::Node* parent = node->getParent();
        if (parent != lastParent)
        {
            auto known = userParents.find(parent);
            if (known == userParents.end())
                known = userParents
                            .emplace(parent, parent == sceneRoot ||
                                                 Engine::isUserObject(static_cast<const Ogre::SceneNode*>(parent)))
                            .first;
            lastParent = parent;
            lastParentIsUser = known->second;
        }
        if (lastParentIsUser && !Engine::isEditorObject(node))
            selection.push_back(node);
    }
    // The centre's walk reads every selected node; what it met tells whether the helpers have anything to draw.
    SubtreeKinds kinds;
    const bool walked = gizmoRoot && !selection.empty() && pivotMode == PivotMode::Center;
    if (walked)
    {
        const Ogre::Vector3 centre = centreOf(selection, &kinds);
        placeGizmoRoot(&centre);
    }
    else
        placeGizmoRoot(nullptr);
    writeGizmoMatrix();
    const std::vector<Ogre::SceneNode*> walkedFor = walked ? selection : std::vector<Ogre::SceneNode*>();
    if (selection.empty())
    {
        rebuildGizmos(false);
        ImGuizmo::Enable(false);
        gizmoShown = false;
    }
    else
    {
        ImGuizmo::Enable(true);
        gizmoShown = true;
    }
    writeGizmoMatrix(); // the root stands on the selection already
    if (notify)
        notifySelection(userData);
    if (rebuildHelpers)
    {
        // A large selection outlines meshes and draws lights, cameras and components only: of thousands of plain
        // objects it makes nothing, which the walk has told already. Only while the shell's handler has left the
        // selection as it was.
        const bool plain = walked && !kinds.drawable && !kinds.leftOut &&
                           kinds.activeNodes >= HelperWireframes::LARGE_SELECTION_FROM && selection == walkedFor;
        rebuildGizmos(!selection.empty(), plain);
    }
}

void SelectionManager::clearSelection()
{
    rebuildGizmos(false);
    selection.clear();
    updateGizmoTransform();
    ImGuizmo::Enable(false);
    gizmoShown = false;
    updateGizmoTransform();
}

void SelectionManager::clearGizmoList()
{
    gizmoList.clear();
}

void SelectionManager::hideGizmo()
{
    rebuildGizmos(false);
    ImGuizmo::Enable(false);
    gizmoShown = false;
    updateGizmoTransform();
}

void SelectionManager::setPivotMode(PivotMode mode)
{
    pivotMode = mode;
    selectObjects(selection, nullptr, false, true);
}

Ogre::Vector3 SelectionManager::getSelectionCenter(const std::vector<Ogre::SceneNode*>& nodes) const
{
    return centreOf(nodes, nullptr);
}

Ogre::Vector3 SelectionManager::centreOf(const std::vector<Ogre::SceneNode*>& nodes, SubtreeKinds* kinds) const
{
    if (nodes.empty())
        return Ogre::Vector3::ZERO;
    if (pivotMode == PivotMode::Pivot)
    {
        Ogre::Vector3 sum = Ogre::Vector3::ZERO;
        for (Ogre::SceneNode* node : nodes)
            sum += node->_getDerivedPosition();
        return sum * (1.0f / float(nodes.size()));
    }
    // A node below another listed one is updated and merged with it already (merging is a union): a selection of
    // groups with their members walks each node once. Not through an editor object, whose subtree is left out.
    std::vector<Ogre::SceneNode*> tops;
    if (nodes.size() > 1)
    {
        const NodeSet listed(nodes);
        const auto coveredByListed = [&listed](const Ogre::Node* node)
        {
            for (const Ogre::Node* above = node->getParent(); above; above = above->getParent())
                if (listed.contains(above))
                {
                    for (const Ogre::Node* between = node->getParent(); between != above; between = between->getParent())
                        if (Engine::isEditorObject(static_cast<const Ogre::SceneNode*>(between)))
                            return false;
                    return !Engine::isEditorObject(static_cast<const Ogre::SceneNode*>(above));
                }
            return false;
        };
        tops.reserve(nodes.size());
        // The answer depends on the parent alone, and listed siblings mostly come one after another.
        const Ogre::Node* lastParent = nullptr;
        bool lastCovered = false;
        for (Ogre::SceneNode* node : nodes)
        {
            if (!lastParent || node->getParent() != lastParent)
            {
                lastParent = node->getParent();
                lastCovered = coveredByListed(node);
            }
            if (!lastCovered)
                tops.push_back(node);
        }
    }
    const std::vector<Ogre::SceneNode*>& merged = nodes.size() > 1 ? tops : nodes;
    // OGRE tells a moved node's children of the move only at the next frame's update: until then their world
    // bounds stand where they were (after an undo or an inspector edit).
    for (Ogre::SceneNode* node : merged)
        node->_update(true, false);
    Ogre::AxisAlignedBox box;
    Ogre::SceneNode* first = nodes.front();
    if (first->numAttachedObjects() == 0 || first->getAttachedObject(0)->getMovableType() != "Entity")
        mergePoint(box, first->_getDerivedPosition());
    for (Ogre::SceneNode* node : merged)
        mergeBounds(node, box, kinds);
    if (!box.isFinite())
        return Ogre::Vector3::ZERO;
    return (box.getMinimum() + box.getMaximum()) * 0.5f;
}

void SelectionManager::mergeBounds(Ogre::SceneNode* node, Ogre::AxisAlignedBox& box)
{
    mergeBounds(node, box, nullptr);
}

void SelectionManager::mergeBounds(Ogre::SceneNode* node, Ogre::AxisAlignedBox& box, SubtreeKinds* kinds)
{
    if (Engine::isEditorObject(node))
    {
        if (kinds)
            kinds->leftOut = true;
        return;
    }
    // A node without objects is not a game object, but a point at its place is what the gizmo can stand on.
    if (node->numAttachedObjects() == 0 || isPointObject(node->getAttachedObject(0)->getMovableType()))
        mergePoint(box, node->_getDerivedPosition());
    else
        // Derived afresh: a node moved since the last frame (an undo, an inspector edit) has stale world bounds.
        box.merge(node->getAttachedObject(0)->getWorldBoundingBox(true));
    if (kinds)
    {
        // By the helper build's own rules: the node is read here anyway.
        if (HelperWireframes::isActive(node))
            ++kinds->activeNodes;
        if (HelperWireframes::showsMoreThanAPoint(node))
            kinds->drawable = true;
    }
    for (Ogre::Node* child : node->getChildren())
        mergeBounds(static_cast<Ogre::SceneNode*>(child), box, kinds);
}

extern ConsoleWindow* consoleWindow;

namespace
{
// A parent with a zero scale component has no local place for a world point: OGRE divides by the zero.
bool hasZeroScale(const Ogre::Vector3& scale)
{
    const float tiny = 1e-12f;
    return std::abs(scale.x) < tiny || std::abs(scale.y) < tiny || std::abs(scale.z) < tiny;
}
}

SelectionManager::WorldPlace SelectionManager::worldPlaceOf(Ogre::SceneNode* node)
{
    Ogre::Vector3 scale = node->getScale();
    if (Ogre::SceneNode* current = node->getParentSceneNode())
        scale *= current->_getDerivedScale();
    return {node->_getDerivedPosition(), node->_getDerivedOrientation(), scale};
}

bool SelectionManager::placeUnder(Ogre::SceneNode* node, Ogre::SceneNode* parent, const WorldPlace& place)
{
    const Ogre::Vector3 parentScale = parent->_getDerivedScale();
    const bool placeable = !hasZeroScale(parentScale);
    parent->addChild(node);
    if (placeable)
    {
        node->_setDerivedPosition(place.position);
        node->setScale(place.scale / parentScale);
        node->_setDerivedOrientation(place.orientation);
        return true;
    }
    // Under a flattened parent the node keeps the local place it had before the drag.
    auto before = localBeforeDrag.find(node);
    if (before != localBeforeDrag.end())
    {
        node->setPosition(before->second.position);
        node->setOrientation(before->second.orientation);
        node->setScale(before->second.scale);
    }
    return false;
}

bool SelectionManager::attachToGizmo(Ogre::SceneNode* node, Ogre::SceneNode* parent, bool remember)
{
    Ogre::SceneNode* current = node->getParentSceneNode();
    if (remember)
    {
        parentsBeforeDrag[node] = current;
        localBeforeDrag[node] = {node->getPosition(), node->getOrientation(), node->getScale()};
    }
    const WorldPlace place = worldPlaceOf(node);
    if (current)
        current->removeChild(node);
    return placeUnder(node, parent, place);
}

void SelectionManager::detachFromGizmo()
{
    placedFrame = ~0ul; // the nodes come back elsewhere
    // The outlines came along with the nodes and go back with them, not among them.
    bool outlinesInPlace = true;
    if (outlineNode && outlineNode->getParent() == gizmoRoot)
    {
        const Ogre::Vector3 ratio = gizmoRoot->getScale() / gizmoScaleAtDragBegin;
        // OGRE scales each child in its own frame, a world-space outline in the gizmo's: they agree only when the
        // drag scaled alike on every axis.
        const float tolerance = 1e-5f * std::max(std::abs(ratio.x), 1.0f);
        outlinesInPlace = std::abs(ratio.x - ratio.y) <= tolerance && std::abs(ratio.x - ratio.z) <= tolerance;
        outlinesInPlace = attachToGizmo(outlineNode, selectionBox->getParentSceneNode(), false) && outlinesInPlace;
    }
    std::vector<Ogre::SceneNode*> children;
    std::vector<WorldPlace> places;
    for (Ogre::Node* child : gizmoRoot->getChildren())
    {
        children.push_back(static_cast<Ogre::SceneNode*>(child));
        places.push_back(worldPlaceOf(children.back()));
    }
    // All at once: taking the first of many children one by one moves all the others each time.
    gizmoRoot->removeAllChildren();
    // Each parent once: sorting its children again for every dragged sibling made a release quadratic.
    std::vector<Ogre::SceneNode*> parents;
    std::unordered_set<Ogre::SceneNode*> parentsSeen;
    for (size_t i = 0; i < children.size(); ++i)
    {
        Ogre::SceneNode* child = children[i];
        auto remembered = parentsBeforeDrag.find(child);
        // A node that came under the root without a remembered parent goes back to the scene's root.
        Ogre::SceneNode* parent =
            remembered != parentsBeforeDrag.end() ? remembered->second : sceneManager->getRootSceneNode();
        if (!placeUnder(child, parent, places[i]) && consoleWindow)
            consoleWindow->log(child->getName() + " is not moved: its parent has a scale of 0", ConsoleWindow::Warning);
        parentsBeforeDrag.erase(child);
        localBeforeDrag.erase(child);
        if (Ogre::SceneNode* placed = child->getParentSceneNode(); placed && parentsSeen.insert(placed).second)
            parents.push_back(placed);
    }
    for (Ogre::SceneNode* parent : parents)
    {
        // Each sibling's index looked up once rather than in every comparison.
        std::vector<std::pair<int, Ogre::Node*>> siblings;
        siblings.reserve(parent->numChildren());
        for (Ogre::Node* sibling : parent->getChildren())
        {
            const auto* object = dynamic_cast<const GameObject*>(sibling);
            siblings.emplace_back(object ? object->childOrderIndex : 0, sibling);
        }
        std::stable_sort(siblings.begin(), siblings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        parent->removeAllChildren();
        for (const auto& [index, sibling] : siblings)
            parent->addChild(sibling);
    }
    if (outlines && outlines->sourceCount() > 0)
    {
        if (outlinesInPlace)
            outlines->acceptPlaces();
        else
        {
            outlines->rebuild();
            placeOutlineNode();
        }
    }
}

namespace
{
void collectSubtreeOnce(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& list,
                        std::unordered_set<Ogre::SceneNode*>& listed)
{
    if (node->getName().find("_gizmo") == std::string::npos && listed.insert(node).second)
        list.push_back(node);
    for (Ogre::Node* child : node->getChildren())
        collectSubtreeOnce(static_cast<Ogre::SceneNode*>(child), list, listed);
}
}

void SelectionManager::collectSubtree(Ogre::SceneNode* node, std::vector<Ogre::SceneNode*>& list)
{
    // A set beside the list: searching the list for every node made large subtrees quadratic.
    std::unordered_set<Ogre::SceneNode*> listed(list.begin(), list.end());
    collectSubtreeOnce(node, list, listed);
}

void addBoneLines(Ogre::SceneNode* root, Ogre::SceneNode* node, Ogre::ManualObject* lines)
{
    const Ogre::Quaternion inverse = root->_getDerivedOrientation().Inverse();
    const Ogre::Vector3 origin = root->_getDerivedPosition();
    const Ogre::Vector3 scale = root->_getDerivedScale();
    for (Ogre::Node* child : node->getChildren())
    {
        auto* childNode = static_cast<Ogre::SceneNode*>(child);
        const auto* gameObject = dynamic_cast<const GameObject*>(childNode);
        if (gameObject && gameObject->getComponent(SkeletonBone::COMPONENT_TYPE))
        {
            lines->position(inverse * (node->_getDerivedPosition() - origin) / scale);
            lines->position(inverse * (childNode->_getDerivedPosition() - origin) / scale);
        }
        addBoneLines(root, childNode, lines);
    }
}
