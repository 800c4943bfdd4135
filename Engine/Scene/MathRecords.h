#pragma once

#include <boost/serialization/version.hpp>

// The value records of the record files: four-byte floats in file order, class version 1 each. They have no
// defaults of their own beyond zero; the owning record gives them theirs. SColor, SQuaternion and SVector4 share a
// layout but stay separate classes, so each carries its own class information at its first occurrence in a file.

struct SVector2
{
    float x = 0.0f;
    float y = 0.0f;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & x;
        archive & y;
    }
};

struct SVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & x;
        archive & y;
        archive & z;
    }
};

struct SVector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & x;
        archive & y;
        archive & z;
        archive & w;
    }
};

// The scalar part comes last here; OGRE's quaternions hold it first, so converting moves it.
struct SQuaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & x;
        archive & y;
        archive & z;
        archive & w;
    }
};

struct SColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & r;
        archive & g;
        archive & b;
        archive & a;
    }
};

BOOST_CLASS_VERSION(SVector2, 1)
BOOST_CLASS_VERSION(SVector3, 1)
BOOST_CLASS_VERSION(SVector4, 1)
BOOST_CLASS_VERSION(SQuaternion, 1)
BOOST_CLASS_VERSION(SColor, 1)
