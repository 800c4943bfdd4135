/*
 * Fills the inspector panels for audio listeners, audio sources and skeleton bones. Each init
 * hands the nodes to ComponentEditor2 first, then reads the starting values from the component
 * shown and adds its rows. Later edits reach the components through bind, or through
 * forEachComponent when a sound is dropped.
 */
#include "Editor/Inspectors/AudioEditors.h"

#include "Editor/Assets/AssetsWindow.h"
#include "Editor/Inspector/PropValueRows.h"
#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AudioListener.h"
#include "Engine/Components/AudioSource.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Core/FileSystemHelpers.h"

void AudioListenerEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    // The vector is moved away here, so nothing below may read `nodes`.
    ComponentEditor2::init(std::move(nodes));
    const AudioListener* listener = shown<AudioListener>();
    if (!listener)
        return;
    addEnabledRow(false);
    addProperty(bind<AudioListener>(new PropFloat(this, "Volume", listener->volume),
                                    [](AudioListener& l, float v) { l.setVolume(v); }, false));
}

void AudioSourceEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    const AudioSource* source = shown<AudioSource>();
    if (!source)
        return;
    addEnabledRow(false);

    // The path the GUID maps to now wins over the stored one, which a move of the asset leaves behind.
    const std::string mapped = ResourceMap::getPathByGuid(source->fileGuid);
    auto* clip = new PropButton(this, "Audio clip", FileSystemHelpers::getFileName(mapped.empty() ? source->fileName : mapped));
    clip->setSupportedFormats({"ogg", "wav"});
    clip->setOnDropCallback([this, clip](TreeNode*, TreeNode* dropped) {
        const std::string path = dropped->getPath();
        // The button's text is set by hand, because the drop does not rebuild the panel.
        clip->text = FileSystemHelpers::getFileName(path);
        // Looked up once before the loop, so the sources all get the same path and GUID.
        const std::string guid = ResourceMap::getGuidByPath(path);
        forEachComponent(
            [&](Ogre::Component& target) {
                if (auto* s = dynamic_cast<AudioSource*>(&target))
                {
                    s->setFileName(path);
                    // The GUID must change along with the path: init prefers the path the GUID
                    // maps to, so an old GUID would bring the previous clip's name back when the
                    // panel is next built.
                    s->fileGuid = guid;
                }
            },
            false);
    });
    // The component is fetched at the click instead of capturing `source` from init, and the click
    // does nothing without a source or an Assets window.
    clip->setOnClickCallback([this](Property*) {
        // The first source's clip only: one file can be revealed at a time.
        const auto* first = dynamic_cast<AudioSource*>(component());
        if (first && assetsWindow)
            assetsWindow->focusOnFile(first->fileName);
    });
    clip->clickEdits = false;
    addProperty(clip);

    addProperty(bind<AudioSource>(new PropBool(this, "Play on start", source->playOnStart),
                                  [](AudioSource& s, bool v) { s.playOnStart = v; }, false));
    // From here on the values go through the component's setters, unlike playOnStart, which is
    // written straight to its field.
    addProperty(bind<AudioSource>(new PropBool(this, "Loop", source->loop),
                                  [](AudioSource& s, bool v) { s.setLoop(v); }, false));
    addProperty(bind<AudioSource>(new PropBool(this, "2D", source->is2D),
                                  [](AudioSource& s, bool v) { s.setIs2D(v); }, false));
    addProperty(bind<AudioSource>(new PropFloat(this, "Volume", source->volume),
                                  [](AudioSource& s, float v) { s.setVolume(v); }, false));
    addProperty(bind<AudioSource>(new PropFloat(this, "Min distance", source->minDistance),
                                  [](AudioSource& s, float v) { s.setMinDistance(v); }, false));
    addProperty(bind<AudioSource>(new PropFloat(this, "Max distance", source->maxDistance),
                                  [](AudioSource& s, float v) { s.setMaxDistance(v); }, false));
}

void SkeletonBoneEditor2::init(std::vector<Ogre::SceneNode*> nodes)
{
    ComponentEditor2::init(std::move(nodes));
    // No field of the bone is read, so the untyped component is enough to decide whether the row
    // appears.
    if (component())
        addEnabledRow(false);
}
