#pragma once

#include <functional>
#include <string>

struct GrassData;
struct SDetailMeshData;
struct SDetailMeshDataBrush;
struct STextureData;

// The ranges a vegetation number may take, held alike where the Terrain window takes one and where a scene file
// gives one: a value outside (or not finite) reaches the grass pager and the tree loader as an unbounded blade
// count or scale. Each check puts the default in place of every value it refuses and says so once per value
// through `refuse`, naming `owner` (for example "the grass kind 2"); it returns how many it refused.
class VegetationChecks
{
public:
    using Refuse = std::function<void(const std::string& line)>;

    static constexpr float MAX_GRASS_DENSITY = 6.5f; // blades per square unit: a 100 × 100 page grows at most 65,535
    static constexpr float MAX_GRASS_SIZE = 1000.0f; // world units, a blade's width or height
    static constexpr float MAX_SWAY = 1000.0f;       // sway distribution, length and speed, either sign
    static constexpr float MAX_DETAIL_SCALE = 10.0f; // the tree loader keeps scales up to 10
    static constexpr float MIN_TEXTURE_WORLD_SIZE = 0.001f;  // world units that one repeat of a layer's texture covers
    static constexpr float MAX_TEXTURE_WORLD_SIZE = 100000.0f;

    static int checkGrass(GrassData& grass, const std::string& owner, const Refuse& refuse);
    static int checkDetailKind(SDetailMeshDataBrush& kind, const std::string& owner, const Refuse& refuse);
    static int checkDetailInstance(SDetailMeshData& instance, const std::string& owner, const Refuse& refuse);
    static int checkTextureLayer(STextureData& layer, const std::string& owner, const Refuse& refuse);
};
