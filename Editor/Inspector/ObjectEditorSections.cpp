// ObjectEditor2: the "Scripts" and "Components" groups, their menus and the script field rows.

#include "Editor/Inspector/ObjectEditor2.h"

#include "Editor/Inspector/PropEditorHost.h"
#include "Editor/Inspectors/ComponentEditor2.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/TreeView.h"
#include "Editor/SceneTools/SelectionManager.h"
#include "Editor/Shell/EditorIcons.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Core/CodePageHelpers.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/Component.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Scripting/ScriptInstance.h"
#include "Engine/Scripting/ScriptRuntime.h"
#include "Engine/Services/Engine.h"
#include "Platform/MessageBox.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <map>
#include <string>
#include <typeinfo>

namespace
{
// What a script field row keeps: the script's index on the node and the field as read when the row was built.
struct ScriptFieldRowData
{
    int scriptIndex = 0;
    // The handlers read back only its name and typeName. The value is a snapshot that goes stale
    // after the first edit, so don't take it for the current one.
    ScriptFieldInfo field;
};

// Doubles as the list of types that get a row at all: initComponents skips a component whose type
// name is no key here, so a new component type needs an entry before it can be seen or removed in
// the panel.
const std::map<std::string, std::string>& componentIcons()
{
    // Built on the first call and returned by reference afterwards, so an iterator from one call
    // may be compared with end() from another.
    static const std::map<std::string, std::string> icons = {
        {"AudioSource", "Icons/Inspector/audio_source.png"},
        {"AudioListener", "Icons/Inspector/audio_listener.png"},
        {"Rigidbody", "Icons/Inspector/rigidbody.png"},
        {"MeshCollider", "Icons/Inspector/mesh_collider.png"},
        {"CapsuleCollider", "Icons/Inspector/capsule_collider.png"},
        {"BoxCollider", "Icons/Inspector/box_collider.png"},
        {"SphereCollider", "Icons/Inspector/sphere_collider.png"},
        {"FixedJoint", "Icons/Inspector/fixed_joint.png"},
        {"HingeJoint", "Icons/Inspector/hinge_joint.png"},
        {"CharacterJoint", "Icons/Inspector/character_joint.png"},
        {"Vehicle", "Icons/Inspector/vehicle.png"},
        {"SkeletonBone", "Icons/Inspector/bone.png"},
        {"Animation", "Icons/Inspector/animation.png"},
        {"NavMeshAgent", "Icons/Inspector/navmesh_agent.png"},
        {"NavMeshObstacle", "Icons/Inspector/navmesh_agent.png"},
    };
    return icons;
}

Ogre::SceneNode* findSceneNode(const std::string& name)
{
    Ogre::SceneManager* scene = engine.getSceneManager();
    // Ogre's getSceneNode throws for an unknown name, so hasSceneNode is asked first. No scene, an
    // empty name and an unknown name all come back as null.
    return scene && !name.empty() && scene->hasSceneNode(name) ? scene->getSceneNode(name) : nullptr;
}

int rowIndex(const TreeNode* row)
{
    // The pointer form of any_cast gives null instead of throwing when the row holds something
    // else, so a script field row, which carries a ScriptFieldRowData, yields -1 here. The stored
    // type must be exactly int.
    const int* index = std::any_cast<int>(&row->userData);
    return index ? *index : -1;
}

bool sameScript(const ScriptInstance* a, const ScriptInstance* b)
{
    // Equal class pointers decide when a class is set. If both are null, the class names are
    // compared instead, so two different scripts without a class don't pass as the same one. A
    // script with a class never matches one without, even under the same name.
    return a->scriptClass == b->scriptClass && (a->scriptClass || a->className == b->className);
}
}

// Compares position by position, so order counts: a Rigidbody followed by a BoxCollider does not
// match a BoxCollider followed by a Rigidbody. An empty selection counts as alike.
bool ObjectEditor2::hasSameComponents() const
{
    if (sceneNodes.empty())
        return true;
    const std::vector<Ogre::Component*>& first = asGameObject(sceneNodes.front())->components;
    // The first node's type names once; a component of the same class as the first node's has its name too, so a
    // large selection of alike objects costs no name per component.
    std::vector<std::string> firstTypes;
    firstTypes.reserve(first.size());
    for (Ogre::Component* component : first)
        firstTypes.push_back(component->getComponentTypeName());
    for (Ogre::SceneNode* node : sceneNodes)
    {
        const std::vector<Ogre::Component*>& list = asGameObject(node)->components;
        // Must come before the element loop, which indexes both lists with the same i.
        if (list.size() != first.size())
            return false;
        for (size_t i = 0; i < list.size(); ++i)
            if (typeid(*list[i]) != typeid(*first[i]) && list[i]->getComponentTypeName() != firstTypes[i])
                return false;
    }
    return true;
}

// The field rows address a script on every node by its index alone, so this is the condition under
// which one row means the same script throughout the selection.
bool ObjectEditor2::hasSameScripts() const
{
    if (sceneNodes.empty())
        return true;
    const std::vector<ScriptInstance*>& first = asGameObject(sceneNodes.front())->scriptInstances;
    for (Ogre::SceneNode* node : sceneNodes)
    {
        const std::vector<ScriptInstance*>& list = asGameObject(node)->scriptInstances;
        if (list.size() != first.size())
            return false;
        for (size_t i = 0; i < list.size(); ++i)
            if (!sameScript(list[i], first[i]))
                return false;
    }
    return true;
}

void ObjectEditor2::initComponents()
{
    Property* group = new Property(this, "Components");
    group->icon = EditorIcons::load("Icons/Inspector/components.png");
    group->setPopupMenu({"Paste component"}, [this](TreeNode*, int item) { onComponentsPopup(item); });
    // This is the first node's own list, held by reference, so nothing in the loop may add or
    // remove components.
    const std::vector<Ogre::Component*>& components = asGameObject(sceneNodes.front())->components;
    for (size_t i = 0; i < components.size(); ++i)
    {
        const std::string type = components[i]->getComponentTypeName();
        const auto icon = componentIcons().find(type);
        if (icon == componentIcons().end())
            continue;
        // The index is given before the rows are built, so that the panel of a second component of one type
        // shows that component's values, not the first one's. A type without a panel has its header alone.
        ComponentEditor2* editor = ComponentEditor2::createPanel(type);
        // A null editor is still passed on to the host row below, which then shows the header with
        // its menu.
        if (editor)
        {
            editor->setComponentIndex(int(i));
            editor->init(std::vector<Ogre::SceneNode*>(sceneNodes));
        }
        auto* row = new PropEditorHost(this, type, editor);
        row->icon = EditorIcons::load(icon->second);
        // The position in the component list, not among the rows: if component 1 has no icon and
        // is skipped, the row after it still stores 2. The cast matters, because a stored size_t
        // would make rowIndex return -1.
        row->userData = int(i);
        row->setPopupMenu({"Copy component", "-", "Remove"},
                          [this](TreeNode* clicked, int item) { onComponentPopup(clicked, item); });
        // Entry 0 only fills the clipboard. The numbers here and in onComponentPopup follow the
        // order of the menu entries, with 0 for copy and 1 for remove, so change them together.
        row->entriesThatChangeNothing = {0};
        group->addChild(row);
    }
    addProperty(group);
}

void ObjectEditor2::onComponentsPopup(int item)
{
    // Goes through the live check rather than reading copiedComponent, since the component may
    // have been deleted after it was copied. The copy is taken from the component as it is now, so
    // edits made to it after "Copy component" are pasted too.
    Ogre::Component* source = liveCopiedComponent();
    if (item != 0 || !source)
        return;
    // The node that holds the source may itself be selected, in which case it receives a second
    // component of that type.
    for (Ogre::SceneNode* node : sceneNodes)
        engine.copyComponent(source, node);
    markSceneModified();
    updateEditor();
}

void ObjectEditor2::onComponentPopup(TreeNode* row, int item)
{
    const int index = rowIndex(row);
    if (index < 0)
        return;
    if (item == 0)
    {
        const std::vector<Ogre::Component*>& components = asGameObject(sceneNodes.front())->components;
        if (size_t(index) < components.size())
        {
            // Pointer and node name are set together, because the live check needs the name to
            // find the holder again.
            copiedComponent = components[index];
            copiedComponentNode = sceneNodes.front()->getName();
        }
        return;
    }
    if (item != 1)
        return;
    // After the frame, so that no panel of the component is drawn once it is gone.
    queueForPanel(
        [index](ObjectEditor2& panel)
        {
            // Works on the panel passed in and captures just the index, because the panel that
            // queued the action may have been replaced by the time it runs.
            for (Ogre::SceneNode* node : panel.sceneNodes)
            {
                std::vector<Ogre::Component*>& components = asGameObject(node)->components;
                // A node with a shorter list is passed over: index 2 on a node with two components
                // removes nothing there, while the other nodes still lose theirs.
                if (size_t(index) >= components.size())
                    continue;
                Ogre::Component* component = components[index];
                // Taken out of the list before the delete, so the node never lists a destroyed
                // component, not even while its destructor runs.
                components.erase(components.begin() + index);
                // The clipboard is emptied before the delete. Otherwise a later component
                // allocated at the same address could be mistaken for the copied one.
                if (component == copiedComponent)
                {
                    copiedComponent = nullptr;
                    copiedComponentNode.clear();
                }
                delete component;
            }
            markSceneModified();
            // The components after the erased one have moved down by one, so the indices stored in
            // the rows are out of date until they are built again.
            panel.updateEditor();
            if (selectionManager)
                selectionManager->rebuildGizmos(true);
            if (engine.navigationManager)
                engine.navigationManager->debugMeshDirty = true;
        });
}

// Builds one row per script of the first node, with "Enabled" and the script's fields below it.
// The rows carry the script's index rather than its pointer, and each handler looks the script up
// again on every node.
void ObjectEditor2::addScriptsGroup()
{
    Property* group = new Property(this, "Scripts");
    group->icon = EditorIcons::load("Icons/Inspector/scripts.png");
    group->setSupportedFormats({"cs"});
    group->setOnDropCallback([this](TreeNode*, TreeNode* dropped) { onScriptDropped(dropped); });
    group->setPopupMenu({"Paste script"}, [this](TreeNode*, int item) { onScriptsPopup(item); });

    const std::vector<ScriptInstance*>& scripts = asGameObject(sceneNodes.front())->scriptInstances;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        ScriptInstance* script = scripts[i];
        const int index = int(i);
        // Script and field names are kept in the code page encoding and rows show UTF-8, so text
        // is converted on its way into a row and converted back when it is stored.
        Property* scriptRow = new Property(this, CodePageHelpers::acpToUtf8(script->className));
        scriptRow->icon = EditorIcons::load("Icons/Inspector/cs.png");
        scriptRow->userData = index;
        scriptRow->setPopupMenu({"Copy script", "-", "Remove"},
                                [this](TreeNode* clicked, int item) { onScriptPopup(clicked, item); });
        scriptRow->entriesThatChangeNothing = {0};

        auto* enabled = new PropBool(this, "Enabled", script->enabled);
        enabled->userData = index;
        // Enabled is a member of the ScriptInstance and not one of its script fields, so it is
        // written directly and bypasses storeScriptField and savedFields.
        enabled->setOnChangeCallback(
            [this, index](Property*, bool value)
            {
                for (Ogre::SceneNode* node : sceneNodes)
                {
                    const std::vector<ScriptInstance*>& list = asGameObject(node)->scriptInstances;
                    if (size_t(index) < list.size())
                        list[index]->enabled = value;
                }
            });
        scriptRow->addChild(enabled);

        // Without a script runtime the list is empty and the script row shows "Enabled" alone.
        const std::vector<ScriptFieldInfo> fields =
            engine.scriptRuntime ? engine.scriptRuntime->getScriptFields(script) : std::vector<ScriptFieldInfo>();
        for (const ScriptFieldInfo& field : fields)
        {
            const std::string label = CodePageHelpers::acpToUtf8(field.name);
            const ScriptFieldValue& value = field.value;
            const std::string& type = field.typeName;
            Property* row = nullptr;
            // The type name picks both the row class and the handler, and the handler must write
            // the same member of ScriptFieldValue that the row was filled from. A new type needs a
            // branch here and a handler to match.
            if (type == "System.Int32")
            {
                auto* intRow = new PropInt(this, label, value.intValue);
                intRow->setOnChangeCallback([this](Property* r, int v) { onScriptIntChanged(r, v); });
                row = intRow;
            }
            else if (type == "System.Single")
            {
                auto* floatRow = new PropFloat(this, label, value.floatValue);
                floatRow->setOnChangeCallback([this](Property* r, float v) { onScriptFloatChanged(r, v); });
                row = floatRow;
            }
            else if (type == "System.Boolean")
            {
                auto* boolRow = new PropBool(this, label, value.boolValue);
                boolRow->setOnChangeCallback([this](Property* r, bool v) { onScriptBoolChanged(r, v); });
                row = boolRow;
            }
            else if (type == "OrvikEngine.Vector2")
            {
                auto* vectorRow = new PropVector2(this, label, value.vector2Value);
                vectorRow->setOnChangeCallback([this](Property* r, Ogre::Vector2 v) { onScriptVector2Changed(r, v); });
                row = vectorRow;
            }
            else if (type == "OrvikEngine.Vector3")
            {
                auto* vectorRow = new PropVector3(this, label, value.vector3Value);
                vectorRow->setOnChangeCallback([this](Property* r, Ogre::Vector3 v) { onScriptVector3Changed(r, v); });
                row = vectorRow;
            }
            else if (type == "OrvikEngine.Vector4")
            {
                auto* vectorRow = new PropVector4(this, label, value.vector4Value);
                vectorRow->setOnChangeCallback([this](Property* r, Ogre::Vector4 v) { onScriptVector4Changed(r, v); });
                row = vectorRow;
            }
            else if (type == "System.String")
            {
                auto* stringRow = new PropString(this, label, CodePageHelpers::acpToUtf8(value.stringValue));
                stringRow->setOnChangeCallback([this](Property* r, std::string v) { onScriptStringChanged(r, v); });
                stringRow->setSupportedFormats({"::Asset"});
                stringRow->setOnDropCallback([this](TreeNode* r, TreeNode* d) { onScriptAssetDropped(r, d); });
                row = stringRow;
            }
            else if (type == "OrvikEngine.GameObject")
            {
                // The field holds the object's name. An empty name, or one no longer in the scene,
                // gives the row a null object.
                auto* objectRow = new PropGameObject(this, label, findSceneNode(value.objectName));
                objectRow->setSupportedFormats({"::SceneNode"});
                objectRow->setOnDropCallback([this](TreeNode* r, TreeNode* d) { onScriptGameObjectDropped(r, d); });
                row = objectRow;
            }
            else
            {
                // A field of another type is still listed by name, but with empty text and no
                // change callback, so nothing is written to the script from this row.
                row = new PropString(this, label, std::string());
            }
            // Set in one place for all row types. This is soon enough because the handlers read it
            // when an edit arrives, not when the callback is attached. The field is copied, as the
            // local list ends with this pass.
            row->userData = ScriptFieldRowData{index, field};
            scriptRow->addChild(row);
        }
        group->addChild(scriptRow);
    }
    addProperty(group);
}

// The common path of the typed handlers. For example, an edit of 5 to an int field "speed" of
// script 1 builds one entry with that name, type and value, then writes it to script 1 of each
// selected node that has one.
void ObjectEditor2::storeScriptField(TreeNode* row, const std::function<void(ScriptFieldInfo&)>& setValue)
{
    const auto* data = std::any_cast<ScriptFieldRowData>(&row->userData);
    if (!data)
        return;
    // Starts from a fresh record instead of the row's copy, so the old value is not carried along;
    // setValue fills in the one member that belongs to the type.
    ScriptFieldInfo entry;
    entry.name = data->field.name;
    entry.typeName = data->field.typeName;
    setValue(entry);
    for (Ogre::SceneNode* node : sceneNodes)
    {
        const std::vector<ScriptInstance*>& scripts = asGameObject(node)->scriptInstances;
        if (size_t(data->scriptIndex) >= scripts.size())
            continue;
        ScriptInstance* script = scripts[data->scriptIndex];
        if (engine.scriptRuntime)
            engine.scriptRuntime->writeField(script, entry);
        // Saved whether or not there is a runtime and whatever writeField returns, so the edit is
        // kept even when no live object took it.
        script->savedFields[entry.name] = entry;
    }
}

void ObjectEditor2::onScriptIntChanged(TreeNode* row, int value)
{
    // The lambda sets the member only; finding the script and saving are left to storeScriptField.
    // The other typed handlers differ just in the member they set.
    storeScriptField(row, [value](ScriptFieldInfo& entry) { entry.value.intValue = value; });
}

void ObjectEditor2::onScriptFloatChanged(TreeNode* row, float value)
{
    storeScriptField(row, [value](ScriptFieldInfo& entry) { entry.value.floatValue = value; });
}

void ObjectEditor2::onScriptBoolChanged(TreeNode* row, bool value)
{
    storeScriptField(row, [value](ScriptFieldInfo& entry) { entry.value.boolValue = value; });
}

void ObjectEditor2::onScriptStringChanged(TreeNode* row, const std::string& utf8Text)
{
    // Capturing the text by reference is sound because storeScriptField calls the lambda before it
    // returns and does not keep it.
    storeScriptField(row, [&utf8Text](ScriptFieldInfo& entry)
                     { entry.value.stringValue = CodePageHelpers::utf8ToAcp(utf8Text); });
}

void ObjectEditor2::onScriptVector2Changed(TreeNode* row, const Ogre::Vector2& value)
{
    storeScriptField(row, [value](ScriptFieldInfo& entry) { entry.value.vector2Value = value; });
}

void ObjectEditor2::onScriptVector3Changed(TreeNode* row, const Ogre::Vector3& value)
{
    storeScriptField(row, [value](ScriptFieldInfo& entry) { entry.value.vector3Value = value; });
}

void ObjectEditor2::onScriptVector4Changed(TreeNode* row, const Ogre::Vector4& value)
{
    storeScriptField(row, [value](ScriptFieldInfo& entry) { entry.value.vector4Value = value; });
}

void ObjectEditor2::onScriptAssetDropped(TreeNode* row, TreeNode* dropped)
{
    const std::string text = dropped->getPath();
    // The cast holds because addScriptsGroup attaches this handler to PropString rows only; keep
    // it that way when adding drop targets.
    static_cast<PropString*>(row)->setValue(text);
    // The path takes the same route as typed text, including the conversion from UTF-8.
    onScriptStringChanged(row, text);
    markSceneModified();
}

void ObjectEditor2::onScriptGameObjectDropped(TreeNode* row, TreeNode* dropped)
{
    const auto* data = std::any_cast<ScriptFieldRowData>(&row->userData);
    // The dropped row's alias serves as the scene-node name, in UTF-8, and is converted before the
    // lookup. A row that names no node in the scene leaves the field as it was.
    GameObject* target = asGameObject(findSceneNode(CodePageHelpers::utf8ToAcp(dropped->alias)));
    if (!data || !target)
        return;
    static_cast<PropGameObject*>(row)->setValue(target);
    if (!target->gameObjectTwin)
        return;
    ScriptFieldInfo entry;
    entry.name = data->field.name;
    entry.typeName = data->field.typeName;
    // The reference is stored as the target's name, which addScriptsGroup resolves through
    // findSceneNode when it builds the rows again.
    entry.value.objectName = target->getName();
    for (Ogre::SceneNode* node : sceneNodes)
    {
        const std::vector<ScriptInstance*>& scripts = asGameObject(node)->scriptInstances;
        if (size_t(data->scriptIndex) >= scripts.size())
            continue;
        ScriptInstance* script = scripts[data->scriptIndex];
        // Stricter than storeScriptField: the name is saved only after the runtime has accepted
        // the write, so without a runtime nothing is saved.
        if (engine.scriptRuntime && engine.scriptRuntime->writeField(script, entry))
            script->savedFields[entry.name] = entry;
    }
    markSceneModified();
}

void ObjectEditor2::onScriptDropped(TreeNode* dropped)
{
    // The class is looked up by the file name alone, so "Player.cs" must contain a class called
    // Player.
    const std::string name = FileSystemHelpers::getFileNameWithoutExtension(CodePageHelpers::utf8ToAcp(dropped->name));
    // A missing runtime ends in the same message as a missing class, and no node has been touched
    // by then.
    MonoClass* scriptClass = engine.scriptRuntime ? engine.scriptRuntime->findScriptClass(name) : nullptr;
    if (!scriptClass)
    {
        Platform::MessageBox::show("Error", "Can't find class \"" + CodePageHelpers::acpToUtf8(name) +
                                                "\". Check if the class name of this script is correspond to its "
                                                "file name and class is derived from MonoBehaviour.");
        return;
    }
    for (Ogre::SceneNode* node : sceneNodes)
    {
        // Each node gets an instance of its own. The node's list takes over the raw pointer, and
        // onScriptPopup deletes it when the script is removed.
        auto* script = new ScriptInstance(node);
        script->scriptClass = scriptClass;
        script->className = name;
        asGameObject(node)->scriptInstances.push_back(script);
        // Comes last, when the class and name are set and the node already lists the script.
        script->createInstance();
    }
    markSceneModified();
    updateEditor();
}

void ObjectEditor2::onScriptsPopup(int item)
{
    // As with components, the source is checked for being alive and is copied in its present
    // state, not as it was when "Copy script" was chosen.
    ScriptInstance* source = liveCopiedScript();
    if (item != 0 || !source)
        return;
    for (Ogre::SceneNode* node : sceneNodes)
        engine.copyScriptInstance(source, node);
    markSceneModified();
    updateEditor();
}

void ObjectEditor2::onScriptPopup(TreeNode* row, int item)
{
    const int index = rowIndex(row);
    if (index < 0)
        return;
    if (item == 0)
    {
        const std::vector<ScriptInstance*>& scripts = asGameObject(sceneNodes.front())->scriptInstances;
        if (size_t(index) < scripts.size())
        {
            // Taken from the first node, so in a mixed selection the script of that node is the
            // one pasted later.
            copiedScript = scripts[index];
            copiedScriptNode = sceneNodes.front()->getName();
        }
        return;
    }
    if (item != 1)
        return;
    // Done at once, while component removal is queued: the script rows hold an index and a copy of
    // the field, not a pointer to the script, so they can outlive it until the rebuild.
    for (Ogre::SceneNode* node : sceneNodes)
    {
        std::vector<ScriptInstance*>& scripts = asGameObject(node)->scriptInstances;
        if (size_t(index) >= scripts.size())
            continue;
        ScriptInstance* script = scripts[index];
        scripts.erase(scripts.begin() + index);
        // Must precede the delete, so that the shared clipboard does not go on naming a destroyed
        // script.
        if (script == copiedScript)
        {
            copiedScript = nullptr;
            copiedScriptNode.clear();
        }
        delete script;
    }
    markSceneModified();
    updateEditor();
}
