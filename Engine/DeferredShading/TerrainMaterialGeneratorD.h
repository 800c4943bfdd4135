/*
 * Splits the making of a terrain material over three nested layers. The generator is what OGRE's
 * terrain system knows, the profile answers the terrain's requests for materials, parameters and
 * options and keeps the feature switches, and the shader helper writes the text of the GPU
 * programs. The profile hands itself, the terrain and usually a technique type to the helper with
 * each call, so the helper declares no state of its own. Programs are put together from header,
 * layer and footer pieces that write into one stream.
 */
#pragma once

#include <OgreGpuProgram.h>
#include <OgreMaterial.h>
#include <Terrain/OgreTerrainMaterialGenerator.h>

#include <sstream>
#include <string>

namespace Ogre
{
class Terrain;

// Samplers a terrain fragment program may use.
extern uint8 maxTextureSamplers;

// The deferred renderer's terrain materials: one technique of scheme "Deferred" whose GLSL programs, generated from
// the terrain's layers, write the G-buffer (blended albedo and specular, the layers' normal maps turned into view
// space, the view distance and position) instead of a lit colour.
class TerrainMaterialGeneratorD : public TerrainMaterialGenerator
{
public:
    TerrainMaterialGeneratorD();
    ~TerrainMaterialGeneratorD() override;

    class SM2Profile : public TerrainMaterialGenerator::Profile
    {
    public:
        // Passed to each helper step that writes, names or creates a program or sets its
        // parameters. Only the helper's public updateParams differs: it takes a compositeMap flag
        // instead.
        enum TechniqueType
        {
            HIGH_LOD = 0,
            LOW_LOD = 1,
            RENDER_COMPOSITE_MAP = 2,
        };

        SM2Profile(TerrainMaterialGenerator* parent, const String& name, const String& description);
        ~SM2Profile() override;

        // Answering true lets OGRE's terrain choose its packed vertex layout, with a 16-bit grid
        // position and a separate height, in place of a plain float3 position. The vertex
        // program's inputs must therefore match the layout the terrain really uses.
        bool isVertexCompressionSupported() const override { return true; }
        MaterialPtr generate(const Terrain* terrain) override;
        MaterialPtr generateForCompositeMap(const Terrain* terrain) override;
        // Overrides a switch of the base profile, so code that holds only a Profile can set it.
        // The other two switches are declared here and need an SM2Profile.
        void setLightmapEnabled(bool enabled) override;
        uint8 getMaxLayers(const Terrain* terrain) const override;
        // Works on a material that has already been generated, so parameter values can follow the
        // terrain without a new material being returned.
        void updateParams(const MaterialPtr& material, const Terrain* terrain) override;
        void updateParamsForCompositeMap(const MaterialPtr& material, const Terrain* terrain) override;
        // OGRE calls this so that the profile can tell the terrain which derived maps, such as
        // normal map, lightmap and composite map, it has to provide. The switches bear on these
        // requests as well as on the material, which is why changing one has to renew both.
        void requestOptions(Terrain* terrain) override;

        // Off by default, and the engine leaves them so: one high-detail technique per terrain.
        // A change makes every terrain ask for its options and material again.
        void setGlobalColourMapEnabled(bool enabled);
        void setCompositeMapEnabled(bool enabled);
        bool isGlobalColourMapEnabled() const { return globalColourMapEnabled; }
        bool isCompositeMapEnabled() const { return compositeMapEnabled; }
        bool isLightmapEnabled() const { return lightmapEnabled; }

        // Generates the programs' text; also used to look at it.
        class ShaderHelper
        {
        public:
            // The profile keeps its helper by base pointer, so the destructor must be virtual for
            // a derived helper to be destroyed whole.
            virtual ~ShaderHelper() = default;
            virtual HighLevelGpuProgramPtr generateVertexProgram(const SM2Profile* profile, const Terrain* terrain,
                                                                 TechniqueType tt);
            virtual HighLevelGpuProgramPtr generateFragmentProgram(const SM2Profile* profile, const Terrain* terrain,
                                                                   TechniqueType tt);
            virtual void updateParams(const SM2Profile* profile, const MaterialPtr& material, const Terrain* terrain,
                                      bool compositeMap);
            // Takes profile, terrain and technique type together because a program is a named OGRE
            // resource: two programs in one resource group cannot share a name.
            virtual String getVertexProgramName(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt);
            virtual String getFragmentProgramName(const SM2Profile* profile, const Terrain* terrain,
                                                  TechniqueType tt);
            // Writes text into the stream and returns no program, so the source can be had without
            // creating a GPU resource.
            virtual void generateVertexProgramSource(const SM2Profile* profile, const Terrain* terrain,
                                                     TechniqueType tt, StringStream& out);
            virtual void generateFragmentProgramSource(const SM2Profile* profile, const Terrain* terrain,
                                                       TechniqueType tt, StringStream& out);

        protected:
            virtual HighLevelGpuProgramPtr createVertexProgram(const SM2Profile* profile, const Terrain* terrain,
                                                               TechniqueType tt);
            virtual HighLevelGpuProgramPtr createFragmentProgram(const SM2Profile* profile, const Terrain* terrain,
                                                                 TechniqueType tt);
            // Each piece appends to the stream it is given, so the order of the calls is the order
            // of the program's text. All pieces are virtual, and a derived helper can replace one
            // and keep the rest.
            virtual void generateVpHeader(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                          StringStream& out);
            virtual void generateFpHeader(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                          StringStream& out);
            // The one piece that takes a layer index: it writes the text for a single layer, so it
            // has to be called once for each layer wanted.
            virtual void generateFpLayer(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                         uint layer, StringStream& out);
            virtual void generateVpFooter(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                          StringStream& out);
            virtual void generateFpFooter(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                          StringStream& out);
            // The default steps take the program itself, whose default parameters OGRE copies into
            // a pass that starts to use it. The update steps take a parameter set instead, so they
            // can change a pass that already exists.
            virtual void defaultVpParams(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                         const HighLevelGpuProgramPtr& program);
            virtual void defaultFpParams(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                         const HighLevelGpuProgramPtr& program);
            virtual void updateVpParams(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                        const GpuProgramParametersSharedPtr& params);
            virtual void updateFpParams(const SM2Profile* profile, const Terrain* terrain, TechniqueType tt,
                                        const GpuProgramParametersSharedPtr& params);
        };

        // Counts of one terrain's programs.
        struct Counts
        {
            uint numLayers = 0;
            // OGRE's terrain packs the blend weights of four layers into one RGBA texture and the
            // base layer needs none, so five layers go with one blend texture and six with two.
            uint numBlendTextures = 0;
            uint numUVSets = 0;
            uint numUVMultipliers = 0;
        };
        // Public and const because the helper sees the profile only through a const pointer. Text
        // and parameters must rest on the same counts, or a parameter would be set that the
        // program does not declare.
        Counts counts(const Terrain* terrain) const;
        ShaderHelper* getShaderHelper() const { return shaderGenerator; }

    private:
        void addTechnique(const MaterialPtr& material, const Terrain* terrain, TechniqueType tt);

        ShaderHelper* shaderGenerator = nullptr;
        bool globalColourMapEnabled = false;
        bool lightmapEnabled = false;
        bool compositeMapEnabled = false;
    };
};
}
