#pragma once

// The native views of the script API's value structures: managed fields in their declared order, each a 32-bit
// float, handed to internal calls by reference. A quaternion is x, y, z, w here and w, x, y, z in OGRE.
namespace API
{
struct Vector2
{
    float x;
    float y;
};

struct Vector3
{
    float x;
    float y;
    float z;
};

struct Quaternion
{
    float x;
    float y;
    float z;
    float w;
};
}
