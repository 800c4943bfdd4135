#pragma once

#include "Support/Editor/EditorSession.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <gtest/gtest.h>

#include <string>

namespace Ogre
{
class SceneNode;
}

// The running editor with an empty scene, the editor camera placed and helpers that make the user's objects.
class SceneToolsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A user's node under `parent` (the scene's root when null) carrying a cube entity of `size` world units.
    Ogre::SceneNode* cube(const std::string& name, const Ogre::Vector3& position, float size = 1.0f,
                          Ogre::SceneNode* parent = nullptr);
    // A user's node carrying a point light, the kind of object that counts as a point.
    Ogre::SceneNode* lamp(const std::string& name, const Ogre::Vector3& position);
    // A node without any attached object.
    Ogre::SceneNode* bareNode(const std::string& name, const Ogre::Vector3& position,
                              Ogre::SceneNode* parent = nullptr);
    // Puts the editor camera at `eye` looking at `target` and draws a frame.
    void lookFrom(const Ogre::Vector3& eye, const Ogre::Vector3& target);
    // Window pixels of a world point as the scene view shows it.
    Ogre::Vector2 screenOf(const Ogre::Vector3& point) const;

    EditorSession editor;
};

void expectVectorNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual, float tolerance);
