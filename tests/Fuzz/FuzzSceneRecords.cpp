// ".scene" and ".prefab" files: both hold one SScene.
#include "FuzzTarget.h"
#include "RecordFuzzing.h"

#include "Engine/Scene/SScene.h"

namespace
{
template <class Record> Record named(const std::string& name, const std::string& parent = std::string())
{
    Record record;
    record.name = name;
    record.parentName = parent;
    return record;
}
}

std::vector<std::string> fuzzSeeds()
{
    SScene scene;
    SEntity entity = named<SEntity>("Crate");
    entity.subEntities.emplace_back();
    entity.scripts.emplace_back();
    entity.rigidBodies.emplace_back();
    entity.boxColliders.emplace_back();
    entity.animationLists.emplace_back();
    entity.hingeJoints.emplace_back();
    entity.navMeshObstacles.emplace_back();
    scene.entities.push_back(entity);
    scene.lights.push_back(named<SLight>("Sun"));
    scene.empties.push_back(named<SEmpty>("Group"));
    scene.cameras.push_back(named<SCamera>("Camera", "Group"));
    scene.uiCanvases.push_back(named<SUICanvas>("Canvas"));
    scene.uiButtons.push_back(named<SUIButton>("Button", "Canvas"));
    scene.uiTexts.push_back(named<SUIText>("Text", "Canvas"));
    scene.uiImages.push_back(named<SUIImage>("Image", "Canvas"));
    SParticleSystem particles = named<SParticleSystem>("Smoke");
    particles.emitters.emplace_back();
    particles.affectors.emplace_back();
    scene.particleSystems.push_back(particles);
    scene.skyboxMaterial = "Sky";
    scene.terrains.emplace_back();
    scene.detailMeshes.emplace_back();
    scene.detailMeshTypes.emplace_back();
    scene.grassLayers.emplace_back();
    scene.terrainTextures.emplace_back();

    SScene prefab;
    prefab.entities.push_back(named<SEntity>("Door"));
    prefab.empties.push_back(named<SEmpty>("Hinge", "Door"));
    return {RecordArchive::capture(scene), RecordArchive::capture(prefab), RecordArchive::capture(SScene())};
}

bool fuzzRead(const std::string& bytes)
{
    return readRecordBytes<SScene>(bytes);
}
