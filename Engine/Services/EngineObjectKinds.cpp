#include "Engine/Services/Engine.h"

#include "Engine/OgreExtensions/GameObject.h"

#include <OgreMesh.h>
#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <array>
#include <string>
#include <string_view>
#include <typeinfo>

namespace
{
// Nodes of the editor's own helpers (grid, camera, gizmo widgets): skipped by saving, picking and the
// hierarchy. Views, so that a comparison looks at the lengths first: every node of a rectangle selection is tested.
const std::array<std::string_view, 19> EDITOR_NODE_NAMES = {
    "Gizmo",         "EditorGrid",    "EditorGrid_2",   "EditorCamera",   "SelectionRoot_gizmo",
    "SelectionBox_node_gizmo", "move_widget_z", "move_widget_x", "move_widget_y", "move_widget_xz",
    "move_widget_xy", "move_widget_zy", "rot_widget_x",  "rot_widget_y",   "rot_widget_z",
    "scl_widget_x",  "scl_widget_y",  "scl_widget_z",   "scl_widget_xyz"};

const std::array<const char*, 5> GIZMO_MESH_NAMES = {"Gizmo/arrow.mesh", "Gizmo/plane.mesh", "Gizmo/circle.mesh",
                                                     "Gizmo/scale.mesh", "Gizmo/cube.mesh"};
}

namespace
{
bool isEditorName(const std::string& name)
{
    if (name.find("_gizmo") != std::string::npos)
        return true;
    for (std::string_view editorName : EDITOR_NODE_NAMES)
    {
        if (std::string_view(name) == editorName)
            return true;
    }
    return false;
}
}

bool GameObject::hasEditorName() const
{
    if (!editorNameKnown)
    {
        editorName = isEditorName(getName());
        editorNameKnown = true;
    }
    return editorName;
}

bool Engine::isEditorObject(const Ogre::SceneNode* node)
{
    // Nodes of other scene managers (previews) need not be game objects. The exact type settles most without
    // walking the class tree: this runs for each change of each node while a scene is built.
    const auto* object = node && typeid(*node) == typeid(GameObject) ? static_cast<const GameObject*>(node)
                                                                     : dynamic_cast<const GameObject*>(node);
    if (object)
        return object->engineOwned || object->hasEditorName();
    return isEditorName(node->getName());
}

bool Engine::isUserObject(const Ogre::SceneNode* node)
{
    if (!node)
        return false;
    const Ogre::Node* root = node->getCreator()->getRootSceneNode();
    for (const Ogre::Node* at = node; at; at = at->getParent())
    {
        if (at == root)
            return at != node;
        if (isEditorObject(static_cast<const Ogre::SceneNode*>(at)))
            return false;
    }
    // Outside the scene graph (OGRE's sky box node, a node detached for a moment).
    return false;
}

bool Engine::isUIObject(const Ogre::MovableObject* object)
{
    const Ogre::String& type = object->getMovableType();
    // Every one begins so: walks over a whole scene ask this of every object, most of them no widget.
    if (type.size() < 3 || type[0] != 'U' || type[1] != 'I')
        return false;
    return type == "UICanvas" || type == "UIButton" || type == "UIText" || type == "UIImage";
}

bool Engine::isUIWidget(const Ogre::MovableObject* object)
{
    return isUIObject(object) && object->getMovableType() != "UICanvas";
}

bool Engine::isGizmoMesh(const Ogre::Mesh* mesh)
{
    for (const char* gizmoName : GIZMO_MESH_NAMES)
    {
        if (mesh->getName() == gizmoName)
            return true;
    }
    return false;
}
