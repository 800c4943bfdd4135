/*
 * Builds the inspector rows for the selected scene nodes and applies their edits. The rows show
 * the values of the first node, while a change goes to all selected nodes. `init` creates the rows
 * and keeps pointers to the three transform rows, which `updateTransform` refreshes during a gizmo
 * drag. Work that removes rows or the panel itself is queued through `updateEditor` or
 * `queueForPanel`, which look the panel up again by its root alias. The clipboard is static, so it
 * outlives each panel and its pointers are checked before use.
 */
#include "Editor/Inspector/ObjectEditor2.h"

#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/Core/NodeOrder.h"
#include "Engine/Core/RotationHelpers.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/EngineSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scene/ProjectSettings.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Services/Engine.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

// Pasting is refused until this is set, so the zero scale below never reaches a node before a copy
// was made.
bool ObjectEditor2::transformCopied = false;
Ogre::Vector3 ObjectEditor2::copiedPosition = Ogre::Vector3::ZERO;
Ogre::Quaternion ObjectEditor2::copiedOrientation = Ogre::Quaternion::IDENTITY;
Ogre::Vector3 ObjectEditor2::copiedScale = Ogre::Vector3::ZERO;
// The pointer does not own the component, which can be destroyed after the copy. The name of its
// node is kept beside it so that `liveCopiedComponent` can check it; the script pair works the
// same way.
Ogre::Component* ObjectEditor2::copiedComponent = nullptr;
std::string ObjectEditor2::copiedComponentNode;
ScriptInstance* ObjectEditor2::copiedScript = nullptr;
std::string ObjectEditor2::copiedScriptNode;

namespace
{
const ImVec4 prefabColour(0.61f, 0.79f, 0.9f, 1.0f);
const ImVec4 missingPrefabColour(1.0f, 0.2f, 0.2f, 1.0f);
const float questionButtonWidth = 80.0f; // pixels

// Null when there is no scene, the name is empty or no node has it. `hasSceneNode` is asked first
// because Ogre's `getSceneNode` throws for an unknown name.
Ogre::SceneNode* findSceneNode(const std::string& name)
{
    Ogre::SceneManager* scene = engine.getSceneManager();
    return scene && !name.empty() && scene->hasSceneNode(name) ? scene->getSceneNode(name) : nullptr;
}

// Node names are in the local code page and the tree's aliases in UTF-8, so a name with accented
// letters is found only after conversion. Null without a hierarchy window or a matching row.
TreeNode* hierarchyRow(const Ogre::SceneNode* node)
{
    if (!hierarchyWindow || !hierarchyWindow->treeView)
        return nullptr;
    TreeView& tree = *hierarchyWindow->treeView;
    return tree.getNodeByAlias(CodePageHelpers::acpToUtf8(node->getName()), tree.root, true);
}

// Greys a hierarchy branch out, or restores full colour down to the first inactive node of each branch.
void setHierarchyRowAlpha(TreeNode* row, float alpha)
{
    // Greying needs no look at the objects: the whole branch takes the alpha. Restoring, further
    // down, stops at an inactive object, so a child that is switched off itself stays grey with
    // all its rows under a parent that was just enabled. The exact comparison works because the
    // callers pass the literals 0.5 and 1.
    if (alpha != 1.0f)
    {
        row->color[3] = alpha;
        for (TreeNode* child : row->children)
            setHierarchyRowAlpha(child, alpha);
        return;
    }
    const GameObject* object = asGameObject(findSceneNode(CodePageHelpers::utf8ToAcp(row->alias)));
    if (!object || !object->active)
        return;
    row->color[3] = 1.0f;
    for (TreeNode* child : row->children)
        setHierarchyRowAlpha(child, 1.0f);
}

void markNavigationOverlayDirty()
{
    if (engine.navigationManager)
        engine.navigationManager->debugMeshDirty = true;
}

// The cases must match the numbers behind `StaticFlag`, which callers cast to int. A number other
// than 0 or 1 lands on the navigation flag, so a further flag needs its own case. The reference
// serves both reading and writing.
bool& staticFlagOf(GameObject* object, int flag)
{
    switch (flag)
    {
    case 0:
        return object->batchingStatic;
    case 1:
        return object->lightmapStatic;
    default:
        return object->navigationStatic;
    }
}

// Sets the descendants and leaves `node` itself alone. A child that is no GameObject ends its
// branch: objects below it keep their value.
void setFlagRecursive(Ogre::SceneNode* node, bool value, int flag)
{
    for (Ogre::Node* child : node->getChildren())
        if (GameObject* object = asGameObject(child))
        {
            staticFlagOf(object, flag) = value;
            setFlagRecursive(object, value, flag);
        }
}

// Queued work holds names instead of node pointers, since a node may be destroyed before the queue
// runs; its name is then simply not found.
std::vector<std::string> namesOf(const std::vector<Ogre::SceneNode*>& nodes)
{
    std::vector<std::string> names;
    for (const Ogre::SceneNode* node : nodes)
        names.push_back(node->getName());
    return names;
}

// Bones that these nodes stand for follow the nodes once the frame is over, then the gizmo follows the bones.
void queueBoneSync(const std::vector<Ogre::SceneNode*>& nodes)
{
    // Uses `mainWindow` unchecked, so the caller tests it first.
    mainWindow->addDeferredAction(
        [names = namesOf(nodes)]
        {
            for (const std::string& name : names)
                if (Ogre::SceneNode* node = findSceneNode(name))
                {
                    SkeletonBone::setManuallyControlled(node, false, true);
                    SkeletonBone::updateBonesFromNodes(node, false, nullptr, true);
                }
            if (selectionManager)
                selectionManager->updateGizmoTransform();
        });
}

// The prefab file of an asset path: inside the assets folder and a ".prefab" file, or empty.
std::string confinedPrefabPath(const std::string& path)
{
    const std::string full = resolveAssetPath(path, assetsPath);
    const std::string extension = ".prefab";
    // The length test comes first: it refuses an empty result and keeps the subtraction from
    // wrapping below zero. `compare` gives nonzero for a difference and minds case, so
    // "Barrel.prefab" passes and "Barrel.PREFAB" does not.
    if (full.size() <= extension.size() || full.compare(full.size() - extension.size(), extension.size(), extension))
        return std::string();
    return full;
}
}

ObjectEditor2::ObjectEditor2()
{
    // The open rows are saved under this name, so all object panels share one entry and a row
    // opened for one object is open for the next that has the same row path.
    name = "ObjectEditor";
    treeView->onEndUpdate = [] {};
}

ObjectEditor2::~ObjectEditor2() = default;

// Multiplies the three axis rotations as Z * Y * X, so a vector is turned about X first, then Y,
// then Z. Each angle is halved, as a quaternion needs: (90, 0, 0) gives a half angle of 45 degrees
// and the result (0.7071, 0.7071, 0, 0) in the order w, x, y, z. `quaternionToEuler`, which fills
// the row, has to use the same order, or a value would change by being shown and entered again.
Ogre::Quaternion ObjectEditor2::eulerToQuaternion(const Ogre::Vector3& degrees)
{
    const double hx = degrees.x * M_PI / 180.0 / 2.0;
    const double hy = degrees.y * M_PI / 180.0 / 2.0;
    const double hz = degrees.z * M_PI / 180.0 / 2.0;
    const double cx = std::cos(hx), sx = std::sin(hx);
    const double cy = std::cos(hy), sy = std::sin(hy);
    const double cz = std::cos(hz), sz = std::sin(hz);
    return Ogre::Quaternion(float(cx * cy * cz + sx * sy * sz), float(sx * cy * cz - cx * sy * sz),
                            float(cx * sy * cz + sx * cy * sz), float(cx * cy * sz - sx * sy * cz));
}

void ObjectEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    sceneNodes = std::move(nodes);
    // After a rebuild these still point at removed rows, and an empty selection returns before new
    // ones are made. `updateTransform` takes a null `positionProperty` as "no rows".
    positionProperty = rotationProperty = scaleProperty = nullptr;
    if (sceneNodes.empty())
        return;
    // Each selected node has to be a GameObject: the result is used unchecked here and in the
    // rows' callbacks.
    GameObject* first = asGameObject(sceneNodes.front());

    engine.loadProjectSettings();
    // Copies, because the built-in entry goes in front for display and must not enter the
    // project's settings. An object's index counts that entry: 0 is "Untagged" and 1 is the
    // project's first tag. With two project tags the list has three items, so a stored index of 3
    // is shown as 0.
    std::vector<std::string> tags = projectSettings ? projectSettings->tags : std::vector<std::string>();
    std::vector<std::string> layers = projectSettings ? projectSettings->layers : std::vector<std::string>();
    tags.insert(tags.begin(), "Untagged");
    layers.insert(layers.begin(), "Default");
    // Only what is shown falls back; the node keeps its index until the user picks an item.
    const int tag = first->tag < 0 || first->tag > int(tags.size()) - 1 ? 0 : first->tag;
    const int layer = first->layer < 0 || first->layer > int(layers.size()) - 1 ? 0 : first->layer;

    auto* enabled = new PropBool(this, "Enabled", first->enabledSelf);
    enabled->setOnChangeCallback([this](Property*, bool value) { onEnabledChanged(value); });
    addProperty(enabled);

    auto* nameRow = new PropString(this, "Name", CodePageHelpers::acpToUtf8(first->getAlias()));
    nameRow->setOnChangeCallback([this](Property*, std::string text) { onNameChanged(text); });
    addProperty(nameRow);

    // A pick sets the index on every selected object.
    const auto addIndexRow = [this](const char* label, const std::vector<std::string>& items, int shown,
                                    int GameObject::*member)
    {
        auto* row = new PropComboBox(this, label, items);
        row->currentItem = shown;
        row->setOnChangeIndexCallback(
            [this, member](Property*, int index)
            {
                for (Ogre::SceneNode* node : sceneNodes)
                    asGameObject(node)->*member = index;
            });
        addProperty(row);
    };
    // The member pointer tells the shared callback which index to write, so both rows use the same
    // code.
    addIndexRow("Tag", tags, tag, &GameObject::tag);
    addIndexRow("Layer", layers, layer, &GameObject::layer);

    const std::pair<const char*, StaticFlag> flags[] = {{"Static batching", StaticFlag::Batching},
                                                        {"Lightmap Static", StaticFlag::Lightmap},
                                                        {"Navigation Static", StaticFlag::Navigation}};
    for (const auto& [label, flag] : flags)
    {
        auto* row = new PropBool(this, label, staticFlagOf(first, int(flag)));
        // The init-capture copies the flag: a structured binding cannot be captured by its plain
        // name before C++20, and the array it refers to is gone when the callback runs.
        row->setOnChangeCallback([this, flag = flag](Property*, bool value) { onStaticFlagChanged(flag, value); });
        addProperty(row);
    }

    Property* transform = new Property(this, "Transform");
    transform->icon = EditorIcons::load("Icons/Inspector/transform.png");
    transform->setPopupMenu({"Copy values", "Paste values"}, [this](TreeNode*, int item) { onTransformPopup(item); });
    // Entry 0 copies and leaves the scene as it was; entry 1, pasting, does change it.
    transform->entriesThatChangeNothing = {0};
    // All three rows hold values relative to the parent node, the rotation as angles in degrees.
    positionProperty = new PropVector3(this, "Position", first->getPosition());
    positionProperty->setOnChangeCallback([this](Property*, Ogre::Vector3 value) { onPositionChanged(value); });
    rotationProperty = new PropVector3(this, "Rotation", quaternionToEuler(first->getOrientation()));
    rotationProperty->setOnChangeCallback([this](Property*, Ogre::Vector3 value) { onRotationChanged(value); });
    scaleProperty = new PropVector3(this, "Scale", first->getScale());
    scaleProperty->setOnChangeCallback([this](Property*, Ogre::Vector3 value) { onScaleChanged(value); });
    transform->addChild(positionProperty);
    transform->addChild(rotationProperty);
    transform->addChild(scaleProperty);
    addProperty(transform);

    if (hasSameScripts())
        addScriptsGroup();
    if (hasSameComponents())
        initComponents();
}

void ObjectEditor2::onEnabledChanged(bool value)
{
    for (Ogre::SceneNode* node : sceneNodes)
    {
        GameObject* object = asGameObject(node);
        // Comes before the row is coloured, because restoring the colour reads each object's
        // `active` state.
        object->setEnabled(value, true, false, true);
        if (TreeNode* row = hierarchyRow(node))
        {
            // An object enabled under an inactive parent is still inactive, so its row stays grey.
            // A parent that is no GameObject, such as the scene's root, does not hold the colour
            // back.
            const GameObject* parent = asGameObject(node->getParentSceneNode());
            if (!value)
                setHierarchyRowAlpha(row, 0.5f);
            else if (!parent || parent->active)
                setHierarchyRowAlpha(row, 1.0f);
        }
    }
    if (value && selectionManager)
        selectionManager->rebuildGizmos(true);
    markNavigationOverlayDirty();
}

void ObjectEditor2::onNameChanged(const std::string& text)
{
    // Clearing the field to type a new name leaves the old alias in place until there is text
    // again.
    if (text.empty())
        return;
    for (Ogre::SceneNode* node : sceneNodes)
    {
        asGameObject(node)->setAlias(CodePageHelpers::utf8ToAcp(text));
        // The row is found by the node's name, which an alias change does not touch. Its label
        // takes the text as typed, already UTF-8, while the alias above is stored in the code
        // page.
        if (TreeNode* row = hierarchyRow(node))
            row->name = text;
    }
}

void ObjectEditor2::onStaticFlagChanged(StaticFlag flag, bool value)
{
    for (Ogre::SceneNode* node : sceneNodes)
        staticFlagOf(asGameObject(node), int(flag)) = value;
    // The flag is already set on the whole selection; the question about children is put for a
    // single node.
    if (sceneNodes.size() != 1)
        return;
    Ogre::SceneNode* node = sceneNodes.front();
    // Helper nodes that the editor hangs under an object do not count as children, or the question
    // would come up for objects that look childless to the user.
    const bool hasUserChildren =
        std::any_of(node->getChildren().begin(), node->getChildren().end(),
                    [](Ogre::Node* child) { return !Engine::isEditorObject(static_cast<Ogre::SceneNode*>(child)); });
    if (!hasUserChildren)
        return;
    // Only remembers the node; `drawStaticQuestion` opens the dialog when the panel is next drawn.
    // Each flag has its own pointer, so one waiting question does not overwrite another.
    switch (flag)
    {
    case StaticFlag::Batching:
        pendingStaticBatchingNode = node;
        break;
    case StaticFlag::Lightmap:
        pendingLightmapStaticNode = node;
        break;
    case StaticFlag::Navigation:
        pendingNavigationStaticNode = node;
        break;
    }
}

void ObjectEditor2::setLightmapStaticRecursive(Ogre::SceneNode* node, bool value)
{
    setFlagRecursive(node, value, int(StaticFlag::Lightmap));
}

void ObjectEditor2::setNavigationStaticRecursive(Ogre::SceneNode* node, bool value)
{
    setFlagRecursive(node, value, int(StaticFlag::Navigation));
}

void ObjectEditor2::setStaticBatchingRecursive(Ogre::SceneNode* node, bool value)
{
    setFlagRecursive(node, value, int(StaticFlag::Batching));
}

// The gizmo follows at once, while the bones wait for the queue. Without a main window there is no
// queue here and the bones are left alone.
void ObjectEditor2::afterTransformEdit()
{
    if (selectionManager)
        selectionManager->updateGizmoTransform();
    if (mainWindow)
        queueBoneSync(sceneNodes);
}

// The nodes get the same local position, not a common offset, and all three axes are written. With
// nodes at (1, 0, 0) and (5, 2, 0), the row starts from the first, so entering 3 for x puts both
// at (3, 0, 0) below their own parents.
void ObjectEditor2::onPositionChanged(const Ogre::Vector3& value)
{
    for (Ogre::SceneNode* node : sceneNodes)
        node->setPosition(value);
    afterTransformEdit();
}

void ObjectEditor2::onRotationChanged(const Ogre::Vector3& degrees)
{
    const Ogre::Quaternion orientation = eulerToQuaternion(degrees);
    for (Ogre::SceneNode* node : sceneNodes)
        node->setOrientation(orientation);
    afterTransformEdit();
}

void ObjectEditor2::onScaleChanged(const Ogre::Vector3& value)
{
    for (Ogre::SceneNode* node : sceneNodes)
        node->setScale(value);
    afterTransformEdit();
}

void ObjectEditor2::onTransformPopup(int item)
{
    Ogre::SceneNode* first = sceneNodes.front();
    if (item == 0)
    {
        transformCopied = true;
        copiedPosition = first->getPosition();
        copiedOrientation = first->getOrientation();
        copiedScale = first->getScale();
        return;
    }
    // Pasting before the first copy does nothing.
    if (item != 1 || !transformCopied)
        return;
    // The values are local ones, so nodes under different parents end up at different places in
    // the world.
    for (Ogre::SceneNode* node : sceneNodes)
    {
        node->setPosition(copiedPosition);
        node->setScale(copiedScale);
        node->setOrientation(copiedOrientation);
    }
    markSceneModified();
    // The rows still show the values from before the paste. The rebuild is queued, so the row
    // whose menu is running is not removed under it.
    updateEditor();
    if (selectionManager)
        selectionManager->updateGizmoTransform();
    if (mainWindow)
        mainWindow->addDeferredAction(
            []
            {
                if (selectionManager)
                    selectionManager->updateGizmoTransform();
            });
}

void ObjectEditor2::updateTransform()
{
    if (!positionProperty || sceneNodes.empty())
        return;
    Ogre::SceneNode* node = sceneNodes.front();
    Ogre::SceneNode* parent = node->getParentSceneNode();
    // While the gizmo drags, the selected nodes hang under `gizmoRoot`. Values relative to that
    // helper would mean nothing to the user, so the parent from before the drag is used.
    if (selectionManager && parent == selectionManager->gizmoRoot)
    {
        const auto remembered = selectionManager->parentsBeforeDrag.find(node);
        if (remembered != selectionManager->parentsBeforeDrag.end())
            parent = remembered->second;
    }
    // The scene's root node has no parent to measure against.
    if (!parent)
        return;
    // Taking the parent's world transform off the node's gives the local one: with a parent at
    // (10, 0, 0) scaled by 2 and the node at 14 on x, the row shows (14 - 10) / 2 = 2.
    const Ogre::Affine3 local = parent->_getFullTransform().inverse() * node->_getFullTransform();
    // Computed from the quaternions, since the matrix above has scale mixed into its rotation
    // part.
    const Ogre::Quaternion orientation = parent->_getDerivedOrientation().Inverse() * node->_getDerivedOrientation();
    positionProperty->setValue(local.getTrans());
    rotationProperty->setValue(quaternionToEuler(orientation));
    // Divided axis by axis: a world scale of 3 under a parent of 2 shows as 1.5.
    scaleProperty->setValue(node->_getDerivedScale() / parent->_getDerivedScale());
}

// Drops the component and script pointers without deleting them; their nodes own what they point
// to.
void ObjectEditor2::resetClipboard()
{
    transformCopied = false;
    copiedPosition = Ogre::Vector3::ZERO;
    copiedOrientation = Ogre::Quaternion::IDENTITY;
    copiedScale = Ogre::Vector3::ZERO;
    copiedComponent = nullptr;
    copiedComponentNode.clear();
    copiedScript = nullptr;
    copiedScriptNode.clear();
}

// The pointer is compared with the components its node holds now and is not dereferenced, so a
// stale one does no harm. A node that was deleted or got another name since the copy counts as
// gone, and the clipboard is then emptied so that later calls give null as well.
Ogre::Component* ObjectEditor2::liveCopiedComponent()
{
    const GameObject* holder = asGameObject(findSceneNode(copiedComponentNode));
    if (copiedComponent && holder &&
        std::find(holder->components.begin(), holder->components.end(), copiedComponent) != holder->components.end())
        return copiedComponent;
    copiedComponent = nullptr;
    copiedComponentNode.clear();
    return nullptr;
}

// The same check against the node's script instances.
ScriptInstance* ObjectEditor2::liveCopiedScript()
{
    const GameObject* holder = asGameObject(findSceneNode(copiedScriptNode));
    if (copiedScript && holder &&
        std::find(holder->scriptInstances.begin(), holder->scriptInstances.end(), copiedScript) !=
            holder->scriptInstances.end())
        return copiedScript;
    copiedScript = nullptr;
    copiedScriptNode.clear();
    return nullptr;
}

void ObjectEditor2::queueForPanel(std::function<void(ObjectEditor2&)> action)
{
    // Copied for the lookup later, because `this` may be deleted before the action runs.
    const std::string rootAlias = treeView->root->alias;
    std::function<void()> deferred = [rootAlias, action = std::move(action)]
    {
        if (!inspectorWindow)
            return;
        // The cast gives null both when no panel has the alias and when the one found is of
        // another kind; the action is dropped in either case.
        if (auto* panel = dynamic_cast<ObjectEditor2*>(inspectorWindow->findEditor(rootAlias)))
            action(*panel);
    };
    if (mainWindow)
        mainWindow->addDeferredAction(std::move(deferred));
    else
        deferredActions.push_back(std::move(deferred));
}

void ObjectEditor2::updateEditor()
{
    if (!inspectorWindow)
        return;
    inspectorWindow->queueRebuild(*this,
                                  [](PropertyEditor& editor)
                                  {
                                      auto& panel = static_cast<ObjectEditor2&>(editor);
                                      // `init` takes its nodes by value, so handing it the panel's
                                      // own list is fine: the copy is complete before the member
                                      // is assigned.
                                      panel.init(panel.sceneNodes);
                                  });
}

void ObjectEditor2::update()
{
    drawPrefabHeader();
    // The questions get the pending pointers by reference, and an answer clears the pointer.
    drawStaticQuestion("Lightmap static", pendingLightmapStaticNode, StaticFlag::Lightmap);
    drawStaticQuestion("Navigation static", pendingNavigationStaticNode, StaticFlag::Navigation);
    drawStaticQuestion("Static batching", pendingStaticBatchingNode, StaticFlag::Batching);
    PropertyEditor::update();
}

void ObjectEditor2::drawPrefabHeader()
{
    if (sceneNodes.size() != 1)
        return;
    GameObject* object = asGameObject(sceneNodes.front());
    // Either field marks an object as a prefab instance, which is why "Break" has to clear both.
    if (object->prefabGuid.empty() && object->prefabPath.empty())
        return;
    // The path known for the guid comes first; the path stored in the object serves when there is
    // no guid or the map has nothing for it.
    std::string path = object->prefabGuid.empty() ? std::string() : ResourceMap::getPathByGuid(object->prefabGuid);
    if (path.empty())
        path = object->prefabPath;
    // Decides the colour and nothing else: the buttons stay usable, and `revertPrefab` reports a
    // missing file itself.
    const bool exists = FileSystemHelpers::fileExists(assetsPath + path);

    ImGui::TextUnformatted("Prefab:");
    ImGui::SameLine();
    ImGui::TextColored(exists ? prefabColour : missingPrefabColour, "%s", path.c_str());
    if (ImGui::Button("Break"))
        ImGui::OpenPopup("Break prefab?");
    ImGui::SameLine();
    // Queued, because reverting destroys the node and the panel that is being drawn. The path is
    // captured by value for the same reason. "Apply" writes a file and leaves the rows alone, so
    // it runs at once.
    if (ImGui::Button("Revert"))
        queueForPanel([path](ObjectEditor2& panel) { panel.revertPrefab(path); });
    ImGui::SameLine();
    if (ImGui::Button("Apply"))
        applyPrefab(path);
    ImGui::Separator();

    // The name has to equal the one given to `OpenPopup`, at the same level of ImGui's id stack,
    // or the dialog does not appear.
    if (ImGui::BeginPopupModal("Break prefab?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        ImGui::TextUnformatted("You will lose this prefab connection.");
        if (ImGui::Button("Yes", ImVec2(questionButtonWidth, 0)))
        {
            object->prefabPath.clear();
            object->prefabGuid.clear();
            if (mainWindow)
                mainWindow->addDeferredAction(
                    []
                    {
                        if (hierarchyWindow)
                            hierarchyWindow->refresh();
                    });
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("No", ImVec2(questionButtonWidth, 0)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// `title` is the popup's id as well as its caption, so the questions need different titles.
void ObjectEditor2::drawStaticQuestion(const char* title, Ogre::SceneNode*& pending, StaticFlag flag)
{
    // Opens the dialog once for a waiting node. While `pending` is set, a dialog closed without an
    // answer is opened again on the next frame.
    if (pending && !ImGui::IsPopupOpen(title))
        ImGui::OpenPopup(title);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::TextUnformatted("Do you want to change children?");
    if (ImGui::Button("Yes", ImVec2(questionButtonWidth, 0)))
    {
        if (pending)
        {
            // The flag of this moment, also when the check box changed again while the question waited.
            const bool value = staticFlagOf(asGameObject(pending), int(flag));
            for (Ogre::Node* child : pending->getChildren())
                if (GameObject* object = asGameObject(child))
                {
                    staticFlagOf(object, int(flag)) = value;
                    setFlagRecursive(object, value, int(flag));
                }
        }
        // Must be cleared with the popup, or the test at the top would open the question again.
        pending = nullptr;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    // The children keep their flags. The node's own flag was changed before the question and stays
    // changed.
    if (ImGui::Button("No", ImVec2(questionButtonWidth, 0)))
    {
        pending = nullptr;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void ObjectEditor2::rowEdited()
{
    markSceneModified();
}

void ObjectEditor2::applyPrefab(const std::string& path)
{
    if (path.empty())
        return;
    const std::string full = confinedPrefabPath(path);
    if (full.empty())
    {
        consoleWindow->log("The prefab path \"" + path + "\" is not a .prefab file inside the assets folder",
                           ConsoleWindow::Error);
        return;
    }
    // A folder can have a name ending in ".prefab" too; it is left alone without a message.
    if (FileSystemHelpers::isDirectory(full))
        return;
    // This runs in the middle of drawing the header. An exception leaving it would skip the
    // remaining ImGui `End` calls, so a failed write becomes a console message.
    try
    {
        SceneSerializer().SavePrefab(sceneNodes.front(), full);
    }
    catch (const std::exception& error)
    {
        consoleWindow->log("The prefab " + path + " cannot be written: " + error.what(), ConsoleWindow::Error);
    }
}

// Replaces the instance by a freshly loaded prefab that takes over its node name, parent, place
// among the siblings and transform. It runs from the queue, and the order matters: check the path,
// load, note what the old node had, deselect, destroy, then rename and insert the new node.
void ObjectEditor2::revertPrefab(const std::string& path)
{
    if (path.empty())
        return;
    const std::string full = confinedPrefabPath(path);
    if (full.empty())
    {
        consoleWindow->log("The prefab path \"" + path + "\" is not a .prefab file inside the assets folder",
                           ConsoleWindow::Error);
        return;
    }
    if (!FileSystemHelpers::fileExists(full))
    {
        consoleWindow->log("The prefab " + path + " does not exist; the object is left as it was",
                           ConsoleWindow::Error);
        return;
    }
    Ogre::SceneNode* instance = sceneNodes.front();
    // Loaded before the instance goes, so that a prefab that cannot be read costs the user nothing.
    Ogre::SceneNode* loaded = SceneSerializer().LoadPrefab(engine.sceneManager, full, false);
    // A node without a prefab path counts as a failed load too. It is already in the scene, so it
    // is destroyed before giving up.
    if (!loaded || asGameObject(loaded)->prefabPath.empty())
    {
        if (loaded)
            engine.destroySceneNode(loaded);
        consoleWindow->log("The prefab " + path + " cannot be loaded; the object is left as it was",
                           ConsoleWindow::Error);
        return;
    }
    // All of this is read while the instance still exists and has its parent. The transform is
    // local, which suits the new node because it goes under the same parent.
    const Ogre::Vector3 position = instance->getPosition();
    const Ogre::Quaternion orientation = instance->getOrientation();
    const Ogre::Vector3 scale = instance->getScale();
    Ogre::SceneNode* parent = instance->getParentSceneNode();
    // Taken before the detach: for B among A, B, C it is 1, which later puts the new node between
    // A and C again.
    const size_t index = NodeOrder::positionAmongSiblings(instance);
    const std::string instanceName = instance->getName();

    // This panel goes with the selection change below: nothing of it is used after that.
    if (selectionManager)
        selectionManager->clearSelection();
    NodeOrder::detach(instance);
    engine.destroySceneNode(instance);

    // Possible only now: node names are unique within a scene manager, and the old instance held
    // this one until it was destroyed.
    if (EngineSceneManager* manager = asEngineSceneManager(engine.sceneManager))
        manager->renameSceneNode(loaded, instanceName);
    // Ogre refuses to add a node that still has a parent, so it leaves the place where loading put
    // it first.
    NodeOrder::detach(loaded);
    NodeOrder::insertChildAt(parent, loaded, index);
    loaded->setPosition(position);
    loaded->setScale(scale);
    loaded->setOrientation(orientation);
    // The alias comes from the file and not from the old instance: "Props/Barrel.prefab" gives
    // "Barrel", also when the user had renamed the object.
    asGameObject(loaded)->setAlias(FileSystemHelpers::getFileNameWithoutExtension(full));
    markSceneModified();
    engine.updateNodeIndices();
    if (hierarchyWindow)
        hierarchyWindow->refresh();
    if (selectionManager)
        selectionManager->selectObject(loaded, false, true);
}
