/*
 * Holds the reference size and scale mode from which widgets compute their screen positions, and
 * draws the reference rectangle in the editor. The constructor builds the material and one line
 * section there, and setReferenceScreenSize() rewrites that section whenever the size changes. In
 * runtime mode there is no material and the canvas is data only. Widgets reach it through
 * ofEngineScene().
 */
#include "Engine/GUI/UICanvas.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/OgreExtensions/MovableObjectFactories.h"
#include "Engine/Services/Engine.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

const Ogre::String UICanvas::MOVABLE_TYPE_NAME = "UICanvas";

namespace
{
// Both the getter and the setter of the mode name use these texts, so a name that was read can be
// set again.
const char* const scaleWithScreenSizeName = "Scale with screen size";
const char* const adjustWithScreenSizeName = "Adjust with screen size";
// The canvas outline draws one group below the widgets (59).
const Ogre::uint8 canvasRenderQueue = 58;

void writeOutline(Ogre::ManualObject& object, float halfWidth, float halfHeight)
{
    // The corners run bottom right, top right, top left, bottom left. The index strip goes round
    // the rectangle once, returns the same way and ends on the bottom edge.
    object.position(halfWidth, -halfHeight, 0.0f);
    object.position(halfWidth, halfHeight, 0.0f);
    object.position(-halfWidth, halfHeight, 0.0f);
    object.position(-halfWidth, -halfHeight, 0.0f);
    for (Ogre::uint32 index : {0, 1, 2, 3, 0, 3, 2, 1, 0, 3})
        object.index(index);
}
}

UICanvas::UICanvas(const Ogre::String& name) : Ogre::ManualObject(name)
{
    if (engine.runMode == Engine::EditorMode)
    {
        setCastShadows(false);
        setRenderQueueGroup(canvasRenderQueue);
    }
    if (engine.runMode == Engine::EditorMode && Ogre::MaterialManager::getSingletonPtr())
    {
        // The new id keeps the material name unique when two canvases share a name.
        material = Ogre::MaterialManager::getSingleton().create(name + "_material_" + ResourceMap::newGuid(), "Assets",
                                                                true);
        material->removeAllTechniques();
        // The depth, culling and blending setters below pass their values on to existing passes,
        // so the pass has to be made first.
        material->createTechnique()->createPass();
        material->setReceiveShadows(false);
        material->setLightingEnabled(false);
        material->setDepthWriteEnabled(false);
        material->setCullingMode(Ogre::CULL_NONE);
        material->setManualCullingMode(Ogre::MANUAL_CULL_NONE);
        material->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
        begin(material->getName(), Ogre::RenderOperation::OT_LINE_STRIP, "Assets");
        // The size is provisional: this creates section 0, which setReferenceScreenSize() updates
        // at the end of the constructor.
        writeOutline(*this, 5.5f, 5.5f);
        end();
    }
    setReferenceScreenSize(referenceWidth, referenceHeight);
}

UICanvas::~UICanvas()
{
    if (material)
    {
        // The material manager holds a reference of its own, so the material has to be removed by
        // handle.
        material->unload();
        Ogre::MaterialManager::getSingleton().remove(material->getHandle());
    }
}

UICanvas* UICanvas::ofEngineScene()
{
    if (!engine.sceneManager)
        return nullptr;
    return canvasRegistry[engine.sceneManager];
}

const Ogre::String& UICanvas::getMovableType() const
{
    return MOVABLE_TYPE_NAME;
}

const Ogre::AxisAlignedBox& UICanvas::getBoundingBox() const
{
    return Ogre::AxisAlignedBox::BOX_INFINITE;
}

void UICanvas::setReferenceScreenSize(int32_t width, int32_t height)
{
    referenceWidth = width;
    referenceHeight = height;
    // One world unit is 50 reference pixels: 1280 x 800 gives 25.6 x 16.
    worldWidth = float(width) / 50.0f;
    worldHeight = float(height) / 50.0f;
    // beginUpdate(0) needs an existing section. In runtime mode there is none, and only the
    // numbers change.
    if (material && !getSections().empty())
    {
        beginUpdate(0);
        writeOutline(*this, worldWidth / 2.0f, worldHeight / 2.0f);
        end();
    }
}

Ogre::String UICanvas::getScaleModeName() const
{
    if (scaleMode == ScaleWithScreenSize)
        return scaleWithScreenSizeName;
    if (scaleMode == AdjustWithScreenSize)
        return adjustWithScreenSizeName;
    // setScaleModeByName() ignores this empty text, so passing it back leaves the mode as it is.
    return Ogre::String();
}

void UICanvas::setScaleModeByName(const Ogre::String& name)
{
    if (name == scaleWithScreenSizeName)
        scaleMode = ScaleWithScreenSize;
    else if (name == adjustWithScreenSizeName)
        scaleMode = AdjustWithScreenSize;
}
