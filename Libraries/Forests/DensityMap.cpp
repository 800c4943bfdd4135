/*
 * Maps world positions to cells of a byte grid. Point reads and writes go through cellIndex, whose
 * -1 makes a read give 0 and a write do nothing, while fill and setCells work on the whole grid.
 */
#include "Libraries/Forests/DensityMap.h"

#include <algorithm>

namespace Forests
{
DensityMap::DensityMap(const std::string& mapName, unsigned mapWidth, unsigned mapHeight)
    : name(mapName), width(mapWidth), height(mapHeight), data(static_cast<std::size_t>(mapWidth) * mapHeight, 0)
{
}

long DensityMap::cellIndex(float x, float z, const TBounds& bounds) const
{
    // A zero width or height must stop here, or the clamps below would wrap to the largest
    // unsigned value.
    if (bounds.empty() || !bounds.contains(x, z) || width == 0 || height == 0)
        return -1;
    // With 4 columns over 0 to 100, x = 30 gives 1.2 and so column 1.
    unsigned column = static_cast<unsigned>(width * (x - bounds.left) / bounds.width());
    unsigned row = static_cast<unsigned>(height * (z - bounds.top) / bounds.height());
    // Rounding of the float division can land exactly on the far edge.
    column = std::min(column, width - 1);
    row = std::min(row, height - 1);
    return static_cast<long>(row) * width + column;
}

float DensityMap::getDensityAt(float x, float z, const TBounds& bounds) const
{
    return getDensityByteAt(x, z, bounds) / 255.0f;
}

std::uint8_t DensityMap::getDensityByteAt(float x, float z, const TBounds& bounds) const
{
    const long index = cellIndex(x, z, bounds);
    return index < 0 ? 0 : data[static_cast<std::size_t>(index)];
}

void DensityMap::setDensityAt(float x, float z, const TBounds& bounds, float value)
{
    // Clamping first keeps the product within a byte; 0.5 becomes 127.5 and is stored as 127.
    setDensityAt(x, z, bounds, static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

void DensityMap::setDensityAt(float x, float z, const TBounds& bounds, std::uint8_t value)
{
    const long index = cellIndex(x, z, bounds);
    if (index >= 0)
        data[static_cast<std::size_t>(index)] = value;
}

void DensityMap::fill(std::uint8_t value)
{
    std::fill(data.begin(), data.end(), value);
}

bool DensityMap::setCells(const std::string& bytes)
{
    if (bytes.size() != data.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), data.begin());
    return true;
}
}
