/*
 * Fixes the order in which the user-interface records pass through a Boost archive. Values are
 * stored without names, so this order is the format: moving or inserting a member shifts
 * everything behind it in existing files. Additions therefore go behind a test of the stored class
 * version, and an older file leaves those members at their defaults.
 */
#include "Engine/Scene/UIRecords.h"

#include "Engine/Scene/RecordReader.h"

#include <boost/serialization/base_object.hpp>

using boost::serialization::base_object;

template <class Archive>
void SUIEvent::serialize(Archive& archive, unsigned int)
{
    archive & objectName;
    archive & functionName;
}

template <class Archive>
void SUIElement::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SSceneNode>(*this);
    archive & alignment;
    archive & anchor;
    // A version 2 element brings its tint but no size, which stays 1 by 1.
    if (version >= 2)
        archive & colorTint;
    if (version >= 3)
        archive & size;
}

template <class Archive>
void SUICanvas::serialize(Archive& archive, unsigned int)
{
    archive & base_object<SSceneNode>(*this);
    archive & referenceWidth;
    archive & referenceHeight;
    archive & scaleMode;
}

template <class Archive>
void SUIButton::serialize(Archive& archive, unsigned int version)
{
    // The base part has a class version of its own; the one tested below counts only changes to
    // SUIButton.
    archive & base_object<SUIElement>(*this);
    archive & normalImage;
    archive & hoverImage;
    archive & pressedImage;
    archive & disabledImage;
    archive & onPointerDown;
    archive & onPointerUp;
    // A version 1 button ends with empty GUIDs, white state colours and interactable set to true.
    if (version >= 2)
    {
        archive & normalImageGuid;
        archive & hoverImageGuid;
        archive & pressedImageGuid;
        archive & disabledImageGuid;
    }
    if (version >= 3)
    {
        archive & normalColor;
        archive & hoverColor;
        archive & pressedColor;
        archive & disabledColor;
        archive & interactable;
    }
}

template <class Archive>
void SUIText::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SUIElement>(*this);
    archive & font;
    archive & text;
    archive & color;
    archive & textSize;
    if (version >= 2)
        archive & fontGuid;
    // Older texts keep 0 for both, which is top and left.
    if (version >= 3)
    {
        archive & verticalAlignment;
        archive & horizontalAlignment;
    }
}

template <class Archive>
void SUIImage::serialize(Archive& archive, unsigned int version)
{
    archive & base_object<SUIElement>(*this);
    archive & image;
    if (version >= 2)
        archive & imageGuid;
}

ORVIK_RECORD_READERS(SUIEvent)
ORVIK_RECORD_READERS(SUIElement)
ORVIK_RECORD_READERS(SUICanvas)
ORVIK_RECORD_READERS(SUIButton)
ORVIK_RECORD_READERS(SUIText)
ORVIK_RECORD_READERS(SUIImage)
