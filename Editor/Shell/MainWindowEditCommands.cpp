// MainWindow: the commands on the selected objects (Duplicate, Delete, Align With View), Copy Render Image,
// and the gizmo's transform handlers that make one undo step of each drag, the only undo steps there are.

#include "Editor/Shell/MainWindow.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/HierarchyWindow.h"
#include "Editor/Inspector/InspectorWindow.h"
#include "Editor/Inspector/ObjectEditor2.h"
#include "Editor/Inspector/ObjectSummaryEditor.h"
#include "Editor/Inspector/TreeNode.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/ToastNotifications.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Services/Engine.h"
#include "Platform/Clipboard.h"

#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreDataStream.h>
#include <OgreImage.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTexture.h>

#include <algorithm>
#include <memory>

namespace
{
// One node's own transform, found again by name.
struct TransformEntry
{
    std::string name;
    Ogre::Vector3 position;
    Ogre::Quaternion orientation;
    Ogre::Vector3 scale;
};
using TransformSnapshot = std::vector<TransformEntry>;

TransformSnapshot takeTransforms(const std::vector<Ogre::SceneNode*>& nodes)
{
    TransformSnapshot snapshot;
    for (Ogre::SceneNode* node : nodes)
        snapshot.push_back({node->getName(), node->getPosition(), node->getOrientation(), node->getScale()});
    return snapshot;
}

// The local transform goes back as it was: the world scale set as the node's own scale would be wrong under a
// scaled parent.
void applyTransformSnapshot(Undo::Command* half)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    for (const TransformEntry& entry : *static_cast<const TransformSnapshot*>(half->data))
    {
        if (!scene->hasSceneNode(entry.name))
            continue;
        Ogre::SceneNode* node = scene->getSceneNode(entry.name);
        node->setPosition(entry.position);
        node->setOrientation(entry.orientation);
        node->setScale(entry.scale);
    }
    // The gizmo is placed only when the selection or a drag moves it; an undone drag moves the nodes alone.
    if (selectionManager)
        selectionManager->updateGizmoTransform();
    // The transform rows follow an undo as they follow a drag: a row left on the dragged values would write them
    // back with the next edit.
    if (inspectorWindow)
        inspectorWindow->updateObjectEditorTransform();
}

void destroyBillboards(Ogre::SceneManager* scene, Ogre::SceneNode* node)
{
    std::vector<Ogre::SceneNode*> nodes{node};
    Engine::collectChildNodes(node, nodes);
    // A billboard's node hangs below its owner and is among the nodes collected: the names are taken before any
    // node goes, so that the walk never reads a destroyed one.
    std::vector<std::string> gizmos;
    for (const Ogre::SceneNode* current : nodes)
        gizmos.push_back(current->getName() + "_gizmo");
    for (const std::string& gizmo : gizmos)
    {
        if (scene->hasBillboardSet(gizmo))
            scene->destroyBillboardSet(gizmo);
        if (scene->hasSceneNode(gizmo))
            scene->destroySceneNode(gizmo);
    }
}

void takeAway(const std::vector<Ogre::SceneNode*>& nodes)
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The selection may point at the nodes that go; a node is found again by name, as one going before it may
    // have taken it along.
    std::vector<std::string> names;
    for (Ogre::SceneNode* node : nodes)
        names.push_back(node->getName());
    selectionManager->clearSelection();
    for (auto name = names.rbegin(); name != names.rend(); ++name)
    {
        if (!scene->hasSceneNode(*name))
            continue;
        Ogre::SceneNode* node = scene->getSceneNode(*name);
        destroyBillboards(scene, node);
        engine.destroySceneNode(node);
    }
    selectionManager->selectObject(nullptr, false, true);
    engine.updateNodeIndices();
    if (engine.navigationManager)
        engine.navigationManager->debugMeshDirty = true;
}

// The user's objects of the list without those whose ancestor is listed too: they go with their ancestor's subtree.
std::vector<Ogre::SceneNode*> topmostNodes(const std::vector<Ogre::SceneNode*>& selection)
{
    std::vector<Ogre::SceneNode*> result;
    for (Ogre::SceneNode* node : selection)
    {
        bool underSelected = false;
        for (Ogre::Node* parent = node->getParent(); parent && !underSelected; parent = parent->getParent())
            underSelected = std::find(selection.begin(), selection.end(), parent) != selection.end();
        if (!underSelected && Engine::isUserObject(node))
            result.push_back(node);
    }
    return result;
}
}

void MainWindow::installSelectionHandlers()
{
    selectionManager->onSelectionChanged = &MainWindow::onSelectionChanged;
    selectionManager->onTransformBegin = &MainWindow::onTransformBegin;
    selectionManager->onTransformChanged = &MainWindow::onTransformChanged;
    selectionManager->onTransformEnd = &MainWindow::onTransformEnd;
}

void MainWindow::addCreatedObject(Ogre::SceneNode* node)
{
    if (!node)
        return;
    selectionManager->selectObject(node, false, true);
    markSceneModified();
}

void MainWindow::destroyNodes(const std::vector<std::string>& names)
{
    std::vector<Ogre::SceneNode*> nodes;
    for (const std::string& name : names)
        // OGRE's lookup throws on an empty name, which only nodes of no user's have.
        if (!name.empty() && engine.sceneManager->hasSceneNode(name))
            nodes.push_back(engine.sceneManager->getSceneNode(name));
    nodes = topmostNodes(nodes);
    if (nodes.empty())
        return;
    takeAway(nodes);
    markSceneModified();
}

void MainWindow::duplicateSelection()
{
    const std::vector<Ogre::SceneNode*> selection = topmostNodes(selectionManager->getSelectedObjects());
    if (selection.empty())
        return;
    std::vector<Ogre::SceneNode*> copies;
    for (Ogre::SceneNode* node : selection)
        if (Ogre::SceneNode* copy = engine.duplicateSceneNode(node, nullptr))
            copies.push_back(copy);
    for (Ogre::SceneNode* copy : copies)
        registerNodeTree(copy, true, true);
    engine.updateNodeIndices();
    selectionManager->selectObjects(copies, nullptr, true, true);
    if (!copies.empty())
        markSceneModified();
}

void MainWindow::deleteSelection()
{
    ObjectEditor2::resetClipboard();
    std::vector<std::string> names;
    for (Ogre::SceneNode* node : selectionManager->getSelectedObjects())
        names.push_back(node->getName());
    destroyNodes(names);
}

void MainWindow::alignWithView()
{
    const std::vector<Ogre::SceneNode*> selection = selectionManager->getSelectedObjects();
    if (selection.empty() || !editorCamera)
        return;
    Ogre::SceneNode* node = selection.front();
    Ogre::SceneNode* cameraNode = editorCamera->getParentSceneNode();
    node->_setDerivedPosition(cameraNode->_getDerivedPosition());
    node->_setDerivedOrientation(cameraNode->_getDerivedOrientation());
    selectionManager->updateGizmoTransform();
    onTransformChanged({node});
    markSceneModified();
}

void MainWindow::copyRenderImage()
{
    std::string error = "the scene view has no picture";
    bool copied = false;
    if (sceneViewTexture)
    {
        Ogre::Image picture;
        sceneViewTexture->convertToImage(picture, false);
        // 24-bit colour without transparency; brighter-than-white values are cut at white.
        Ogre::Image rgb(Ogre::PF_BYTE_RGB, picture.getWidth(), picture.getHeight());
        for (uint32_t y = 0; y < picture.getHeight(); ++y)
            for (uint32_t x = 0; x < picture.getWidth(); ++x)
            {
                Ogre::ColourValue colour = picture.getColourAt(x, y, 0);
                colour.saturate();
                colour.a = 1.0f;
                rgb.setColourAt(colour, x, y, 0);
            }
        Ogre::DataStreamPtr png = rgb.encode("png");
        std::vector<unsigned char> bytes(png->size());
        png->read(bytes.data(), bytes.size());
        copied = Platform::Clipboard::setImagePng(std::move(bytes), error);
    }
    if (copied)
    {
        ToastNotifications::addToast("Render image is copied into the clipboard", ToastNotifications::ImageIcon);
        return;
    }
    consoleWindow->log("The render image cannot be copied into the clipboard: " + error, ConsoleWindow::Error);
    ToastNotifications::addToast("Render image could not be copied into the clipboard", ToastNotifications::ImageIcon);
}

void MainWindow::onSelectionChanged(std::vector<Ogre::SceneNode*> selection, void* userData)
{
    if (!userData && assetsWindow)
        assetsWindow->clearSelection();
    // A selection made elsewhere shows in the hierarchy; one object selected in the scene is scrolled to.
    if (!userData && hierarchyWindow)
    {
        TreeView& tree = *hierarchyWindow->treeView;
        std::vector<std::string> aliases;
        aliases.reserve(selection.size());
        for (const Ogre::SceneNode* node : selection)
        {
            // Plain ASCII reads the same in both code pages; converting ten thousand such names took milliseconds.
            const std::string& name = node->getName();
            const bool ascii = std::all_of(name.begin(), name.end(),
                                           [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; });
            aliases.push_back(ascii ? name : CodePageHelpers::acpToUtf8(name));
        }
        tree.selectNodes(aliases, false, nullptr);
        if (aliases.size() == 1)
            tree.scrollToNode = tree.getNodeByAlias(aliases.front(), tree.root, true);
    }
    if (!inspectorWindow)
        return;
    if (selection.empty())
    {
        inspectorWindow->setEditor(nullptr);
        return;
    }
    inspectorWindow->setEditor(createObjectPanel(selection));
}

void MainWindow::onTransformBegin(std::vector<Ogre::SceneNode*> nodes)
{
    mainWindow->recordEdit(Undo::Command::with<TransformSnapshot>(applyTransformSnapshot,
                                                                  new TransformSnapshot(takeTransforms(nodes))),
                           Undo::Command{});
}

void MainWindow::onTransformChanged(std::vector<Ogre::SceneNode*>)
{
    if (inspectorWindow)
        inspectorWindow->updateObjectEditorTransform();
}

void MainWindow::onTransformEnd(std::vector<Ogre::SceneNode*> nodes)
{
    Undo::setLastRedoAction(
        Undo::Command::with<TransformSnapshot>(applyTransformSnapshot, new TransformSnapshot(takeTransforms(nodes))));
}
