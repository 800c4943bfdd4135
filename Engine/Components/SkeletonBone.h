#pragma once

#include "Engine/OgreExtensions/Component.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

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
