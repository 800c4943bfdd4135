/*
 * Turns a particle system record into a live OGRE particle system and reads a live one back into a
 * record. On the way in, numeric fields and named parameters pass through one RecordCheck, which
 * reports a refused value and leaves OGRE's default standing, so a single bad number does not cost
 * the whole system. On the way back, common settings come from getters, while type-specific ones
 * are read by name from two fixed tables. Angles are degrees in the record and radians in OGRE. A
 * capture therefore stores the values in force, not the ones that were refused on loading.
 */
#include "Engine/Scene/ParticleSystemRecords.h"

#include "Engine/Assets/ResourceMap.h"
#include "Engine/OgreExtensions/ParticleParameterCheck.h"
#include "Engine/Services/Engine.h"

#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgreParticleAffector.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemRenderer.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreStringConverter.h>

#include <map>

namespace
{
const size_t particleQuota = 10000; // not stored: every loaded system gets it
const double degreesPerRadian = 57.295779513082320876798154814105;

// Shared empty answer of lookUp. It has to outlive the call because lookUp returns a reference to
// it.
const std::vector<std::string> noParameters;

// Names that a capture asks an emitter for, by emitter type. A type-specific parameter has to be
// listed here to reach the record; settings such as angle, colour and rate are absent because
// captureEmitter reads them through getters.
const std::map<std::string, std::vector<std::string>>& emitterParameters()
{
    // Built on the first call and kept until the program ends, so references into it stay valid.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"Box", {"width", "height", "depth"}},
        {"Cylinder", {"width", "height", "depth"}},
        {"Ellipsoid", {"width", "height", "depth"}},
        {"HollowEllipsoid", {"inner_width", "inner_height", "inner_depth"}},
        {"Ring", {"inner_width", "inner_height"}},
    };
    return table;
}

// The same kind of table for affectors. Captured parameters follow the order of these lists, and
// createParticleSystem sets them again in that order.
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

// Gives a reference into the table or to noParameters, so the table passed in must outlive the
// result. An unlisted type is not an error; it simply has no extra parameters to store.
const std::vector<std::string>& lookUp(const std::map<std::string, std::vector<std::string>>& table,
                                       const std::string& type)
{
    auto found = table.find(type);
    return found == table.end() ? noParameters : found->second;
}

// Degrees and radians convert in double precision so that a saved angle survives repeated loads and saves.
float toRadians(float degrees)
{
    // 90 degrees becomes 1.5707964 as a float. toDegrees multiplies that back to about 90.0000025,
    // which rounds to exactly 90 because floats near 90 lie about 0.0000076 apart.
    return float(double(degrees) / degreesPerRadian);
}

float toDegrees(float radians)
{
    return float(double(radians) * degreesPerRadian);
}

// The values of a record that OGRE's particle system and its plug-in would assert on are refused one by one: each
// keeps the plug-in's default, and the console names the object, the part and the value.
class RecordCheck
{
public:
    explicit RecordCheck(const SParticleSystem& record) : record(record) {}

    // False, with a console line, when `value` is not a finite number (or, with `notNegative`, is below 0).
    bool accepts(const std::string& part, const char* field, float value, bool notNegative = false) const
    {
        // This test comes first because a NaN compares false with everything and would slip
        // through the check for negative values below.
        if (!ParticleParameterCheck::isFinite(value))
            return refuse(part, field, Ogre::StringConverter::toString(value), "it is not a finite number");
        // Zero passes; only values below it are refused.
        if (notNegative && value < 0.0f)
            return refuse(part, field, Ogre::StringConverter::toString(value), "it cannot be negative");
        return true;
    }

    // One bad component refuses the whole vector, since a direction mixed from stored and default
    // axes would point somewhere nobody chose. The console line shows all three components.
    bool accepts(const std::string& part, const char* field, const Ogre::Vector3& value) const
    {
        for (float axis : {value.x, value.y, value.z})
            if (!ParticleParameterCheck::isFinite(axis))
                return refuse(part, field, Ogre::StringConverter::toString(value), "it is not finite");
        return true;
    }

    bool accepts(const std::string& part, const char* field, const Ogre::ColourValue& value) const
    {
        for (float channel : {value.r, value.g, value.b, value.a})
            if (!ParticleParameterCheck::isFinite(channel))
                return refuse(part, field, Ogre::StringConverter::toString(value), "it is not finite");
        return true;
    }

    // Sets the parameters that the check lets through; the parameter interface ignores names it does not have, as
    // a file of another plug-in version may hold.
    void setParameters(Ogre::StringInterface& target, ParticleParameterCheck::Owner owner, const std::string& part,
                       const std::vector<SParticleSystemParameter>& parameters) const
    {
        // Parameters are set in record order, so if a name occurs twice the later value is the one
        // that stays.
        for (const SParticleSystemParameter& parameter : parameters)
        {
            // An empty reason means the value is accepted. A refused parameter is skipped by
            // itself and the loop goes on with the next.
            const std::string reason = ParticleParameterCheck::refusal(owner, parameter.name, parameter.value);
            if (!reason.empty())
            {
                // The quoted name is a temporary string; it lives until the end of this full
                // statement, so its c_str() is valid throughout the call.
                refuse(part, ("\"" + parameter.name + "\"").c_str(), parameter.value, reason);
                continue;
            }
            target.setParameter(parameter.name, parameter.value);
        }
    }

    // The colour-image affector reads its image only at its first particle and throws out of that frame when it
    // has none or cannot read it, so such an affector is left out (false, with a console line).
    bool acceptsAffector(const SParticleAffector& affector, const std::string& part, const std::string& group) const
    {
        if (affector.type != "ColourImage")
            return true;
        // The last "image" parameter counts, matching setParameters, where a later value replaces
        // an earlier one.
        std::string image;
        for (const SParticleSystemParameter& parameter : affector.parameters)
            if (parameter.name == "image")
                image = parameter.value;
        if (!image.empty() && Ogre::ResourceGroupManager::getSingleton().resourceExists(group, image))
        {
            // Decodes the image into a temporary only to learn whether that works. An OGRE
            // exception is swallowed here so that control falls through to the console line below,
            // and the affector is skipped instead of ending the load.
            try
            {
                Ogre::Image().load(image, group);
                return true;
            }
            catch (const Ogre::Exception&)
            {
            }
        }
        engine.report(Engine::ReportWarning, "The particle system \"" + record.name + "\": " + part +
                                                 " is left out: its image \"" + image + "\" is missing or unreadable");
        return false;
    }

    // Always false, after the console line that names the object, the part and the value.
    bool refuse(const std::string& part, const char* field, const std::string& value, const std::string& reason) const
    {
        engine.report(Engine::ReportWarning, "The particle system \"" + record.name + "\": " + part + " " + field +
                                                 " " + value + " is refused (" + reason + "); it keeps its default");
        // The fixed result lets accepts report and answer in one statement. setParameters and the
        // billboard type handler ignore it.
        return false;
    }

private:
    // Read only for its name in console lines. It is a reference, so the check must not outlive
    // the record.
    const SParticleSystem& record;
};

// Reads each name as text, in the order given. OGRE answers an empty string for a name the object
// does not have, so the result has as many entries as `names`.
std::vector<SParticleSystemParameter> getParameters(const Ogre::StringInterface& source,
                                                    const std::vector<std::string>& names)
{
    std::vector<SParticleSystemParameter> parameters;
    for (const std::string& name : names)
        parameters.push_back({name, source.getParameter(name)});
    return parameters;
}

// Adds the emitter first and then sets its fields one at a time, each behind its own check, so a
// refused field leaves the others untouched. An unknown type makes the first call throw, which
// createParticleSystem handles by destroying the system.
void addEmitter(Ogre::ParticleSystem* system, const SParticleEmitter& record, const RecordCheck& check,
                const std::string& part)
{
    Ogre::ParticleEmitter* emitter = system->addEmitter(record.type);
    if (check.accepts(part, "angle", record.angle))
        emitter->setAngle(Ogre::Radian(toRadians(record.angle)));
    const Ogre::ColourValue colour(record.color.r, record.color.g, record.color.b, record.color.a);
    if (check.accepts(part, "colour", colour))
        emitter->setColour(colour);
    const Ogre::Vector3 direction(record.direction.x, record.direction.y, record.direction.z);
    if (check.accepts(part, "direction", direction))
        emitter->setDirection(direction);
    if (check.accepts(part, "emission rate", record.emissionRate))
        emitter->setEmissionRate(record.emissionRate);
    emitter->setEnabled(record.enabled);
    if (check.accepts(part, "minimum duration", record.minDuration))
        emitter->setMinDuration(record.minDuration);
    if (check.accepts(part, "minimum velocity", record.minVelocity))
        emitter->setMinParticleVelocity(record.minVelocity);
    if (check.accepts(part, "minimum repeat delay", record.minRepeatDelay))
        emitter->setMinRepeatDelay(record.minRepeatDelay);
    // Of the fields set here, only the two times to live must also be at least 0; the other
    // numbers need only be finite.
    if (check.accepts(part, "minimum time to live", record.minTimeToLive, true))
        emitter->setMinTimeToLive(record.minTimeToLive);
    if (check.accepts(part, "maximum duration", record.maxDuration))
        emitter->setMaxDuration(record.maxDuration);
    if (check.accepts(part, "maximum velocity", record.maxVelocity))
        emitter->setMaxParticleVelocity(record.maxVelocity);
    if (check.accepts(part, "maximum repeat delay", record.maxRepeatDelay))
        emitter->setMaxRepeatDelay(record.maxRepeatDelay);
    if (check.accepts(part, "maximum time to live", record.maxTimeToLive, true))
        emitter->setMaxTimeToLive(record.maxTimeToLive);
    // Comes after the setters, so a stored parameter that shares its name with a common setting
    // would override the field.
    check.setParameters(*emitter, ParticleParameterCheck::Owner::Emitter, part, record.parameters);
}

// The counterpart of addEmitter: a field added to one needs its partner in the other, or it is
// lost between a save and a load.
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
    // Needs record.type to be filled already, because the type selects the names to read.
    record.parameters = getParameters(emitter, savedEmitterParameters(record.type));
    return record;
}

// Goes from the material's name to the loaded material and from that object to its GUID. The
// result is empty when the system names no material, when no such material exists, or when
// resourceGuids has no entry for it; the record then still holds the name.
std::string materialGuid(const Ogre::ParticleSystem& system)
{
    if (system.getMaterialName().empty())
        return std::string();
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(
        system.getMaterialName(), Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    if (!material)
        return std::string();
    // The map is keyed by the address of the resource object, not by its name.
    auto found = resourceGuids.find(material.get());
    return found == resourceGuids.end() ? std::string() : found->second;
}
}

// captureEmitter uses this above its definition, through the declaration in the header.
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
    // Stands outside the try block: if creation itself throws, for example because the name is
    // taken, there is no system to destroy.
    Ogre::ParticleSystem* system = sceneManager->createParticleSystem(name, particleQuota, "Assets");
    try
    {
        // The GUID wins over the stored name, so a material whose path has changed is still found.
        // The name is used only when the GUID yields no path; with neither, OGRE's default
        // material stays.
        std::string material = ResourceMap::getPathByGuid(record.materialGuid);
        if (material.empty())
            material = record.material;
        system->setCastShadows(record.castShadows);
        system->setEmitting(record.emitting);
        system->setKeepParticlesInLocalSpace(record.localSpace);
        if (!material.empty())
            system->setMaterialName(material, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
        const RecordCheck check(record);
        // "its" takes the place of a part name, so a width of -1 reads: its particle width -1 is
        // refused (it cannot be negative). A width of 0 is accepted.
        if (check.accepts("its", "particle width", record.size.x, true))
            system->setDefaultWidth(record.size.x);
        if (check.accepts("its", "particle height", record.size.y, true))
            system->setDefaultHeight(record.size.y);
        if (check.accepts("its", "speed factor", record.speedFactor))
            system->setSpeedFactor(record.speedFactor);
        if (Ogre::ParticleSystemRenderer* renderer = system->getRenderer())
        {
            // OGRE throws for a word it does not know, which would end the whole scene's load.
            try
            {
                // Set by name through the string interface, which spares this code from knowing
                // the concrete renderer class.
                renderer->setParameter("billboard_type", record.billboardType);
            }
            catch (const Ogre::InvalidParametersException&)
            {
                check.refuse("its", "billboard type", "\"" + record.billboardType + "\"", "OGRE knows no such type");
            }
        }

        // Parts are named by their place among the record's emitters or affectors, counted from 1.
        for (size_t index = 0; index < record.emitters.size(); ++index)
        {
            // Skipped records still count: if the first of two emitters has an empty type, the
            // second is reported as emitter 2.
            const SParticleEmitter& emitter = record.emitters[index];
            if (!emitter.type.empty())
                addEmitter(system, emitter, check, "emitter " + std::to_string(index + 1) + " (" + emitter.type + ")");
        }
        for (size_t index = 0; index < record.affectors.size(); ++index)
        {
            const SParticleAffector& affector = record.affectors[index];
            const std::string part = "affector " + std::to_string(index + 1) + " (" + affector.type + ")";
            // The image check must come before addAffector, so that a refused affector never
            // becomes part of the system.
            if (!affector.type.empty() && check.acceptsAffector(affector, part, system->getResourceGroupName()))
                check.setParameters(*system->addAffector(affector.type), ParticleParameterCheck::Owner::Affector,
                                    part, affector.parameters);
        }
    }
    catch (...)
    {
        // The load ends here; a half-built system left in the scene manager would block the name.
        sceneManager->destroyParticleSystem(system);
        // Rethrows the same exception, so the caller still sees its original type and text.
        throw;
    }
    return system;
}

SParticleSystem captureParticleSystem(Ogre::ParticleSystem* system)
{
    SParticleSystem record;
    record.objectType = SceneObjectType::ParticleSystem;
    record.emitting = system->getEmitting();
    // Both the name and the GUID are stored, because createParticleSystem falls back on the name
    // when the GUID leads to no path.
    record.material = system->getMaterialName();
    record.materialGuid = materialGuid(*system);
    record.localSpace = system->getKeepParticlesInLocalSpace();
    record.castShadows = system->getCastShadows();
    record.speedFactor = system->getSpeedFactor();
    record.size = {system->getDefaultWidth(), system->getDefaultHeight()};
    // Without a renderer the record keeps its default billboard type.
    if (Ogre::ParticleSystemRenderer* renderer = system->getRenderer())
        record.billboardType = renderer->getParameter("billboard_type");

    for (unsigned short index = 0; index < system->getNumEmitters(); ++index)
        record.emitters.push_back(captureEmitter(*system->getEmitter(index)));
    for (unsigned short index = 0; index < system->getNumAffectors(); ++index)
    {
        const Ogre::ParticleAffector& affector = *system->getAffector(index);
        SParticleAffector affectorRecord;
        affectorRecord.type = affector.getType();
        // As with emitters, the type has to be known before the parameters can be chosen.
        affectorRecord.parameters = getParameters(affector, savedAffectorParameters(affectorRecord.type));
        record.affectors.push_back(affectorRecord);
    }
    return record;
}
