#pragma once

#include "Engine/Scene/MathRecords.h"
#include "Engine/Scene/NodeRecords.h"

#include <boost/serialization/version.hpp>

#include <string>

// The user-interface object records. Members are in file order; the number on the right is the class version
// that added the member. Image and font paths are asset paths.

// A button event: the scene node and the script method to call; "None" means no target.
struct SUIEvent
{
    std::string objectName = "None";
    std::string functionName = "None";

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// The common part of buttons, texts and images.
struct SUIElement : SSceneNode
{
    int alignment = 0;                       // 1: canvas alignment, 0 TopLeft ... 8 Center
    SVector2 anchor{0.5f, 0.5f};             // 1
    SColor colorTint{1.0f, 1.0f, 1.0f, 1.0f}; // 2
    SVector2 size{1.0f, 1.0f};               // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Based on SSceneNode, not SUIElement (class version 1).
struct SUICanvas : SSceneNode
{
    int referenceWidth = 0;  // reference screen size, pixels
    int referenceHeight = 0; // pixels
    int scaleMode = 0;       // 0 scale with screen size, 1 adjust with screen size

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SUIButton : SUIElement
{
    std::string normalImage;                     // 1
    std::string hoverImage;                      // 1
    std::string pressedImage;                    // 1
    std::string disabledImage;                   // 1
    SUIEvent onPointerDown;                      // 1
    SUIEvent onPointerUp;                        // 1
    std::string normalImageGuid;                 // 2
    std::string hoverImageGuid;                  // 2
    std::string pressedImageGuid;                // 2
    std::string disabledImageGuid;               // 2
    SColor normalColor{1.0f, 1.0f, 1.0f, 1.0f};   // 3
    SColor hoverColor{1.0f, 1.0f, 1.0f, 1.0f};    // 3
    SColor pressedColor{1.0f, 1.0f, 1.0f, 1.0f};  // 3
    SColor disabledColor{1.0f, 1.0f, 1.0f, 1.0f}; // 3
    bool interactable = true;                    // 3

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

// Leaves the inherited colorTint alone: its own color is the element's.
struct SUIText : SUIElement
{
    std::string font;            // 1: a "ttf" or "otf" file
    std::string text;            // 1
    SColor color;                // 1
    float textSize = 0.0f;       // 1: pixels
    std::string fontGuid;        // 2
    int verticalAlignment = 0;   // 3: 0 top, 1 middle, 2 bottom
    int horizontalAlignment = 0; // 3: 0 left, 1 center, 2 right

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

struct SUIImage : SUIElement
{
    std::string image;     // 1: texture path
    std::string imageGuid; // 2

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

BOOST_CLASS_VERSION(SUIEvent, 1)
BOOST_CLASS_VERSION(SUIElement, 3)
BOOST_CLASS_VERSION(SUICanvas, 1)
BOOST_CLASS_VERSION(SUIButton, 3)
BOOST_CLASS_VERSION(SUIText, 3)
BOOST_CLASS_VERSION(SUIImage, 2)
