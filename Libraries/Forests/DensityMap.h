#pragma once

#include "Libraries/Forests/Bounds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Forests
{
// A grid of densities held in memory, one byte per cell (0 to 255 standing for 0 to 1), row after row. A position
// maps to a cell through the bounds the caller gives, so one map can cover any rectangle of the world.
class DensityMap
{
public:
    DensityMap(const std::string& name, unsigned width, unsigned height); // cells; every cell 0
    const std::string& getName() const { return name; }
    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }

    // 0 to 1; 0 outside the bounds.
    float getDensityAt(float x, float z, const TBounds& bounds) const;
    // The cell's byte; 0 outside the bounds.
    std::uint8_t getDensityByteAt(float x, float z, const TBounds& bounds) const;
    // Nothing outside the bounds. The float form takes 0 to 1 (clamped) and keeps its integer part of × 255.
    void setDensityAt(float x, float z, const TBounds& bounds, float value);
    void setDensityAt(float x, float z, const TBounds& bounds, std::uint8_t value);
    // Every cell to one byte.
    void fill(std::uint8_t value);

    const std::vector<std::uint8_t>& cells() const { return data; }
    // Every cell from `bytes`, row after row as `cells` gives them; false (and nothing changed) unless there are
    // exactly width × height of them.
    bool setCells(const std::string& bytes);

private:
    // Index of the cell under (x, z), or -1 outside the bounds (or for bounds without area).
    long cellIndex(float x, float z, const TBounds& bounds) const;

    std::string name;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> data; // width × height bytes, row-major
};
}
