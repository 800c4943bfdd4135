#pragma once

#include "Editor/Inspector/PropertyEditor.h"

#include "Editor/Inspectors/FiniteValues.h"

#include <functional>
#include <string>
#include <vector>

class PropBool;
template <class Vector, int Size> class PropVector;

namespace Ogre
{
class Component;
class SceneNode;
}

// The base of the panels that edit one component of the selected nodes. A panel stands for one position in the
// nodes' component lists, its component index, kept as the user data of its tree's root (and of its host row in
// the object inspector): it shows the values of the component at that index on the first node, and every edit
// is written to the component at that index of every selected node. The object inspector makes a panel only
// while all selected nodes have the same component types in the same order. A panel marked dirty builds its
// rows again once at the end of its tree's update, keeping the inspector's open rows and scroll position.
// Main thread only.
class ComponentEditor2 : public PropertyEditor
{
public:
    using Factory = std::function<ComponentEditor2*()>;

    ComponentEditor2();
    ~ComponentEditor2() override;

    // Marks the panel dirty: its rows are built again at the end of its current or next tree update.
    void updateEditor() override;
    // Takes the selected nodes. Subclasses call it first, then build their rows from `component()`.
    virtual void init(std::vector<Ogre::SceneNode*> nodes);
    void rebuildIfDirty();

    // The panel's component index; -1 before the object inspector has given it one.
    int getComponentIndex() const;
    void setComponentIndex(int index);
    // The component at the panel's index on the first node, or on `node`; null when that list is shorter.
    Ogre::Component* component() const;
    Ogre::Component* componentOf(Ogre::SceneNode* node) const;
    // Applies an edit to the component at the panel's index of every selected node, then, with
    // `rebuildGizmos`, rebuilds the scene view's helper wireframes once.
    void forEachComponent(const std::function<void(Ogre::Component&)>& apply, bool rebuildGizmos);

    // The component at the panel's index on the first node when it is of type C; null otherwise.
    template <class C> C* shown() const { return dynamic_cast<C*>(component()); }
    // Gives the row a change handler that writes the value into every selected component of type C at the panel's
    // index with `write(component, value)`; a value that is not finite (NaN or infinity typed in) is refused.
    template <class C, class Row, class Write> Row* bind(Row* row, Write write, bool rebuildGizmos)
    {
        row->setOnChangeCallback([this, write, rebuildGizmos](Property* edited, auto value) {
            if (!acceptFinite(edited, value))
                return;
            forEachComponent(
                [&](Ogre::Component& target) {
                    if (C* typed = dynamic_cast<C*>(&target))
                        write(*typed, value);
                },
                rebuildGizmos);
        });
        return row;
    }

    // The rows that several panels share, each added to the panel with its handler. The component must be a
    // collider for the last three.
    PropBool* addEnabledRow(bool rebuildGizmos);
    PropVector<Ogre::Vector3, 3>* addOffsetPositionRow();
    // Angles in degrees about X, Y and Z, each 0 to 360, of the collider's rotation (Z·Y·X order).
    PropVector<Ogre::Vector3, 3>* addOffsetRotationRow();
    PropBool* addIsTriggerRow();

    // The panels by component type name ("BoxCollider"), filled by the component inspectors.
    static void registerPanel(const std::string& typeName, Factory factory);
    static void unregisterPanel(const std::string& typeName);
    // A new panel for the type, or null when no panel serves it.
    static ComponentEditor2* createPanel(const std::string& typeName);

    bool dirty = false;
    std::vector<Ogre::SceneNode*> sceneNodes; // not owned
};
