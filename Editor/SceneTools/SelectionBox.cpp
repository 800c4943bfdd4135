/*
 * Draws the drag rectangle as two sections of manual geometry, a filled quad and a line outline,
 * rebuilt whole on every setCorners call. The constructor registers the shaders and then the
 * materials in the "Editor" group, and setCorners refers to those materials by name alone. Later
 * boxes find the same resources by name and reuse them; destroying a box leaves them registered.
 */
#include "Editor/SceneTools/SelectionBox.h"

#include <OgreGpuProgramManager.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

namespace
{
const char* const EDITOR_GROUP = "Editor";

void createProgram(const char* name, Ogre::GpuProgramType type, const std::string& source)
{
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    if (programs.resourceExists(name, EDITOR_GROUP))
        return;
    Ogre::HighLevelGpuProgramPtr program = programs.createProgram(name, EDITOR_GROUP, "glsl", type);
    program->setParameter("profiles", "glsl120");
    program->setSource(source);
    // The matrix is refreshed by OGRE for each object drawn; the colour stays opaque white unless
    // a material sets its own.
    if (type == Ogre::GPT_VERTEX_PROGRAM)
        program->getDefaultParameters()->setNamedAutoConstant("cWorldViewProj",
                                                              Ogre::GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
    else
        program->getDefaultParameters()->setNamedConstant("color", Ogre::ColourValue(1, 1, 1, 1));
}

// An existing material is returned to unchanged, so a different colour passed for the same name
// has no effect.
void createMaterial(const char* name, const Ogre::ColourValue& colour)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (materials.resourceExists(name, EDITOR_GROUP))
        return;
    Ogre::MaterialPtr material = materials.create(name, EDITOR_GROUP);
    material->setLightingEnabled(false);
    // Corners dragged right to left or upwards reverse the triangles' winding; with culling on,
    // such a box would lose its fill.
    material->setCullingMode(Ogre::CULL_NONE);
    material->setDepthWriteEnabled(false);
    material->setDepthCheckEnabled(false);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    pass->setVertexProgram("transparent_vs");
    pass->setFragmentProgram("transparent_fs");
    pass->getFragmentProgramParameters()->setNamedConstant("color", colour);
}
}

SelectionBox::SelectionBox(const Ogre::String& name) : Ogre::ManualObject(name)
{
    setRenderQueueGroup(Ogre::RENDER_QUEUE_OVERLAY);
    setUseIdentityProjection(true);
    setUseIdentityView(true);
    // With no flag bits set, no query mask matches the box, so scene queries pass over it.
    setQueryFlags(0);
    setCastShadows(false);

    createProgram("transparent_vs", Ogre::GPT_VERTEX_PROGRAM,
                  "uniform mat4 cWorldViewProj;attribute vec4 vertex;void main(){gl_Position = cWorldViewProj * "
                  "vertex;}");
    createProgram("transparent_fs", Ogre::GPT_FRAGMENT_PROGRAM,
                  "uniform vec4 color;void main(){gl_FragColor = color;}");
    createMaterial("selection_box_border", Ogre::ColourValue(0.9f, 0.9f, 1.0f, 0.8f));
    createMaterial("selection_box", Ogre::ColourValue(0.7f, 0.7f, 0.8f, 0.5f));
}

SelectionBox::~SelectionBox() = default;

void SelectionBox::setCorners(const Ogre::Vector2& a, const Ogre::Vector2& b)
{
    setCorners(a.x, a.y, b.x, b.y);
}

void SelectionBox::setCorners(float left, float top, float right, float bottom)
{
    // Maps 0..1 to -1..1 and turns y upwards: left 0.25 gives -0.5, top 0.25 gives 0.5.
    const float l = left * 2 - 1;
    const float r = right * 2 - 1;
    const float t = 1 - top * 2;
    const float b = 1 - bottom * 2;

    clear();
    // Must follow clear(), which resets the bounds. Bounds taken from the device coordinates would
    // be culled as if they were a place in the world.
    setBoundingBox(Ogre::AxisAlignedBox::BOX_INFINITE);
    if (Ogre::SceneNode* node = getParentSceneNode())
    {
        // Identity view and projection still leave the node's world transform in the shader's
        // matrix, so an offset or turned parent would shift the rectangle.
        node->_setDerivedPosition(Ogre::Vector3::ZERO);
        node->_setDerivedOrientation(Ogre::Quaternion::IDENTITY);
    }
    setUseIdentityProjection(true);
    setUseIdentityView(true);

    begin("selection_box", Ogre::RenderOperation::OT_TRIANGLE_LIST, "Editor");
    position(l, t, 0);
    position(r, t, 0);
    position(r, b, 0);
    position(l, t, 0);
    position(r, b, 0);
    position(l, b, 0);
    end();

    // A line list takes points in pairs, so each corner appears twice, ending one edge and
    // starting the next.
    begin("selection_box_border", Ogre::RenderOperation::OT_LINE_LIST, "Editor");
    position(l, t, 0);
    position(r, t, 0);
    position(r, t, 0);
    position(r, b, 0);
    position(r, b, 0);
    position(l, b, 0);
    position(l, b, 0);
    position(l, t, 0);
    end();
}
