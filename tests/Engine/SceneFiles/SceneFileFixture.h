#pragma once

#include "Support/Engine/LogCapture.h"

#include "Engine/Services/Engine.h"
#include "Engine/Scene/SScene.h"
#include "Engine/Scene/SceneSerializer.h"
#include "Platform/MessageBox.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreLog.h>
#include <OgreLogManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The engine on a fresh project, with the message boxes recorded instead of shown.
class SceneFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.startWithResources()) << host.error;
        manager = engine.getSceneManager();
        Platform::MessageBox::setRecorder([this](const std::string& title, const std::string& text)
                                          { boxes.emplace_back(title, text); });
        engine.reportSink = [this](int type, const std::string& text) { reports.emplace_back(type, text); };
    }
    void TearDown() override
    {
        engine.reportSink = {};
        Platform::MessageBox::setRecorder({});
    }

    // True when a line that the console got contains `part`.
    bool reported(const std::string& part) const
    {
        for (const auto& line : reports)
        {
            if (line.second.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string assetPath(const std::string& relative) const { return project.path() + "Assets/" + relative; }

    void load(const std::string& path)
    {
        SceneSerializer serializer;
        serializer.LoadScene(manager, path);
    }
    void save(const std::string& path)
    {
        SceneSerializer serializer;
        serializer.SaveScene(manager, path);
    }
    // The scene's nodes below the root, minus the editor's own.
    size_t sceneNodeCount() const
    {
        std::vector<Ogre::SceneNode*> nodes;
        Engine::collectNodesToDestroy(manager->getRootSceneNode(), nodes);
        return nodes.size();
    }

    TempFolder project{"scene-files"};
    EngineTestHost host{project.path()};
    Ogre::SceneManager* manager = nullptr;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::pair<int, std::string>> reports; // what the console got: type and text
};

// A record's node part with the values a save writes for a top-level node.
template <class T>
T nodeRecord(SceneObjectType type, const std::string& name, int orderIndex,
             const std::string& parent = "Ogre/SceneRoot")
{
    T record;
    record.objectType = type;
    record.name = name;
    record.alias = name;
    record.orderIndex = orderIndex;
    record.parentName = parent;
    record.scale = SVector3{1.0f, 1.0f, 1.0f};
    record.rotation = SQuaternion{0.0f, 0.0f, 0.0f, 1.0f};
    return record;
}
