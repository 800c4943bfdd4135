#pragma once

#include "Libraries/Forests/Bounds.h"
#include "Libraries/Forests/DensityMap.h"

#include <OgreMaterial.h>

#include <memory>
#include <string>

namespace Forests
{
// One kind of grass of a grass loader: material, blade size range, sway and where it grows (density map).
class GrassLayer
{
public:
    // Quad grass, no material, density 1, blade size 1 × 1, animation off, no density map.
    GrassLayer() = default;

    // The material of that name in group "Assets" becomes the current and the base material. A name that names
    // no such material raises OGRE's invalid-parameters exception; the current name again changes nothing.
    void setMaterialName(const std::string& name);
    const Ogre::MaterialPtr& getMaterial() const { return material; }
    const Ogre::MaterialPtr& getBaseMaterial() const { return baseMaterial; }

    void setMinimumSize(float width, float height); // world units
    void setMaximumSize(float width, float height); // world units
    void setAnimationEnabled(bool enabled);
    void setSwayDistribution(float value); // how far apart blades sway out of step
    void setSwayLength(float value);       // world units a blade tip moves
    void setSwaySpeed(float value);
    void setDensity(float value); // blades per square world unit where the density map is full
    void setMapBounds(const TBounds& bounds) { mapBounds = bounds; }
    // Replaces the density map; the layer owns it.
    void setDensityMap(std::unique_ptr<DensityMap> map) { densityMap = std::move(map); }

    float getMinWidth() const { return minWidth; }
    float getMinHeight() const { return minHeight; }
    float getMaxWidth() const { return maxWidth; }
    float getMaxHeight() const { return maxHeight; }
    bool isAnimationEnabled() const { return animate; }
    float getSwayDistribution() const { return swayDistribution; }
    float getSwayLength() const { return swayLength; }
    float getSwaySpeed() const { return swaySpeed; }
    float getDensity() const { return density; }
    const TBounds& getMapBounds() const { return mapBounds; }
    DensityMap* getDensityMap() const { return densityMap.get(); }

    // Set by every setter that changes how the grass is drawn; the drawing side clears it.
    bool shaderNeedsUpdate = false;

    // How the blades are built and fade out; the grass loader builds quads that fade by alpha.
    enum RenderTechnique
    {
        QUAD = 0,
        CROSSQUADS = 1,
        SPRITE = 2,
    };
    enum FadeTechnique
    {
        ALPHA = 0,
        GROW = 1,
        ALPHAGROW = 2,
    };
    RenderTechnique renderTechnique = QUAD;
    FadeTechnique fadeTechnique = ALPHA;
    bool blendEnabled = false;
    bool lightingEnabled = false;
    float waveCount = 0.0f; // the sway's phase, advanced by the loader every frame
    // Set when the current material changed, so that the loaded pages' entities of this layer take it.
    bool pageMaterialChanged = false;

    // The name of the vertex program of these settings for a far range (world units), and its GLSL source.
    std::string vertexProgramName(float farRange) const;
    std::string vertexProgramSource() const;
    // Makes the shaded material of the current settings when a setter asked for it (the program in "General", the
    // material a clone of the base one named after it), and keeps the sway constants current.
    void updateShaders(float farRange, float elapsed);

private:
    Ogre::MaterialPtr material;
    Ogre::MaterialPtr baseMaterial;
    float minWidth = 1.0f;
    float minHeight = 1.0f;
    float maxWidth = 1.0f;
    float maxHeight = 1.0f;
    bool animate = false;
    float swayDistribution = 10.0f;
    float swayLength = 0.2f;
    float swaySpeed = 0.5f;
    float density = 1.0f;
    TBounds mapBounds;
    std::unique_ptr<DensityMap> densityMap;
};
}
