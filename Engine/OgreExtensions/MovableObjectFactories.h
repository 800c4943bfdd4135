#pragma once

#include <OgreMovableObject.h>

#include <map>

class UICanvas;

// OGRE factories of the engine's own object kinds. OGRE's creation parameters are ignored by all of them.
class EngineObjectFactory : public Ogre::MovableObjectFactory
{
public:
    explicit EngineObjectFactory(const Ogre::String& typeName) : typeName(typeName) {}
    const Ogre::String& getType() const override { return typeName; }
    void destroyInstance(Ogre::MovableObject* object) override { delete object; }
    bool requestTypeFlags() const override { return false; }

private:
    Ogre::String typeName;
};

class EmptyObjectFactory : public EngineObjectFactory
{
public:
    static const Ogre::String FACTORY_TYPE_NAME;
    EmptyObjectFactory() : EngineObjectFactory(FACTORY_TYPE_NAME) {}

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*) override;
};

class UIButtonFactory : public EngineObjectFactory
{
public:
    static const Ogre::String FACTORY_TYPE_NAME;
    UIButtonFactory() : EngineObjectFactory(FACTORY_TYPE_NAME) {}

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*) override;
};

class UITextFactory : public EngineObjectFactory
{
public:
    static const Ogre::String FACTORY_TYPE_NAME;
    UITextFactory() : EngineObjectFactory(FACTORY_TYPE_NAME) {}

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*) override;
};

class UIImageFactory : public EngineObjectFactory
{
public:
    static const Ogre::String FACTORY_TYPE_NAME;
    UIImageFactory() : EngineObjectFactory(FACTORY_TYPE_NAME) {}

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*) override;
};

// A scene has at most one canvas: creating another returns the one it has, renamed to the name asked for.
class UICanvasFactory : public Ogre::MovableObjectFactory
{
public:
    static const Ogre::String FACTORY_TYPE_NAME;

    const Ogre::String& getType() const override { return FACTORY_TYPE_NAME; }
    void destroyInstance(Ogre::MovableObject* object) override;
    bool requestTypeFlags() const override { return false; }

protected:
    Ogre::MovableObject* createInstanceImpl(const Ogre::String& name, const Ogre::NameValuePairList*) override;
};

// The canvas of each scene manager. The factory keys it by `canvasSceneManager` rather than by the scene
// manager OGRE hands it, so the scene loader can build a preview scene's canvas by switching the key.
extern std::map<Ogre::SceneManager*, UICanvas*> canvasRegistry;
extern Ogre::SceneManager* canvasSceneManager;
