/*
 * Builds the panels of the navigation agent and the navigation obstacle. Agent rows come from a
 * table of setters and are tied through the base's bind; obstacle rows go through bindObstacle,
 * which also marks the navigation debug drawing as out of date. Both panels stop after the base
 * init when shown finds no component.
 */
#include "Editor/Inspectors/NavigationEditors.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Engine/Components/NavMeshAgent.h"
#include "Engine/Components/NavMeshObstacle.h"
#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"

void NavMeshAgentEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const NavMeshAgent* agent = shown<NavMeshAgent>();
    if (!agent)
        return;
    addEnabledRow(false);
    // One entry per row: its label, the value at this moment and the setter that an edit calls. A
    // new float setting needs just another entry.
    const struct
    {
        const char* label;
        float value;
        void (NavMeshAgent::*set)(float);
    } floats[] = {
        {"Radius", agent->radius, &NavMeshAgent::setRadius},
        {"Height", agent->height, &NavMeshAgent::setHeight},
        {"Speed", agent->speed, &NavMeshAgent::setSpeed},
        {"Rotation speed", agent->rotationSpeed, &NavMeshAgent::setRotationSpeed},
        {"Acceleration", agent->acceleration, &NavMeshAgent::setAcceleration},
    };
    for (const auto& row : floats)
    {
        // Copied out of the table because the handler outlives this local array.
        const auto set = row.set;
        addProperty(bind<NavMeshAgent>(
            new PropFloat(this, row.label, row.value), [set](NavMeshAgent& a, float v) { (a.*set)(v); }, false));
    }
}

// Checks the value, writes it to each obstacle visited, then raises the redraw flag. A refused
// value returns first, so neither the obstacles nor the flag change.
template <class Row, class Write> Row* NavMeshObstacleEditor2::bindObstacle(Row* row, Write write)
{
    row->setOnChangeCallback([this, write](Property* edited, auto value) {
        if (!acceptFinite(edited, value))
            return;
        forEachComponent(
            [&](Ogre::Component& target) {
                if (auto* obstacle = dynamic_cast<NavMeshObstacle*>(&target))
                    write(*obstacle, value);
            },
            true);
        // Once for the whole selection: the drawing is made again at the manager's next update.
        if (engine.navigationManager)
            engine.navigationManager->debugMeshDirty = true;
    });
    return row;
}

void NavMeshObstacleEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const NavMeshObstacle* obstacle = shown<NavMeshObstacle>();
    if (!obstacle)
        return;
    // The enabled state goes through its setter, while size and offset below are written straight
    // to their fields.
    addProperty(bindObstacle(new PropBool(this, "Enabled", obstacle->getEnabled()),
                             [](NavMeshObstacle& o, bool v) { o.setEnabled(v); }));
    addProperty(bindObstacle(new PropVector3(this, "Size", obstacle->size),
                             [](NavMeshObstacle& o, const Ogre::Vector3& v) { o.size = v; }));
    addProperty(bindObstacle(new PropVector3(this, "Offset", obstacle->offset),
                             [](NavMeshObstacle& o, const Ogre::Vector3& v) { o.offset = v; }));
}
