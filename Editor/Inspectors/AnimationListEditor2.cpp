/*
 * Builds the inspector rows that edit the animation clips of one or more selected scene nodes. The
 * values on display come from one list, while an edit travels through forEachList, or forEachClip
 * for a single clip, to the lists that forEachComponent hands over. Clips are addressed by index,
 * so hasSameAnimations must hold before any clip row is built. Adding or removing a clip shifts
 * those indices, which is why both callbacks end in updateEditor.
 */
#include "Editor/Inspectors/AnimationListEditor2.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Import/FBXSceneManager.h"
#include "Engine/OgreExtensions/GameObject.h"

namespace
{
AnimationList* listOf(Ogre::SceneNode* node)
{
    // A null node, a node that is no game object and a component of another type all end as null,
    // so callers need a single check.
    GameObject* object = node ? asGameObject(node) : nullptr;
    return object ? dynamic_cast<AnimationList*>(object->getComponent(AnimationList::COMPONENT_TYPE)) : nullptr;
}

// The GUID of a loaded model asset; empty when the model is not loaded or has no asset.
std::string modelGuid(const std::string& path)
{
    FBXSceneManager* models = FBXSceneManager::getSingletonPtr();
    if (!models)
        return {};
    const auto model = models->getByName(path, "Assets");
    if (!model)
        return {};
    // The lookup goes by the asset object itself, not by its path.
    const auto found = resourceGuids.find(model.get());
    return found == resourceGuids.end() ? std::string() : found->second;
}
}

bool AnimationListEditor2::hasSameAnimations() const
{
    // The first node's list is the yardstick; an empty selection or a first node without a list
    // counts as not the same.
    const AnimationList* reference = sceneNodes.empty() ? nullptr : listOf(sceneNodes.front());
    if (!reference)
        return false;
    for (Ogre::SceneNode* node : sceneNodes)
    {
        const AnimationList* list = listOf(node);
        // Comparing the sizes first keeps index i valid in both lists in the loop below.
        if (!list || list->animations.size() != reference->animations.size())
            return false;
        // Order matters: "Idle", "Run" against "Run", "Idle" already differs at i = 0. Only names
        // are compared, so frames, speed or file may still differ between lists while the panel
        // shows one list's values.
        for (size_t i = 0; i < list->animations.size(); ++i)
            if (list->animations[i].name != reference->animations[i].name)
                return false;
    }
    // Lists that are all empty also get here, so "+" is offered before the first clip exists.
    return true;
}

void AnimationListEditor2::forEachList(const std::function<void(AnimationList&)>& apply)
{
    forEachComponent(
        [&](Ogre::Component& target) {
            if (auto* list = dynamic_cast<AnimationList*>(&target))
                apply(*list);
        },
        false);
}

void AnimationListEditor2::forEachClip(size_t clip, const std::function<void(AnimationData&)>& apply)
{
    forEachList([&](AnimationList& list) {
        if (clip < list.animations.size())
            apply(list.animations[clip]);
    });
}

void AnimationListEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    AnimationList* list = shown<AnimationList>();
    if (!list)
        return;
    addEnabledRow(false);
    // With differing names, one index would mean different clips in different lists, so the panel
    // stops at the enabled row.
    if (!hasSameAnimations())
        return;

    std::vector<std::string> names;
    for (const AnimationData& clip : list->animations)
        names.push_back(clip.name);
    auto* defaultClip = new PropComboBox(this, "Default animation", names);
    // A default index beyond the list names "[None]", which no item matches: the first item shows and the index
    // stays until an item is chosen.
    defaultClip->setCurrentItem(list->getDefaultAnimation().name);
    // The index can be written to each list as it is, because equal names in equal order were
    // checked above.
    defaultClip->setOnChangeIndexCallback(
        [this](Property*, int index) { forEachList([index](AnimationList& l) { l.defaultAnimation = index; }); });

    auto* playAtStart = bind<AnimationList>(new PropBool(this, "Play at start", list->playAtStart),
                                            [](AnimationList& l, bool v) { l.playAtStart = v; }, false);

    auto* clips = new Property(this, "Animations");
    clips->showPopupButton = true;
    clips->setPopupButtonText("+");
    // Each list counts its own clips; equal lengths give equal new names, so the lists still match
    // when the panel is rebuilt. If "Animation_1" of three is removed, two remain and the next one
    // is named "Animation_3" again.
    clips->setPopupButtonCallback([this](TreeNode*) {
        forEachList([](AnimationList& l) {
            // Numbered by the list's length, so a name may repeat one already there.
            l.addAnimation("Animation_" + std::to_string(l.animations.size() + 1), l.fbxFileName, 0, 20, false,
                           1.0f);
        });
        updateEditor();
    });
    for (size_t i = 0; i < list->animations.size(); ++i)
    {
        auto* clipRow = new Property(this, std::to_string(i));
        clipRow->userData = int(i);
        // The row keeps the index it was built with. After clip 1 of three is removed, the former
        // clip 2 sits at 1, so the rows are stale until updateEditor runs.
        clipRow->setPopupMenu({"Remove"}, [this, i](TreeNode*, int item) {
            if (item == 0)
                forEachList([i](AnimationList& l) {
                    if (i < l.animations.size())
                        l.removeAnimation(int32_t(i));
                });
            updateEditor();
        });
        addClipRows(clipRow, i);
        clips->addChild(clipRow);
    }

    addProperty(defaultClip);
    addProperty(playAtStart);
    addProperty(clips);
}

// Needs a shown list with more than `clip` entries, which the loop in init ensures. The callbacks
// capture the index and not shownClip, since a reference into the list may not outlive an added or
// removed clip.
void AnimationListEditor2::addClipRows(Property* clipRow, size_t clip)
{
    const AnimationData& shownClip = shown<AnimationList>()->animations[clip];
    // Joins a row of any value type to one clip field: a value that acceptFinite refuses reaches
    // no clip. The row is returned so that it can be passed straight to addChild.
    const auto bindClip = [this, clip](auto* row, auto write) {
        row->setOnChangeCallback([this, clip, write](Property* edited, auto value) {
            if (acceptFinite(edited, value))
                forEachClip(clip, [&](AnimationData& c) { write(c, value); });
        });
        return row;
    };

    const std::string mapped = ResourceMap::getPathByGuid(shownClip.fbxGuid);
    auto* file = new PropString(this, "File", mapped.empty() ? shownClip.fbxFileName : mapped);
    file->readOnly = true;
    file->setSupportedFormats({"fbx"});
    // This row is not bound through bindClip, so the drop itself writes the path and GUID, as a
    // pair, to the clips.
    file->setOnDropCallback([this, clip, file](TreeNode*, TreeNode* dropped) {
        const std::string path = dropped->getPath();
        file->setValue(path);
        const std::string guid = modelGuid(path);
        forEachClip(clip, [&](AnimationData& c) {
            c.fbxFileName = path;
            c.fbxGuid = guid;
        });
    });
    clipRow->addChild(file);
    // The new name goes to the same index in each list, which keeps the names matching across the
    // selection.
    clipRow->addChild(bindClip(new PropString(this, "Name", shownClip.name),
                               [](AnimationData& c, const std::string& v) { c.name = v; }));
    clipRow->addChild(bindClip(new PropInt(this, "Start frame", shownClip.startFrame),
                               [](AnimationData& c, int v) { c.startFrame = v; }));
    clipRow->addChild(bindClip(new PropInt(this, "End frame", shownClip.endFrame),
                               [](AnimationData& c, int v) { c.endFrame = v; }));
    clipRow->addChild(
        bindClip(new PropFloat(this, "Speed", shownClip.speed), [](AnimationData& c, float v) { c.speed = v; }));
    clipRow->addChild(
        bindClip(new PropBool(this, "Loop", shownClip.loop), [](AnimationData& c, bool v) { c.loop = v; }));
}
