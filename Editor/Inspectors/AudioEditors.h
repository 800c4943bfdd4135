#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

// The audio listener's panel.
class AudioListenerEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

// The audio source's panel: a sound asset ("ogg" or "wav") dropped on "Audio clip" becomes the clip of every
// selected source, with its GUID, and a click on the clip reveals it in the Assets window.
class AudioSourceEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};

// The skeleton bone's panel: its enabled flag alone.
class SkeletonBoneEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
};
