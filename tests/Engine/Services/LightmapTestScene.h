/*
 * Writes a tiny material project into a temporary folder, lets OGRE parse it, and offers helpers
 * that put lightmapped geometry into the running engine's scene. Set-up has a fixed order: the
 * engine starts, the script additions go in, the shader and script files are written, and then the
 * Assets group is initialised, which creates the materials. Tests chain the helpers: a mesh with
 * one sub-mesh per material name, a node whose entity shows it, and a flat texture to use as its
 * lightmap. The mesh, object and texture helpers need the engine that set-up starts.
 */
#pragma once

#include "Engine/Services/Engine.h"
#include "Engine/OgreExtensions/GameObject.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"
#include "Support/Engine/EngineTestHost.h"
#include "Support/TempFolder.h"

#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreResourceGroupManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// An engine started on a project whose assets hold lit materials over one GLSL pair: the fragment program
// declares the lightmap uniforms and a shadow sampler and draws the lightmap when it has one, red otherwise.
class LightmapTestScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.start()) << host.error;
        installMaterialScriptAdditions();
        write("lightmap.program", "vertex_program vp glsl\n{\n\tsource vp.glsl\n\tdefault_params\n\t{\n"
                                  "\t\tparam_named_auto worldViewProj worldviewproj_matrix\n\t}\n}\n"
                                  "fragment_program fp glsl\n{\n\tsource fp.glsl\n}\n");
        write("vp.glsl", "#version 120\nuniform mat4 worldViewProj;\nvarying vec2 lightUv;\n"
                         "void main() { gl_Position = worldViewProj * gl_Vertex; lightUv = gl_MultiTexCoord1.xy; }\n");
        // The shadow sample is multiplied by 0.0, so the sampler is used in the expression without
        // changing the red. The lightmap shows only when useLightMap is exactly 1.
        write("fp.glsl",
              "#version 120\nuniform int useLightMap;\nuniform sampler2D lightMap;\n"
              "uniform sampler2D shadowMap0;\nvarying vec2 lightUv;\n"
              "void main() {\n vec4 colour = vec4(1.0, 0.0, 0.0, 1.0) + 0.0 * texture2D(shadowMap0, lightUv);\n"
              " if (useLightMap == 1) colour = texture2D(lightMap, lightUv);\n gl_FragColor = colour;\n}\n");
        const std::string pass = "\t\tpass\n\t\t{\n\t\t\tvertex_program_ref vp\n\t\t\t{\n\t\t\t}\n"
                                 "\t\t\tfragment_program_ref fp\n\t\t\t{\n\t\t\t}\n"
                                 "\t\t\ttexture_unit\n\t\t\t{\n\t\t\t}\n\t\t\ttexture_unit\n\t\t\t{\n\t\t\t}\n\t\t}\n";
        const std::string technique = "\ttechnique\n\t{\n" + pass + "\t}\n";
        const std::string second = "\ttechnique Second\n\t{\n\t\tpass\n\t\t{\n\t\t}\n\t}\n";
        // Wood alone gets a second technique, whose pass has no programs or texture units; the
        // other two materials have a single technique.
        write("lightmap.material", "material Wood\n{\n" + technique + second + "}\n" + "material Stone\n{\n" +
                                       technique + "}\n" + "material GrassVS_anim_Leaves\n{\n" + technique + "}\n");
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        // Initialising the group is what parses the scripts, so the files must be on disk by now.
        // OGRE reads .program scripts before .material ones, so vp and fp are declared when the
        // passes refer to them.
        groups.addResourceLocation(project.path() + "Assets", "FileSystem", "Assets");
        groups.initialiseResourceGroup("Assets");
        for (const char* name : {"Wood", "Stone", "GrassVS_anim_Leaves"})
            ASSERT_TRUE(material(name)) << name;
    }

    void TearDown() override { uninstallMaterialScriptAdditions(); }

    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk when
        // the function returns. Binary mode keeps the line ends as written.
        std::ofstream(project.path() + "Assets/" + name, std::ios::binary) << text;
    }

    static Ogre::MaterialPtr material(const std::string& name)
    {
        return Ogre::MaterialManager::getSingleton().getByName(
            name, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    }

    // One quad of `size` units in the XZ plane per material, side by side along X; lightmap coordinates (set 1)
    // run from 0 to 1 over each quad.
    static Ogre::MeshPtr quadMesh(const std::string& name, const std::vector<std::string>& materials, float size = 10)
    {
        Ogre::ManualObject* manual = engine.sceneManager->createManualObject();
        for (size_t i = 0; i < materials.size(); ++i)
        {
            manual->begin(materials[i], Ogre::RenderOperation::OT_TRIANGLE_LIST, "Assets");
            // With size 10 the second quad (i = 1) runs from x = 10 to x = 20, touching the first.
            const float x = i * size;
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& corner : corners)
            {
                manual->position(x + corner[0] * size, 0, corner[1] * size);
                manual->normal(0, 1, 0);
                manual->textureCoord(corner[0], corner[1]);
                manual->textureCoord(corner[0], corner[1]);
            }
            // This order winds the quad anticlockwise seen from above, so its front faces +Y like
            // the normals; 0, 1, 2, 3 would face it downwards.
            manual->quad(0, 3, 2, 1);
            manual->end();
        }
        // The mesh keeps its own geometry, so the manual object can go. An empty material list
        // makes the conversion throw, as there is no section to convert.
        Ogre::MeshPtr mesh = manual->convertToMesh(name, "General");
        engine.sceneManager->destroyManualObject(manual);
        return mesh;
    }

    static GameObject* addObject(const std::string& nodeName, const Ogre::MeshPtr& mesh,
                                 const Ogre::Vector3& position = Ogre::Vector3::ZERO)
    {
        Ogre::SceneNode* node = engine.sceneManager->getRootSceneNode()->createChildSceneNode(nodeName, position);
        node->attachObject(engine.sceneManager->createEntity(nodeName + "_entity", mesh));
        return asGameObject(node);
    }

    static Ogre::Entity* entityOf(Ogre::SceneNode* node)
    {
        return static_cast<Ogre::Entity*>(node->getAttachedObject(0));
    }

    static Ogre::TexturePtr solidTexture(const std::string& name, const Ogre::ColourValue& colour, uint32_t size = 16)
    {
        Ogre::Image image(Ogre::PF_BYTE_RGBA, size, size);
        image.setTo(colour);
        return Ogre::TextureManager::getSingleton().loadImage(name, "Assets", image);
    }

    // Declared before the host because the host's initialiser reads its path; destruction runs in
    // reverse, so the host goes first.
    TempFolder project{"lightmaps"};
    EngineTestHost host{project.path()};
};
