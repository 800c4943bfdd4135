#pragma once

#include <OgreManualObject.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>

#include <cmath>
#include <string>

// A ball of `count` vertices on a spiral over the sphere, as a triangle list of consecutive vertices, around
// `centre`. With `wobble` above 0 its radius varies, so that many of the vertices lie inside its convex hull.
inline Ogre::MeshPtr spiralBall(Ogre::SceneManager& manager, const std::string& name, int count, float wobble,
                                const Ogre::Vector3& centre = Ogre::Vector3::ZERO)
{
    Ogre::ManualObject* manual = manager.createManualObject();
    manual->begin("BaseWhite", Ogre::RenderOperation::OT_TRIANGLE_LIST);
    for (int index = 0; index < count; ++index)
    {
        const float t = (index + 0.5f) / static_cast<float>(count);
        const float polar = std::acos(1.0f - 2.0f * t);
        const float azimuth = 2.39996f * static_cast<float>(index); // the golden angle
        const float radius = 1.0f + wobble * std::sin(7.0f * azimuth) * std::sin(5.0f * polar);
        manual->position(centre + radius * Ogre::Vector3(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                                         std::sin(polar) * std::sin(azimuth)));
    }
    for (int index = 0; index + 2 < count; index += 3)
        manual->triangle(index, index + 1, index + 2);
    manual->end();
    Ogre::MeshPtr mesh = manual->convertToMesh(name);
    manager.destroyManualObject(manual);
    return mesh;
}
