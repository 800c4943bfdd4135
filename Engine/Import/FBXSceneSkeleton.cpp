// The model's OGRE skeleton from its bone nodes, and the skinned copies of its meshes.
#include "Engine/Import/FBXScene.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/Components/AnimationList.h"
#include "Engine/Components/SkeletonBone.h"
#include "Engine/Import/ModelMeshInfo.h"
#include "Engine/Import/ModelSource.h"
#include "Engine/Import/QuietOgreLog.h"
#include "Engine/OgreExtensions/EngineEntity.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/Services/Engine.h"

#include <OgreBone.h>
#include <OgreDataStream.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSkeletonManager.h>
#include <OgreSkeletonSerializer.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <deque>

namespace
{
// OGRE refuses two bones of one name in a skeleton, so no SkeletonBone may carry this name as its
// boneName.
const char* const ROOT_BONE_NAME = "TheMainAndOnlyOneRootBone_563421116";

// Path and guid must both agree. Neither pointer may be null, as both are read without a test.
bool sameModel(const GameObject* a, const GameObject* b)
{
    return a->sourceModelPath == b->sourceModelPath && a->sourceModelGuid == b->sourceModelGuid;
}

// The node's children that came from the same model as `model`, in child order.
std::vector<Ogre::SceneNode*> modelChildren(Ogre::SceneNode* node, const GameObject* model)
{
    // A child from another model is left out together with its whole subtree, because the walks
    // that use this list reach deeper nodes only through it.
    std::vector<Ogre::SceneNode*> children;
    for (Ogre::Node* child : node->getChildren())
        if (sameModel(asGameObject(child), model))
            children.push_back(static_cast<Ogre::SceneNode*>(child));
    return children;
}

bool meshShownElsewhere(Ogre::SceneManager* sceneManager, const Ogre::MeshPtr& mesh, const Ogre::Entity* except)
{
    // `except` is the entity about to be replaced: it is still registered and still shows the
    // mesh, so without this exclusion the answer would be true for a mesh only it uses.
    for (const auto& named : sceneManager->getMovableObjects("Entity"))
        if (named.second != except && static_cast<const Ogre::Entity*>(named.second)->getMesh() == mesh)
            return true;
    return false;
}

void copyEntitySettings(const Ogre::Entity* from, Ogre::Entity* to)
{
    // Bounds follow the posed bones instead of the mesh's fixed box, so an animated limb outside
    // that box is not culled.
    to->setUpdateBoundingBoxFromSkeleton(true);
    to->setCastShadows(from->getCastShadows());
    to->setVisible(from->getVisible());
    // Sub-entities are paired by index and surplus ones on either side are left alone. `from` is
    // read here, so it has to be destroyed after this call, not before.
    for (size_t i = 0; i < to->getNumSubEntities() && i < from->getNumSubEntities(); ++i)
        to->getSubEntity(i)->setMaterialName(from->getSubEntity(i)->getMaterialName(),
                                             Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
}
}

// Gives `skeleton` a value when it comes in null: the registered skeleton of this model's name,
// else a new one filled from the kept bytes or, failing that, from the bone nodes. A skeleton
// passed in is only bound again. Run it before buildSkinnedMesh, which looks up bones by name.
void FBXScene::buildSkeleton(Ogre::SceneNode* root, Ogre::SkeletonPtr& skeleton)
{
    rootNode = root;
    bool bindingPose = false;
    if (skeleton)
        bindingPose = true;
    else
    {
        Ogre::SkeletonManager& skeletons = Ogre::SkeletonManager::getSingleton();
        const std::string name = mName + "_skeleton";
        if (Ogre::ResourcePtr existing = skeletons.getResourceByName(name, "Assets"))
        {
            skeleton = std::static_pointer_cast<Ogre::Skeleton>(existing);
            // A registered skeleton without animations keeps the binding pose it has.
            bindingPose = skeleton->getNumAnimations() != 0;
        }
        else
        {
            skeleton = skeletons.create(name, "Assets", true);
            // Only a loaded skeleton deletes its bones when it is unloaded or freed; a manual one without a loader
            // has nothing to read, so this just marks it loaded.
            skeleton->load();
            // A partial model neither reads nor replaces the kept bytes, so they describe the full
            // set of bones. A failed read leaves the skeleton empty and loaded, ready for the
            // build below.
            if (wholeModel && loadCachedSkeleton(skeleton))
                bindingPose = true;
            else
            {
                // The root takes handle 0 and buildBones numbers its bones from ++boneCounter; a
                // handle can be used only once in a skeleton.
                Ogre::Bone* rootBone = skeleton->createBone(ROOT_BONE_NAME, 0);
                buildBones(root, skeleton, rootBone, bindingPose);
                if (wholeModel)
                    keepBuiltSkeleton(skeleton);
            }
        }
    }
    animationList = static_cast<AnimationList*>(asGameObject(root)->getComponent(AnimationList::COMPONENT_TYPE));
    // Takes the bones' present transforms as the pose the skin is bound to, so it has to follow
    // the placing of every bone. When the nodes held no bone, the flag is still false and this is
    // skipped.
    if (bindingPose)
        skeleton->setBindingPose();
}

bool FBXScene::loadCachedSkeleton(const Ogre::SkeletonPtr& skeleton)
{
    if (builtSkeleton.empty())
        return false;
    try
    {
        // The stream reads the string's own memory, read-only and without freeing it, so
        // builtSkeleton must stay unchanged until the import is over.
        Ogre::DataStreamPtr stream =
            std::make_shared<Ogre::MemoryDataStream>(&builtSkeleton[0], builtSkeleton.size(), false, true);
        QuietOgreLog quiet;
        Ogre::SkeletonSerializer().importSkeleton(stream, skeleton.get());
        return true;
    }
    catch (const Ogre::Exception&)
    {
        // Unloading frees the bones read so far; loading again marks the empty skeleton loaded, as a new one is.
        skeleton->unload();
        skeleton->load();
        // Bytes that failed once are dropped, so they are not tried again; buildSkeleton then
        // builds from the nodes and keeps new ones.
        builtSkeleton.clear();
        return false;
    }
}

void FBXScene::keepBuiltSkeleton(const Ogre::SkeletonPtr& skeleton)
{
    // Room for every bone's name and transform and generously for the chunk headers around them.
    const size_t room = 4096 + 512 * skeleton->getNumBones();
    // For 10 bones this is 4096 + 5120 = 9216 bytes. The memory stream writes into this buffer and
    // cannot grow it.
    std::string bytes(room, '\0');
    Ogre::DataStreamPtr stream = std::make_shared<Ogre::MemoryDataStream>(&bytes[0], room, false, false);
    {
        QuietOgreLog quiet;
        Ogre::SkeletonSerializer().exportSkeleton(skeleton.get(), stream);
    }
    const size_t used = stream->tell();
    // A stream that ended at the very end of the buffer may have been cut off, so a full buffer
    // counts as a failure and the earlier bytes stay.
    if (used == 0 || used >= room)
        return;
    bytes.resize(used);
    builtSkeleton = std::move(bytes);
    builtMeshesChanged = true;
}

void FBXScene::buildBones(Ogre::SceneNode* root, const Ogre::SkeletonPtr& skeleton, Ogre::Bone* rootBone, bool& created)
{
    // Depth-first walk, each node paired with the bone its own bone will hang from. With
    // boneCounter at 0 and a boneless root whose children are A and B, where A has a child C, the
    // handles are A 1, C 2, B 3.
    std::deque<std::pair<Ogre::SceneNode*, Ogre::Bone*>> work{{root, rootBone}};
    while (!work.empty())
    {
        auto [node, parentBone] = work.front();
        work.pop_front();
        GameObject* object = asGameObject(node);
        if (auto* component = static_cast<SkeletonBone*>(object->getComponent(SkeletonBone::COMPONENT_TYPE)))
        {
            Ogre::Bone* bone = skeleton->createBone(component->boneName, static_cast<unsigned short>(++boneCounter));
            // The bone is attached first because the derived setters below convert the bind
            // transform into the parent's space. Parents are placed before their children by the
            // order of the walk.
            parentBone->addChild(bone);
            bone->_setDerivedPosition(component->bindPosition);
            bone->_setDerivedOrientation(component->bindOrientation);
            // After these three calls the bone has bindScale as its local scale and inherits its
            // parent's scale on top of it.
            bone->setInheritScale(false);
            bone->setScale(component->bindScale);
            bone->setInheritScale(true);
            created = true;
            // A node without a SkeletonBone leaves parentBone as it was, so bones below it hang
            // from the nearest bone above.
            parentBone = bone;
        }
        const std::vector<Ogre::SceneNode*> children = modelChildren(node, object);
        // Pushed to the front in reverse, so that the first child is the next one taken.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            work.emplace_front(*child, parentBone);
    }
}

// Marks each node of the model and gives every skinned one a new entity on a mesh bound to the
// skeleton. That mesh is the copy an earlier instance made, a mesh listed in skinnedCopiesRead, or
// a fresh clone that receives the bone weights. `last` may be null; it gets the last entity made
// and is untouched when there is none.
void FBXScene::buildSkinnedMesh(Ogre::SceneNode* root, const Ogre::SkeletonPtr& skeleton, Ogre::Entity** last)
{
    const GameObject* model = asGameObject(root);
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // Most models have no skin: their nodes are only marked.
    const bool anySkinned = skeleton && std::any_of(vertexGroupsByMesh.begin(), vertexGroupsByMesh.end(),
                                                    [](const auto& entry) { return entry.second.skinned; });
    // Keys of vertexGroupsByMesh are the model name, "_" and the node index: "Hero" and 7 give
    // "Hero_7".
    const std::string groupsPrefix = mName + "_";
    std::deque<Ogre::SceneNode*> work{root};
    while (!work.empty())
    {
        Ogre::SceneNode* node = work.front();
        work.pop_front();
        asGameObject(node)->skinnedMeshBuilt = true;
        // Queued before the tests below, so the children of a node without a skinned mesh are
        // still visited.
        const std::vector<Ogre::SceneNode*> children = modelChildren(node, model);
        work.insert(work.begin(), children.begin(), children.end());

        if (!anySkinned || node->numAttachedObjects() == 0 || node->getAttachedObject(0)->getMovableType() != "Entity")
            continue;
        Ogre::Entity* old = static_cast<Ogre::Entity*>(node->getAttachedObject(0));
        const int meshIndex = ModelMeshInfo::nodeIndex(old);
        auto found = vertexGroupsByMesh.find(groupsPrefix + std::to_string(meshIndex));
        if (found == vertexGroupsByMesh.end() || !found->second.skinned)
            continue;
        MeshVertexGroups& groups = found->second;
        // After the first instance is built, meshesByNode holds its skinned clone, which already
        // has a skeleton and so takes the first branch. The count test keeps the lookup from
        // inserting an empty entry.
        Ogre::MeshPtr source = meshesByNode.count(meshIndex) ? meshesByNode[meshIndex] : old->getMesh();

        Ogre::Entity* entity = nullptr;
        if (source && source->hasSkeleton())
        {
            // A later instance shares the skinned copy the first one made.
            std::string name = node->getName();
            while (sceneManager->hasSceneNode(name))
                name = node->getName() + "_" + engine.generateUniqueName(sceneManager, "");
            entity = EngineEntity::create(*sceneManager, name, source);
            ModelMeshInfo::set(entity, meshIndex);
            copyEntitySettings(old, entity);
            sceneManager->destroyEntity(old);
            entity->setQueryFlags(2);
        }
        else if (auto read = skinnedCopiesRead.find(source.get());
                 read != skinnedCopiesRead.end() && groups.byMaterial.empty() && source == old->getMesh())
        {
            // Copied out before the erase, which destroys the entry. This mesh is bound in place,
            // not cloned; another node showing it then finds a skeleton on it and takes the first
            // branch.
            const std::string name = read->second;
            skinnedCopiesRead.erase(read);
            source->setSkeletonName(skeleton->getName());
            source->_setBoneBoundingRadius(200.0f);
            source->_updateCompiledBoneAssignments();
            entity = EngineEntity::create(*sceneManager, name, source);
            ModelMeshInfo::set(entity, meshIndex);
            copyEntitySettings(old, entity);
            sceneManager->destroyEntity(old);
        }
        else
        {
            source = old->getMesh();
            // Without records no assignment is added and the mesh is not kept; the clone carries
            // whatever assignments the source already has.
            const bool fromRecords = !groups.byMaterial.empty();
            size_t s = 0;
            for (const auto& group : groups.byMaterial)
            {
                // Groups and sub-entities are matched by position, the third group going to
                // sub-entity 2, so there must be at least as many sub-entities as groups.
                Ogre::SubMesh* subMesh = old->getSubEntity(s)->getSubMesh();
                for (const ImportVertex& vertex : group.second)
                    for (const ImportWeight& weight : vertex.weights)
                        if (skeleton->hasBone(weight.boneName))
                        {
                            // Weights that name a bone the skeleton lacks are skipped, since
                            // getBone throws for an unknown name.
                            Ogre::VertexBoneAssignment assignment;
                            assignment.vertexIndex = static_cast<unsigned>(weight.vertexNumber);
                            assignment.boneIndex = skeleton->getBone(weight.boneName)->getHandle();
                            assignment.weight = static_cast<float>(weight.weight);
                            subMesh->addBoneAssignment(assignment);
                        }
                ++s;
            }
            // Kept before the skeleton link, which a later instantiation makes again when it binds the mesh.
            if (fromRecords && groups.nodeListIndex >= 0 && fbxScene->nodes[groups.nodeListIndex].geometry >= 0 &&
                !fbxScene->geometries[fbxScene->nodes[groups.nodeListIndex].geometry].clusters.empty())
                keepBuiltMesh(groups.nodeListIndex, source);
            // Set on the source before cloning, because clone copies the skeleton link and the
            // bone assignments.
            source->setSkeletonName(skeleton->getName());
            std::string name = node->getName() + boost::uuids::to_string(boost::uuids::random_generator()());
            while (sceneManager->hasSceneNode(name))
                name = node->getName() + "_" + engine.generateUniqueName(sceneManager, "");
            std::string meshName = name + "_SkinnedMesh";
            // Creating a mesh under a name already taken in the group throws, so a free one is
            // found first.
            while (meshes.resourceExists(meshName, "Assets"))
                meshName = name + "_SkinnedMesh" + engine.generateUniqueName(sceneManager, "");
            Ogre::MeshPtr clone = source->clone(meshName, "Assets");
            // Node indices are stored by mesh name, so the clone needs an entry of its own.
            ModelMeshInfo::set(clone.get(), ModelMeshInfo::nodeIndex(source.get()));
            clone->_notifyOrigin(source->getOrigin());
            auto guid = resourceGuids.find(source.get());
            if (guid != resourceGuids.end())
                resourceGuids[clone.get()] = guid->second;
            // Bounds taken from the bones extend this far around each bone, in mesh units.
            clone->_setBoneBoundingRadius(200.0f);
            clone->_updateCompiledBoneAssignments();

            entity = EngineEntity::create(*sceneManager, name, clone);
            ModelMeshInfo::set(entity, meshIndex);
            copyEntitySettings(old, entity);
            meshesByNode[meshIndex] = clone;
            noteMeshNames();
            // The weights are now in the mesh. The entry itself stays with `skinned` set, so later
            // instances still get past the test above.
            groups.byMaterial.clear();
            const bool shownElsewhere = meshShownElsewhere(sceneManager, source, old);
            sceneManager->destroyEntity(old);
            if (!shownElsewhere)
            {
                // The name and pointer entries go while `source` still holds the mesh; the
                // manager's reference is given up last.
                ModelMeshInfo::forget(source.get());
                resourceGuids.erase(source.get());
                meshes.unload(source->getHandle());
                meshes.remove(source->getHandle());
            }
        }
        node->attachObject(entity);
        if (last)
            *last = entity;
    }
}
