#pragma once

#include "Editor/Inspectors/ComponentEditor2.h"

class AnimationList;
struct AnimationData;

// The animation list's panel: the default clip, whether it plays at the start, and one group per clip. The clip
// rows are shown only while every selected list has the same clip names in the same order; "+" and "Remove"
// rebuild the panel.
class AnimationListEditor2 : public ComponentEditor2
{
public:
    void init(std::vector<Ogre::SceneNode*> nodes) override;
    bool hasSameAnimations() const;

private:
    void forEachList(const std::function<void(AnimationList&)>& apply);
    // Writes the clip at `clip` of every selected list; a list with fewer clips is left alone.
    void forEachClip(size_t clip, const std::function<void(AnimationData&)>& apply);
    void addClipRows(Property* clipRow, size_t clip);
};
