#pragma once

#include <OgreEntity.h>
#include <OgreMovableObject.h>

#include <cstdint>

typedef struct _MonoObject MonoObject;

// OGRE's entity with the managed twins that scripts reach it and its sub-entities through.
class EngineEntity : public Ogre::Entity
{
public:
    EngineEntity(const Ogre::String& name, const Ogre::MeshPtr& mesh);
    ~EngineEntity() override;

    // The twin of a sub-entity, or null when it has none.
    static MonoObject* getSubEntityTwin(const Ogre::SubEntity* subEntity);

    MonoObject* twin = nullptr;
    uint32_t twinHandle = 0;

private:
    void createSubEntityTwins();
    void releaseSubEntityTwins();
};

// Replaces OGRE's "Entity" factory so that every entity the scene creates is an `EngineEntity`.
class EngineEntityFactory : public Ogre::MovableObjectFactory
{
public:
    const Ogre::String& getType() const override;
    void destroyInstance(Ogre::MovableObject* object) override;

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList* params) override;
};
