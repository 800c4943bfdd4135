/*
 * Holds the numbers of vegetation and texture records to fixed ranges, changing the records in
 * place. The four checks send one field after another through a single helper, which returns 0 for
 * a value it keeps and 1 for a value it replaces, so each sum is the number of refusals. The
 * replacement comes from a freshly built record of the same type, apart from a position, which
 * falls back to 0.
 */
#include "Engine/Terrain/VegetationChecks.h"

#include "Engine/Scene/SceneRecords.h"
#include "Engine/Terrain/GrassData.h"

#include <cmath>
#include <sstream>

namespace
{
// A stream drops trailing zeros, so 6.5 reads "6.5" in the message, where std::to_string would
// give "6.500000".
std::string number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// One value: kept when finite and within [low, high], else the default, with one line.
int held(float& value, float low, float high, float fallback, const std::string& owner, const char* what,
         const VegetationChecks::Refuse& refuse)
{
    // Both ends belong to the range: a density of exactly 6.5 stays, 6.6 gives way to the default.
    if (std::isfinite(value) && value >= low && value <= high)
        return 0;
    // Calling an empty std::function throws, so without a receiver the value is replaced silently.
    // The line is built before the assignment below, while `value` still holds the refused number.
    if (refuse)
        refuse("The " + std::string(what) + " " + number(value) + " of " + owner + " is refused: it lies within " +
               number(low) + " to " + number(high) + "; " + number(fallback) + " is used");
    value = fallback;
    return 1;
}
}

int VegetationChecks::checkGrass(GrassData& grass, const std::string& owner, const Refuse& refuse)
{
    const GrassData defaults;
    // The operands of + may be evaluated in any order, so the lines need not reach `refuse` in the
    // order written here. Each operand touches a field of its own, so the count and the record
    // come out the same.
    return held(grass.minWidth, 0.0f, MAX_GRASS_SIZE, defaults.minWidth, owner, "smallest width", refuse) +
           held(grass.minHeight, 0.0f, MAX_GRASS_SIZE, defaults.minHeight, owner, "smallest height", refuse) +
           held(grass.maxWidth, 0.0f, MAX_GRASS_SIZE, defaults.maxWidth, owner, "largest width", refuse) +
           held(grass.maxHeight, 0.0f, MAX_GRASS_SIZE, defaults.maxHeight, owner, "largest height", refuse) +
           held(grass.swayDistribution, -MAX_SWAY, MAX_SWAY, defaults.swayDistribution, owner, "sway distribution",
                refuse) +
           held(grass.swayLength, -MAX_SWAY, MAX_SWAY, defaults.swayLength, owner, "sway length", refuse) +
           held(grass.swaySpeed, -MAX_SWAY, MAX_SWAY, defaults.swaySpeed, owner, "sway speed", refuse) +
           held(grass.density, 0.0f, MAX_GRASS_DENSITY, defaults.density, owner, "density", refuse);
}

int VegetationChecks::checkDetailKind(SDetailMeshDataBrush& kind, const std::string& owner, const Refuse& refuse)
{
    const SDetailMeshDataBrush defaults;
    return held(kind.minScale, 0.0f, MAX_DETAIL_SCALE, defaults.minScale, owner, "smallest scale", refuse) +
           held(kind.maxScale, 0.0f, MAX_DETAIL_SCALE, defaults.maxScale, owner, "largest scale", refuse);
}

int VegetationChecks::checkDetailInstance(SDetailMeshData& instance, const std::string& owner, const Refuse& refuse)
{
    // A position outside the vegetation area is the tree loader's to leave out; here it only has to be a number.
    const float far = 1.0e9f;
    // Supplies the yaw and the scale only; a refused coordinate becomes 0 by itself, and the other
    // two keep their values.
    const SDetailMeshData defaults;
    return held(instance.position.x, -far, far, 0.0f, owner, "position x", refuse) +
           held(instance.position.y, -far, far, 0.0f, owner, "position y", refuse) +
           held(instance.position.z, -far, far, 0.0f, owner, "position z", refuse) +
           held(instance.yaw, -far, far, defaults.yaw, owner, "yaw", refuse) +
           held(instance.scale, 0.0f, MAX_DETAIL_SCALE, defaults.scale, owner, "scale", refuse);
}

int VegetationChecks::checkTextureLayer(STextureData& layer, const std::string& owner, const Refuse& refuse)
{
    const STextureData defaults;
    return held(layer.worldSize, MIN_TEXTURE_WORLD_SIZE, MAX_TEXTURE_WORLD_SIZE, defaults.worldSize, owner,
                "world size", refuse);
}
