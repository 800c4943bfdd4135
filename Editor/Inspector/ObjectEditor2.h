#pragma once

#include "Editor/Inspector/PropertyEditor.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <functional>
#include <string>
#include <vector>

class Property;
class ScriptInstance;
struct ScriptFieldInfo;
class TreeNode;

namespace Ogre
{
class Component;
class SceneNode;
}

template <class Vector, int Size> class PropVector;

// The inspector panel of the selected scene nodes: enabled flag, name, tag, layer, static flags and transform,
// the prefab header, then the "Scripts" and "Components" groups. The first node supplies every value shown; an
// edit is written into every node at once and is not recorded on the undo stack. Structural changes rebuild the
// rows after the frame. Main thread only.
class ObjectEditor2 : public PropertyEditor
{
public:
    ObjectEditor2();
    ~ObjectEditor2() override;

    // Prefab header, the static flags' questions, then the rows.
    void update() override;
    // Builds every row again after the frame; the action finds this panel by its tree, so it does nothing once
    // the panel has been replaced.
    void updateEditor() override;
    // Every row edit here changes the scene.
    void rowEdited() override;
    // Builds all rows for the nodes (at least one). Subclasses call it first and append their own groups.
    virtual void init(std::vector<Ogre::SceneNode*> nodes);
    // Refreshes Position, Rotation and Scale from the first node, also while the gizmo holds it.
    void updateTransform();

    // Writes the nodes' transform as a node on the prefab file, or replaces the instance with a fresh load of it.
    // `path` is relative to the assets folder; one that leaves the folder or is not a ".prefab" file is refused
    // with a console error. A prefab that does not load leaves the instance as it was and says so in the console.
    void applyPrefab(const std::string& path);
    void revertPrefab(const std::string& path);

    bool hasSameComponents() const;
    bool hasSameScripts() const;

    // Empties the program-wide clipboard: the shell calls it before Delete and when it opens a scene.
    static void resetClipboard();
    // The flag on every descendant of the node; the node's own flag is not touched.
    static void setLightmapStaticRecursive(Ogre::SceneNode* node, bool value);
    static void setNavigationStaticRecursive(Ogre::SceneNode* node, bool value);
    static void setStaticBatchingRecursive(Ogre::SceneNode* node, bool value);

    // The copied component or script while the node that holds it still holds it; otherwise the clipboard entry
    // is emptied and null is returned. The clipboard never owns what it names, so it checks before each use.
    static Ogre::Component* liveCopiedComponent();
    static ScriptInstance* liveCopiedScript();

    // The inspector clipboard, shared by every panel.
    static bool transformCopied;
    static Ogre::Vector3 copiedPosition;
    static Ogre::Quaternion copiedOrientation;
    static Ogre::Vector3 copiedScale;
    static Ogre::Component* copiedComponent;
    static std::string copiedComponentNode; // scene-node name of the node that held it when copied
    static ScriptInstance* copiedScript;
    static std::string copiedScriptNode;

    std::vector<Ogre::SceneNode*> sceneNodes; // not owned
    PropVector<Ogre::Vector3, 3>* positionProperty = nullptr;
    PropVector<Ogre::Vector3, 3>* rotationProperty = nullptr;
    PropVector<Ogre::Vector3, 3>* scaleProperty = nullptr;
    Ogre::SceneNode* pendingLightmapStaticNode = nullptr;
    Ogre::SceneNode* pendingNavigationStaticNode = nullptr;
    Ogre::SceneNode* pendingStaticBatchingNode = nullptr;

    // Row handlers, public so that tests and subclasses reach the same funnel as the rows.
    void onEnabledChanged(bool value);
    void onNameChanged(const std::string& text);
    void onPositionChanged(const Ogre::Vector3& value);
    void onRotationChanged(const Ogre::Vector3& degrees);
    void onScaleChanged(const Ogre::Vector3& value);
    void onTransformPopup(int item);

    void onScriptIntChanged(TreeNode* row, int value);
    void onScriptFloatChanged(TreeNode* row, float value);
    void onScriptBoolChanged(TreeNode* row, bool value);
    void onScriptStringChanged(TreeNode* row, const std::string& utf8Text);
    void onScriptVector2Changed(TreeNode* row, const Ogre::Vector2& value);
    void onScriptVector3Changed(TreeNode* row, const Ogre::Vector3& value);
    void onScriptVector4Changed(TreeNode* row, const Ogre::Vector4& value);
    void onScriptAssetDropped(TreeNode* row, TreeNode* dropped);
    void onScriptGameObjectDropped(TreeNode* row, TreeNode* dropped);
    void onScriptDropped(TreeNode* dropped);

    // Z·Y·X Euler angles in degrees to the quaternion qz·qy·qx.
    static Ogre::Quaternion eulerToQuaternion(const Ogre::Vector3& degrees);

private:
    enum class StaticFlag
    {
        Batching,
        Lightmap,
        Navigation
    };
    void onStaticFlagChanged(StaticFlag flag, bool value);
    void afterTransformEdit();
    void drawPrefabHeader();
    void drawStaticQuestion(const char* title, Ogre::SceneNode*& pending, StaticFlag flag);
    void addScriptsGroup();
    // The "Components" group: a host row per component, with the panel of its type when there is one.
    void initComponents();
    void onComponentsPopup(int item);
    void onComponentPopup(TreeNode* row, int item);
    void onScriptsPopup(int item);
    void onScriptPopup(TreeNode* row, int item);
    // Runs the action on this panel after the frame, when it is still the shown panel (or nested in it).
    void queueForPanel(std::function<void(ObjectEditor2&)> action);
    // Writes one field record into the script at the row's index of every node: the saved map and the object.
    void storeScriptField(TreeNode* row, const std::function<void(ScriptFieldInfo&)>& setValue);
};
