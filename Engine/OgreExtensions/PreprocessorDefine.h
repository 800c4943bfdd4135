#pragma once

#include <OgrePrerequisites.h>

#include <vector>

// One entry of a pass's define list; the enabled names become the defines of the pass's program variants.
struct PreprocessorDefine
{
    Ogre::String name;
    bool enabled = true;
};

// In the order in which names were first added; names are unique within one pass.
typedef std::vector<PreprocessorDefine> PreprocessorDefineList;
