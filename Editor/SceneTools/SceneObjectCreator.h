#pragma once

#include <OgreColourValue.h>
#include <OgreMaterial.h>

#include <string>

namespace Ogre
{
class SceneManager;
class SceneNode;
}

// Makes the editor's own helper objects: unlit materials and the billboards that mark lights, cameras and
// particle systems in the scene view.
namespace SceneObjectCreator
{
// An unlit, vertex-colour-free material of one colour in group "Editor"; an existing one is returned as it is.
Ogre::MaterialPtr createColorMaterial(const std::string& name, const Ogre::ColourValue& colour);
// An unlit, alpha-blended material showing one texture of group "Editor"; without that texture it draws white.
Ogre::MaterialPtr createGizmoMaterial(const std::string& name, const std::string& textureName);
// A child node of `node` named `gizmoName` with one camera-facing billboard (one scene unit) of the material.
Ogre::SceneNode* createGizmoBillboard(Ogre::SceneManager* sceneManager, Ogre::SceneNode* node,
                                      const std::string& gizmoName, const std::string& materialName);
}
