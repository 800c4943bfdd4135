#pragma once

#include "Editor/Inspector/Property.h"

#include <OgreMatrix3.h>
#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <array>
#include <functional>
#include <string>

// The inspector rows of several numbers: vectors of two to four components on one line, and 3 by 3 or 4 by 4
// matrices as one line per matrix row. Every field shows six decimals and reports each change to the callback, in
// the frame of the change, with the whole value.

// A vector row edits a working copy, `editValue`, which the callback receives; `value` is what the program set.
template <class Vector, int Size> class PropVector : public Property
{
public:
    using ChangeCallback = std::function<void(Property*, Vector)>;

    PropVector(PropertyEditor* editor, const std::string& name, const Vector& value);
    void update(bool opened) override;
    void setOnChangeCallback(ChangeCallback callback) { onChangeCallback = std::move(callback); }
    // Replaces what the field shows from the next frame on, also while the user types in it.
    void setValue(const Vector& newValue);
    // Puts the working copy back to what it was before the change being reported.
    void refuseChange(const std::string& reason) override;

    Vector value;
    Vector editValue;
    ChangeCallback onChangeCallback;

private:
    bool fieldActive = false; // one of the fields held the keyboard in the last frame
    bool refused = false;
};

using PropVector2 = PropVector<Ogre::Vector2, 2>;
using PropVector3 = PropVector<Ogre::Vector3, 3>;
using PropVector4 = PropVector<Ogre::Vector4, 4>;

// A matrix row: one field line per matrix row, each with an id of its own; lines changed in one frame report
// once each.
template <class Matrix, int Size> class PropMatrix : public Property
{
public:
    using ChangeCallback = std::function<void(Property*, Matrix)>;

    PropMatrix(PropertyEditor* editor, const std::string& name, const Matrix& value);
    void update(bool opened) override;
    void setOnChangeCallback(ChangeCallback callback) { onChangeCallback = std::move(callback); }

    Matrix value;
    std::array<std::string, Size> widgetIds;
    ChangeCallback onChangeCallback;
};

using PropMatrix3 = PropMatrix<Ogre::Matrix3, 3>;
using PropMatrix4 = PropMatrix<Ogre::Matrix4, 4>;
