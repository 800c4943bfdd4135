#pragma once

#include <OgreManualObject.h>
#include <OgreMaterial.h>

#include <cstdint>

// The root of a scene's user interface, one per scene manager (kept by its factory). Its node is the origin of the
// widgets' layout; its reference size and scale mode map reference pixels to the viewport. The editor's outline of
// the reference rectangle comes with the widgets' drawing.
class UICanvas : public Ogre::ManualObject
{
public:
    enum ScaleMode : int32_t
    {
        ScaleWithScreenSize = 0, // reference pixels scale by viewport height / reference height
        AdjustWithScreenSize = 1 // reference pixels are screen pixels
    };

    static const Ogre::String MOVABLE_TYPE_NAME; // "UICanvas"

    explicit UICanvas(const Ogre::String& name);
    // The canvas that the factory keeps for the engine's scene manager; null when it has none.
    static UICanvas* ofEngineScene();
    ~UICanvas() override;

    const Ogre::String& getMovableType() const override;
    // For the factory only, which hands the one canvas out again under a new name.
    void rename(const Ogre::String& name) { mName = name; }
    // Infinite: the canvas is never culled by a camera.
    const Ogre::AxisAlignedBox& getBoundingBox() const override;

    // Stores the reference size (reference pixels), recomputes the world size (each / 50) and, in the editor, the
    // outline.
    void setReferenceScreenSize(int32_t width, int32_t height);
    // "Scale with screen size" or "Adjust with screen size"; empty for any other mode.
    Ogre::String getScaleModeName() const;
    // Sets the mode whose name equals the text exactly; any other text leaves it unchanged.
    void setScaleModeByName(const Ogre::String& name);
    // The outline's material; empty in runtime mode and until the outline is built.
    virtual Ogre::MaterialPtr getMaterial() const { return material; }

    Ogre::MaterialPtr material;
    // The largest reference width or height that the editor's panel stores, in reference pixels: far beyond any
    // screen and far inside a 32-bit integer.
    static constexpr int32_t maxReferenceSize = 1 << 16;

    int32_t referenceWidth = 1280; // reference pixels
    int32_t referenceHeight = 800;
    float worldWidth = 1280 / 50.0f; // world units
    float worldHeight = 800 / 50.0f;
    int32_t scaleMode = ScaleWithScreenSize;
};
