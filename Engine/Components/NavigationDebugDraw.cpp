// The editor's overlay of the navigation mesh: every polygon's detail triangles in one translucent colour.
#include "Engine/Components/NavigationManager.h"
#include "Engine/Services/Engine.h"

#include <DetourNavMesh.h>

#include <OgreException.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>

namespace
{
// Draws the navigation mesh as one translucent manual object in the editor, and removes it again.
// A build first clears the previous overlay, then creates the material, and only then the scene
// node and the triangles copied from the Detour tiles. Material, object and node are found again
// by their fixed names, so no pointers to them are kept here. The triangles are a snapshot: a
// changed mesh shows only after another build.
const char* const EDITOR_GROUP = "Editor";
const Ogre::ColourValue OVERLAY_COLOUR(0.0f, 0.815f, 1.0f, 0.35f);
constexpr unsigned int EDITOR_HELPER_QUERY_FLAGS = 8;

// False both when the program manager does not exist yet and when the name is unknown in the
// editor's group, as the lookup then gives an empty pointer.
bool hasProgram(const char* name)
{
    Ogre::HighLevelGpuProgramManager* programs = Ogre::HighLevelGpuProgramManager::getSingletonPtr();
    return programs && programs->getByName(name, EDITOR_GROUP);
}

Ogre::MaterialPtr createMaterial()
{
    // Ogre throws if this name is already taken in the group, so the old material must be removed
    // first.
    Ogre::MaterialPtr material =
        Ogre::MaterialManager::getSingleton().create(NavigationManager::DEBUG_MATERIAL_NAME, EDITOR_GROUP);
    material->setReceiveShadows(false);
    // A new material starts with a copy of the default technique; dropping it leaves the pass
    // below as the only one.
    material->removeAllTechniques();
    Ogre::Pass* pass = material->createTechnique()->createPass();
    pass->setPointSize(3.0f);
    // Still depth-tested, but without writing depth the translucent surface cannot hide what is
    // drawn after it.
    pass->setDepthWriteEnabled(false);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    pass->setLightingEnabled(false);
    // The editor's transparent programs exist once the selection box has made them; until then the vertex
    // colours carry the same colour through the fixed pipeline.
    if (hasProgram("transparent_vs") && hasProgram("transparent_fs"))
    {
        pass->setVertexProgram("transparent_vs");
        pass->setFragmentProgram("transparent_fs");
        pass->getFragmentProgramParameters()->setNamedConstant("color", OVERLAY_COLOUR);
    }
    else
        pass->setVertexColourTracking(Ogre::TVC_DIFFUSE);
    return material;
}
}

void NavigationManager::buildDebugMesh()
{
    Ogre::SceneManager* scene = engine.sceneManager;
    // The overlay's material belongs to the editor's group: an engine without the editor draws none.
    Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr();
    if (engine.runMode != Engine::EditorMode || !scene || !navMesh || !groups ||
        !groups->resourceGroupExists(EDITOR_GROUP))
        return;
    // Names must be unique within a scene manager, so a second build would throw without this.
    clearDebugMesh();
    try
    {
        // Made before any scene object, so a failure here leaves no empty node behind. The
        // returned pointer is not needed: begin() finds the material by name.
        createMaterial();
    }
    catch (const Ogre::Exception& failure)
    {
        report(std::string("NavigationManager: the navigation mesh overlay cannot be drawn: ") +
               failure.getDescription());
        return;
    }
    Ogre::ManualObject* object = scene->createManualObject(DEBUG_OBJECT_NAME);
    object->setCastShadows(false);
    object->setQueryFlags(EDITOR_HELPER_QUERY_FLAGS);
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode(DEBUG_NODE_NAME);
    node->attachObject(object);

    const dtNavMesh& mesh = *navMesh;
    bool begun = false;
    // The maximum is the mesh's capacity, so unused slots turn up here; they have no header.
    for (int index = 0; index < mesh.getMaxTiles(); ++index)
    {
        const dtMeshTile* tile = mesh.getTile(index);
        if (!tile || !tile->header)
            continue;
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const dtPoly& poly = tile->polys[p];
            // Off-mesh connections are two-point links without a detail mesh, so indexing
            // detailMeshes with them would be invalid.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
                continue;
            const dtPolyDetail& detail = tile->detailMeshes[p];
            for (int t = 0; t < detail.triCount; ++t)
            {
                // Each detail triangle takes four bytes, three corner indices and edge flags:
                // triBase 10 and t 2 start at byte 48.
                const unsigned char* corners = &tile->detailTris[(detail.triBase + t) * 4];
                // Opened at the first triangle, so a mesh without any gets no section, and end()
                // is skipped too.
                if (!begun)
                {
                    object->begin(DEBUG_MATERIAL_NAME, Ogre::RenderOperation::OT_TRIANGLE_LIST, EDITOR_GROUP);
                    begun = true;
                }
                for (int k = 0; k < 3; ++k)
                {
                    // Corners below vertCount are the polygon's own vertices, the rest its extra
                    // detail vertices. With vertCount 5 and vertBase 20, corner 3 reads
                    // poly.verts[3] and corner 6 reads detail vertex 21.
                    const float* v = corners[k] < poly.vertCount
                                         ? &tile->verts[poly.verts[corners[k]] * 3]
                                         : &tile->detailVerts[(detail.vertBase + corners[k] - poly.vertCount) * 3];
                    object->position(v[0], v[1], v[2]);
                    object->colour(OVERLAY_COLOUR);
                }
            }
        }
    }
    if (begun)
        object->end();
}

void NavigationManager::clearDebugMesh()
{
    if (engine.runMode != Engine::EditorMode)
        return;
    // Without the editor's group (an engine started without the editor) there is no material to remove.
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    Ogre::ResourceGroupManager* groups = Ogre::ResourceGroupManager::getSingletonPtr();
    if (materials && groups && groups->resourceGroupExists(EDITOR_GROUP) &&
        materials->resourceExists(DEBUG_MATERIAL_NAME, EDITOR_GROUP))
        materials->remove(DEBUG_MATERIAL_NAME, EDITOR_GROUP);
    Ogre::SceneManager* scene = engine.sceneManager;
    // Asked first because getSceneNode throws on an unknown name, and the first build has no node
    // to clear.
    if (scene && scene->hasSceneNode(DEBUG_NODE_NAME))
        engine.destroySceneNode(scene->getSceneNode(DEBUG_NODE_NAME));
}
