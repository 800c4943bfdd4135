#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

namespace Ogre
{
class SceneNode;
}

// The bone data of one bone node of an imported model: which skeleton bone the node drives and the bone's bind
// pose. Model import fills it; scene files save it.
class SkeletonBone : public Ogre::Component
{
public:
    explicit SkeletonBone(Ogre::SceneNode* parent);

    std::string getComponentTypeName() override { return COMPONENT_TYPE; }

    // Sets the model file and its asset GUID (empty when the model is not loaded or has no asset).
    void setModelFileName(const std::string& fileName);
    void setRootNodeName(const std::string& name) { rootNodeName = name; }

    // Takes the bone of `node` out of animation control in the skinned entities under its model root (`animated`
    // false), or gives it back; `recursive` reaches entities below the root's children too. A node without a
    // bone, a model without skeleton or a missing root change nothing; a skeleton without the bone is skipped.
    static void setManuallyControlled(Ogre::SceneNode* node, bool animated, bool recursive);
    // Copies the transforms of `start` (and with `recursive` of the bone nodes below it) onto the same-named bones
    // of the skinned entities under their model roots: local transforms, or with `relative` the node's transform
    // against `relativeTo` (its parent when null; children are always taken against their own parent). A bone that
    // is still under animation control is taken out of it first; a skeleton without the bone is skipped.
    static void updateBonesFromNodes(Ogre::SceneNode* start, bool relative, Ogre::SceneNode* relativeTo,
                                     bool recursive);

    static const std::string COMPONENT_TYPE;

    int32_t boneIndex = -1;
    std::string boneName;
    Ogre::Vector3 bindPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 initialPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 initialScale = Ogre::Vector3::UNIT_SCALE;
    Ogre::Vector3 bindScale = Ogre::Vector3::UNIT_SCALE;
    Ogre::Quaternion bindOrientation = Ogre::Quaternion::IDENTITY;
    Ogre::Quaternion initialOrientation = Ogre::Quaternion::IDENTITY;
    std::string modelFileName; // asset path, also the name of the model resource
    std::string modelGuid;
    std::string rootNodeName; // the model's root scene node, under which its skinned entities hang
    bool isRoot = false;      // the topmost bone of the skeleton
};
