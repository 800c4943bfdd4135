#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

// The panels of the three joint kinds. The connected object is picked by dropping a hierarchy row; limits are
// shown in degrees and stored in radians. Every edit rebuilds the wireframes, which draw the anchors.

class FixedJointEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

class HingeJointEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

class CharacterJointEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};
