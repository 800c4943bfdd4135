#include "Engine/Scene/ParticleSystemRecords.h"

#include "Engine/Assets/ResourceMap.h"

#include <OgreMaterialManager.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>

#include <map>

namespace
{
const size_t particleQuota = 10000; // not stored: every loaded system gets it
const double degreesPerRadian = 57.295779513082320876798154814105;

const std::vector<std::string> noParameters;

const std::map<std::string, std::vector<std::string>>& emitterParameters()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"Box", {"width", "height", "depth"}},
        {"Cylinder", {"width", "height", "depth"}},
        {"Ellipsoid", {"width", "height", "depth"}},
        {"HollowEllipsoid", {"inner_width", "inner_height", "inner_depth"}},
        {"Ring", {"inner_width", "inner_height"}},
    };
    return table;
}

const std::map<std::string, std::vector<std::string>>& affectorParameters()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"LinearForce", {"force_vector", "force_application"}},
        {"ColourFader", {"red", "green", "blue", "alpha"}},
        {"ColourFader2",
         {"red1", "green1", "blue1", "alpha1", "red2", "green2", "blue2", "alpha2", "state_change"}},
        {"Scaler", {"rate"}},
        {"Rotator",
         {"rotation_speed_range_start", "rotation_speed_range_end", "rotation_range_start", "rotation_range_end"}},
        {"ColourInterpolator",
         {"time0", "colour0", "time1", "colour1", "time2", "colour2", "time3", "colour3", "time4", "colour4", "time5",
          "colour5"}},
        {"DirectionRandomiser", {"randomness", "scope", "keep_velocity"}},
    };
    return table;
}

const std::vector<std::string>& lookUp(const std::map<std::string, std::vector<std::string>>& table,
                                       const std::string& type)
{
    auto found = table.find(type);
    return found == table.end() ? noParameters : found->second;
}

// Degrees and radians convert in double precision so that a saved angle survives repeated loads and saves.
float toRadians(float degrees)
{
    return float(double(degrees) / degreesPerRadian);
}

float toDegrees(float radians)
{
    return float(double(radians) * degreesPerRadian);
}

void setParameters(Ogre::StringInterface& target, const std::vector<SParticleSystemParameter>& parameters)
{
    // The parameter interface ignores names it does not have, as a file of another plug-in version may hold.
    for (const SParticleSystemParameter& parameter : parameters)
        target.setParameter(parameter.name, parameter.value);
}

std::vector<SParticleSystemParameter> getParameters(const Ogre::StringInterface& source,
                                                    const std::vector<std::string>& names)
{
    std::vector<SParticleSystemParameter> parameters;
    for (const std::string& name : names)
        parameters.push_back({name, source.getParameter(name)});
    return parameters;
}

void addEmitter(Ogre::ParticleSystem* system, const SParticleEmitter& record)
{
    Ogre::ParticleEmitter* emitter = system->addEmitter(record.type);
    emitter->setAngle(Ogre::Radian(toRadians(record.angle)));
    emitter->setColour(Ogre::ColourValue(record.color.r, record.color.g, record.color.b, record.color.a));
    emitter->setDirection(Ogre::Vector3(record.direction.x, record.direction.y, record.direction.z));
    emitter->setEmissionRate(record.emissionRate);
    emitter->setEnabled(record.enabled);
    emitter->setMinDuration(record.minDuration);
    emitter->setMinParticleVelocity(record.minVelocity);
    emitter->setMinRepeatDelay(record.minRepeatDelay);
    emitter->setMinTimeToLive(record.minTimeToLive);
    emitter->setMaxDuration(record.maxDuration);
    emitter->setMaxParticleVelocity(record.maxVelocity);
    emitter->setMaxRepeatDelay(record.maxRepeatDelay);
    emitter->setMaxTimeToLive(record.maxTimeToLive);
    setParameters(*emitter, record.parameters);
}

SParticleEmitter captureEmitter(const Ogre::ParticleEmitter& emitter)
{
    SParticleEmitter record;
    record.enabled = emitter.getEnabled();
    record.angle = toDegrees(emitter.getAngle().valueRadians());
    const Ogre::ColourValue& colour = emitter.getColour();
    record.color = {colour.r, colour.g, colour.b, colour.a};
    const Ogre::Vector3& direction = emitter.getDirection();
    record.direction = {direction.x, direction.y, direction.z};
    record.emissionRate = emitter.getEmissionRate();
    record.minDuration = emitter.getMinDuration();
    record.maxDuration = emitter.getMaxDuration();
    record.minVelocity = emitter.getMinParticleVelocity();
    record.maxVelocity = emitter.getMaxParticleVelocity();
    record.minRepeatDelay = emitter.getMinRepeatDelay();
    record.maxRepeatDelay = emitter.getMaxRepeatDelay();
    record.minTimeToLive = emitter.getMinTimeToLive();
    record.maxTimeToLive = emitter.getMaxTimeToLive();
    record.type = emitter.getType();
    record.parameters = getParameters(emitter, savedEmitterParameters(record.type));
    return record;
}

std::string materialGuid(const Ogre::ParticleSystem& system)
{
    if (system.getMaterialName().empty())
        return std::string();
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(
        system.getMaterialName(), Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (!material)
        return std::string();
    auto found = resourceGuids.find(material.get());
    return found == resourceGuids.end() ? std::string() : found->second;
}
}

const std::vector<std::string>& savedEmitterParameters(const std::string& type)
{
    return lookUp(emitterParameters(), type);
}

const std::vector<std::string>& savedAffectorParameters(const std::string& type)
{
    return lookUp(affectorParameters(), type);
}

Ogre::ParticleSystem* createParticleSystem(const SParticleSystem& record, Ogre::SceneManager* sceneManager,
                                           const std::string& name)
{
    Ogre::ParticleSystem* system = sceneManager->createParticleSystem(name, particleQuota, "Assets");
    try
    {
        std::string material = ResourceMap::getPathByGuid(record.materialGuid);
        if (material.empty())
            material = record.material;
        system->setCastShadows(record.castShadows);
        system->setEmitting(record.emitting);
        system->setKeepParticlesInLocalSpace(record.localSpace);
        if (!material.empty())
            system->setMaterialName(material, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
        system->setDefaultDimensions(record.size.x, record.size.y);
        system->setSpeedFactor(record.speedFactor);
        if (Ogre::ParticleSystemRenderer* renderer = system->getRenderer())
            renderer->setParameter("billboard_type", record.billboardType);

        for (const SParticleEmitter& emitter : record.emitters)
        {
            if (!emitter.type.empty())
                addEmitter(system, emitter);
        }
        for (const SParticleAffector& affector : record.affectors)
        {
            if (!affector.type.empty())
                setParameters(*system->addAffector(affector.type), affector.parameters);
        }
    }
    catch (...)
    {
        // The load ends here; a half-built system left in the scene manager would block the name.
        sceneManager->destroyParticleSystem(system);
        throw;
    }
    return system;
}

SParticleSystem captureParticleSystem(Ogre::ParticleSystem* system)
{
    SParticleSystem record;
    record.objectType = SceneObjectType::ParticleSystem;
    record.emitting = system->getEmitting();
    record.material = system->getMaterialName();
    record.materialGuid = materialGuid(*system);
    record.localSpace = system->getKeepParticlesInLocalSpace();
    record.castShadows = system->getCastShadows();
    record.speedFactor = system->getSpeedFactor();
    record.size = {system->getDefaultWidth(), system->getDefaultHeight()};
    if (Ogre::ParticleSystemRenderer* renderer = system->getRenderer())
        record.billboardType = renderer->getParameter("billboard_type");

    for (unsigned short index = 0; index < system->getNumEmitters(); ++index)
        record.emitters.push_back(captureEmitter(*system->getEmitter(index)));
    for (unsigned short index = 0; index < system->getNumAffectors(); ++index)
    {
        const Ogre::ParticleAffector& affector = *system->getAffector(index);
        SParticleAffector affectorRecord;
        affectorRecord.type = affector.getType();
        affectorRecord.parameters = getParameters(affector, savedAffectorParameters(affectorRecord.type));
        record.affectors.push_back(affectorRecord);
    }
    return record;
}
