#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

// The navigation agent's panel: its values matter only to agents moving in the game, so no edit rebuilds the
// wireframes.
class NavMeshAgentEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

// The obstacle's panel: every edit moves the obstacle's wireframe box and asks the navigation mesh drawing to be
// made again.
class NavMeshObstacleEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;

private:
    template <class Row, class Write> Row* bindObstacle(Row* row, Write write);
};
