/*
 * Runs scripts held in memory through OGRE's compiler inside a running engine, and makes damaged
 * variants of script text. startEngineForScripts must come before the first compileScript, since
 * it sets up the engine, the resource group and the path that compileScript finds in this file's
 * static variables. compileScript counts what the group holds before and after a compile to get
 * its result, then empties the group. mutateScript needs no engine: it splits the text into lines,
 * applies one of nine random edits built from the word lists, and joins the lines again.
 * scriptFaultSeeds returns fixed texts and shares no state with the rest.
 */
#include "ScriptFuzzing.h"

#include "Support/Engine/EngineTestHost.h"

#include "Engine/OgreExtensions/CubemapManager.h"
#include "Engine/OgreExtensions/MaterialScriptTranslators.h"

#include <OgreDataStream.h>
#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreResourceGroupManager.h>
#include <OgreScriptCompiler.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace
{
// A group of its own, so that clearing it after each input leaves the engine's own materials alone.
const char* const GROUP = "FuzzScripts";

// Owned here: created in startEngineForScripts and deleted by the exit handler registered there. A
// plain pointer leaves the moment of destruction to that handler instead of to the order of static
// destructors.
EngineTestHost* host = nullptr;
// Empty until startEngineForScripts sets it, so compileScript has no file to write to before then.
std::string lastInputPath;

// Walks everything the manager holds, the engine's own resources included, and counts the entries
// whose group name equals GROUP. The cost therefore grows with all loaded resources, not with the
// size of the script.
std::size_t resourcesInGroup(Ogre::ResourceManager& manager)
{
    std::size_t count = 0;
    for (const auto& entry : manager.getResourceIterator())
        count += entry.second->getGroup() == GROUP ? 1 : 0;
    return count;
}

// Particle templates are kept by the particle system manager and are no resources, so
// resourcesInGroup cannot see them and they need a count of their own.
std::size_t templatesInGroup()
{
    std::size_t count = 0;
    for (const auto& entry : Ogre::ParticleSystemManager::getSingleton().getTemplateIterator())
        count += entry.second->getResourceGroupName() == GROUP ? 1 : 0;
    return count;
}
}

// Call it once, before compileScript. It does not return when the engine fails to start: the
// process ends with status 2.
void startEngineForScripts()
{
    // The process id in the name keeps targets that run at the same time out of each other's
    // folders.
    const std::string project =
        boost::filesystem::temp_directory_path().string() + "/orvik-fuzz-" + std::to_string(::getpid()) + "/";
    host = new EngineTestHost(project);
    lastInputPath = project + "last-input";
    std::fprintf(stderr, "each input is written to %s before it is read\n", lastInputPath.c_str());
    if (!host->startWithResources())
    {
        std::fprintf(stderr, "the engine does not start: %s\n", host->error.c_str());
        std::exit(2);
    }
    // The engine goes before the static objects that its start made, which its shutdown still reaches.
    std::atexit(
        []
        {
            // Exit handlers and static destructors run in the reverse order of their registration.
            // Registering this one after startWithResources is what makes it run before the
            // destructors of statics created during the start; registered earlier, it would run
            // after them.
            delete host;
            host = nullptr;
        });
    // One creation is enough for the whole run: clearResourceGroup in compileScript empties the
    // group but keeps the group itself.
    Ogre::ResourceGroupManager::getSingleton().createResourceGroup(GROUP);
    // Every damaged input is reported in the log; only the findings matter here.
    Ogre::LogManager::getSingleton().getDefaultLog()->setLogDetail(Ogre::LL_LOW);
}

// The result comes from comparing counts, not from the compiler's own report, so a script with
// errors still gives true if some part of it produced a material, cubemap or template.
bool compileScript(const std::string& fileName, const std::string& bytes)
{
    // Mono, which the engine starts, takes a segmentation fault over and ends the program in its own way, past
    // the driver's hooks; the input that caused it is then still in this file.
    {
        // The inner scope closes the stream, which flushes the bytes to the file before the
        // compile begins. Truncating matters too: without it a short input would keep the tail of
        // a longer one before it.
        std::ofstream last(lastInputPath, std::ios::binary | std::ios::trunc);
        last.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    CubemapManager& cubemaps = CubemapManager::getSingleton();
    // The group is normally empty here, so this is 0; taking the difference keeps the result right
    // even if something stayed behind. A script that makes one material and one particle template
    // moves the sum from 0 to 2.
    const std::size_t before = resourcesInGroup(materials) + resourcesInGroup(cubemaps) + templatesInGroup();
    // As the resource groups read a project's scripts: checked first, left out when OGRE throws. Nothing may
    // escape it, so an exception here is a finding.
    Ogre::DataStreamPtr stream(
        new Ogre::MemoryDataStream(fileName, const_cast<char*>(bytes.data()), bytes.size(), false, true));
    // The stream reads the caller's buffer in place: it does not free it on closing and is marked
    // read-only, which is why the const_cast above is acceptable. The bytes must stay alive and
    // unchanged during this call.
    compileCheckedScript(stream, GROUP);
    // Has to be counted before the two removals below, which would bring the sum back down and
    // make the result false.
    const bool made = resourcesInGroup(materials) + resourcesInGroup(cubemaps) + templatesInGroup() > before;
    Ogre::ResourceGroupManager::getSingleton().clearResourceGroup(GROUP);
    // Clearing the resource group does not reach the particle templates. One left behind would
    // still hold its name when a later input declares the same one.
    Ogre::ParticleSystemManager::getSingleton().removeTemplatesByResourceGroup(GROUP);
    return made;
}

namespace
{
// Each entry is all the text that stands before a block's name, so mutateScript can append " N1"
// to any of them, giving "emitter Ring N1" or "import * from N1".
const char* const blockWords[] = {"material",     "technique",       "pass",
                                  "texture_unit", "cubemap",         "vertex_program_ref",
                                  "fragment_program_ref", "preprocessor_defines", "program_shared_parameters",
                                  "vertex_program", "fragment_program", "default_params",
                                  "shadow_caster_vertex_program_ref", "abstract material", "import * from",
                                  // particle scripts: the type follows an emitter's or affector's word
                                  "particle_system", "emitter Ring", "emitter HollowEllipsoid", "emitter Point",
                                  "emitter Box", "affector LinearForce", "affector ColourImage", "affector Scaler",
                                  "affector ColourInterpolator"};
// The groups below are for reading only: pick draws from the whole list, so a particle word can
// land in a texture unit just as well as in a particle system.
const char* const propertyWords[] = {
    // texture units
    "texture", "anim_texture", "cubic_texture", "tex_coord_set", "tex_address_mode", "tex_border_colour", "filtering",
    "max_anisotropy", "mipmap_bias", "colour_op", "colour_op_ex", "colour_op_multipass_fallback", "alpha_op_ex",
    "env_map", "scroll", "scroll_anim", "rotate", "rotate_anim", "scale", "wave_xform", "transform", "binding_type",
    "content_type", "texture_alias", "sampler_ref", "unordered_access_mip", "cubemap_ref",
    // passes
    "ambient", "diffuse", "specular", "emissive", "scene_blend", "separate_scene_blend", "scene_blend_op",
    "separate_scene_blend_op", "depth_check", "depth_write", "depth_bias", "depth_func", "iteration_depth_bias",
    "alpha_rejection", "alpha_to_coverage", "light_scissor", "light_clip_planes", "transparent_sorting",
    "illumination_stage", "cull_hardware", "cull_software", "lighting", "shading", "polygon_mode",
    "polygon_mode_overrideable", "fog_override", "colour_write", "max_lights", "start_light", "iteration",
    "point_size", "point_sprites", "point_size_attenuation", "point_size_min", "point_size_max", "line_width",
    "light_mask",
    // techniques, materials, programs, the engine's blocks
    "lod_values", "lod_distances", "lod_strategy", "receive_shadows", "transparency_casts_shadows",
    "set_texture_alias", "scheme", "lod_index", "shadow_caster_material", "gpu_vendor_rule", "source", "syntax",
    "param_named", "param_named_auto", "param_indexed", "define", "cDiffuseColor",
    // cubemaps
    "texture_front", "texture_back", "texture_left", "texture_right", "texture_up", "texture_down", "uv_type",
    // particle systems, their renderer, emitters and affectors
    "quota", "particle_width", "particle_height", "cull_each", "sorted", "local_space", "iteration_interval",
    "nonvisible_update_timeout", "billboard_type", "common_direction", "common_up_vector", "texture_sheet_size",
    "inner_width", "inner_height", "inner_depth", "width", "height", "depth", "angle", "colour", "direction",
    "position", "emission_rate", "velocity", "velocity_min", "velocity_max", "time_to_live", "time_to_live_min",
    "time_to_live_max", "duration", "repeat_delay", "emit_emitter", "force_vector", "rate", "time0", "colour0",
    "image", "randomness", "rotation_speed_range_start"};
// Several numbers sit at the edges of number types: 2147483647 and -2147483648 are the limits of a
// 32-bit int, 4294967296 is one more than an unsigned 32-bit value holds, and 1e39 is beyond a
// float while 1e30 still fits. "$v" is the variable that mutateScript's case 7 sets.
const char* const valueWords[] = {"1", "0", "-1", "0.5", "2147483647", "4294967296", "-2147483648", "1e30", "nan",
                                  "inf", "\"\"", "\"a b\"", "on", "off", "a.png", "Sky.cubemap", "scroll_x", "sine",
                                  "src_manual", "blend_manual", "src_current", "add", "modulate", "once_per_light",
                                  "per_n_lights", "point", "linear", "custom", "float", "vec4", "mat3", "int",
                                  "auto", "samplerCube", "separateUV", "combinedUVW", "$v", "glsl", "2d", "none",
                                  "2", "1e39", "-0.5", "abc", "oriented_common", "missing.png"};

// Gives a number from 0 to limit - 1. A limit of 0 would divide by zero, so it gives 0 instead,
// which is no valid index into an empty container: callers that index must check for emptiness
// first.
std::size_t below(std::mt19937_64& random, std::size_t limit)
{
    return limit == 0 ? 0 : random() % limit;
}

// Taking the array by reference lets the compiler deduce N, so words can be added to a list
// without updating a count.
template <std::size_t N> const char* pick(std::mt19937_64& random, const char* const (&words)[N])
{
    return words[below(random, N)];
}

// Gives one line more than there are newlines: "a\nb\n" becomes "a", "b" and "", and an empty text
// becomes one empty line. Keeping that last piece lets joinLines restore the text byte for byte.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Puts newlines between the lines and none after the last, the exact reverse of splitLines. No
// lines at all give an empty text.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index)
        text += (index ? "\n" : "") + lines[index];
    return text;
}

// Every value brings its own leading space, so the result can be appended directly to a property
// word or an existing line. A count of 0 gives an empty string.
std::string values(std::mt19937_64& random, std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += std::string(" ") + pick(random, valueWords);
    return text;
}

// Splits at spaces and tabs only and knows nothing of quotes: the value "a b" in quotes counts as
// two words here, so an edit can tear it apart and leave a lone quote.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos)
    {
        // For the last word end is npos. substr then stops at the end of the line, and the next
        // search from npos finds nothing, which ends the loop.
        const std::size_t end = line.find_first_of(" \t", at);
        found.push_back(line.substr(at, end - at));
        at = end;
    }
    return found;
}

// A property line of the script: words, no brace.
bool isPropertyLine(const std::string& line)
{
    // Requiring one word guarantees that found[0] exists in the cases of mutateScript that rebuild
    // a line. A block's header such as "material A" also passes when its brace is on another line.
    return line.find_first_of("{}") == std::string::npos && words(line).size() >= 1;
}
}

// Makes one edit per call, in place. Cases that need a property line do nothing when there is
// none, so the text can come back unchanged.
void mutateScript(std::string& bytes, std::mt19937_64& random)
{
    std::vector<std::string> lines = splitLines(bytes);
    // Ranges from 0 to lines.size() inclusive, so an insertion can also go after the last line.
    const std::size_t at = below(random, lines.size() + 1);
    // These are indices into lines as it stands now. They go stale once a line is inserted or
    // removed, so the cases that use them only rewrite a line where it is.
    std::vector<std::size_t> properties;
    for (std::size_t index = 0; index < lines.size(); ++index)
        if (isPropertyLine(lines[index]))
            properties.push_back(index);
    switch (below(random, 9))
    {
    case 0: // a block opened or closed alone
        lines.insert(lines.begin() + at, below(random, 2) ? "{" : "}");
        break;
    case 1: // a whole block, perhaps inside another of the same kind
    {
        // With just three names, N0 to N2, repeated calls soon declare a name twice or refer to
        // one that exists. A typical block is "material N1", "{", a property line and "}".
        const std::string word = pick(random, blockWords);
        std::vector<std::string> block = {word + " N" + std::to_string(below(random, 3)), "{",
                                          std::string("\t") + pick(random, propertyWords) + values(random, below(random, 4))};
        // One time in three an empty block of the same kind goes in at index 2, right behind the
        // opening brace and ahead of the property line.
        if (below(random, 3) == 0)
            block.insert(block.begin() + 2, {word + " Inner", "{", "}"});
        block.push_back("}");
        lines.insert(lines.begin() + at, block.begin(), block.end());
        break;
    }
    case 2: // a property line with few, many or odd values
        lines.insert(lines.begin() + at,
                     std::string("\t") + pick(random, propertyWords) + values(random, below(random, 9)));
        break;
    case 3: // a line's values cut short
        if (!properties.empty())
        {
            std::string& line = lines[properties[below(random, properties.size())]];
            const std::vector<std::string> found = words(line);
            std::string cut = "\t" + found[0];
            // Says how many values stay, from none to all. For "scroll 1 2" there are three words,
            // so keep is 0, 1 or 2, and 1 gives "scroll 1".
            const std::size_t keep = below(random, found.size());
            for (std::size_t index = 1; index <= keep && index < found.size(); ++index)
                cut += " " + found[index];
            line = cut;
        }
        break;
    case 4: // a line's values extended
        if (!properties.empty())
            lines[properties[below(random, properties.size())]] += values(random, 1 + below(random, 4));
        break;
    case 5: // a range of lines doubled: a block twice, a name declared twice
    {
        if (lines.empty())
            break;
        const std::size_t from = below(random, lines.size());
        // Limited by the lines left and by 16, so the range stays inside the vector and a single
        // step adds at most 16 lines. With 20 lines and from at 18, the length is 1 or 2.
        const std::size_t length = 1 + below(random, std::min<std::size_t>(lines.size() - from, 16));
        // Copied out first, because inserting a vector's own elements into itself through its
        // iterators is undefined. The copy may land anywhere, even in the middle of the original
        // range.
        const std::vector<std::string> range(lines.begin() + from, lines.begin() + from + length);
        lines.insert(lines.begin() + below(random, lines.size() + 1), range.begin(), range.end());
        break;
    }
    case 6: // a line removed
        if (!lines.empty())
            lines.erase(lines.begin() + below(random, lines.size()));
        break;
    case 7: // a variable read or set somewhere
        lines.insert(lines.begin() + at, below(random, 2) ? "\tset $v \"1 2\"" : std::string("\t$v") + values(random, 1));
        break;
    default: // one value replaced by an odd one
        if (!properties.empty())
        {
            std::string& line = lines[properties[below(random, properties.size())]];
            std::vector<std::string> found = words(line);
            if (found.size() > 1)
            {
                // The index starts at 1, so the property word stays and only a value changes: with
                // three words it is 1 or 2. A line with no value is left alone by the check above.
                found[1 + below(random, found.size() - 1)] = pick(random, valueWords);
                line = "\t" + found[0];
                for (std::size_t index = 1; index < found.size(); ++index)
                    line += " " + found[index];
            }
        }
        break;
    }
    bytes = joinLines(lines);
}

std::vector<std::string> scriptFaultSeeds()
{
    // Leaves four blocks open, from material down to texture_unit, and unitEnd closes the same
    // four. Whatever is put between them is read as the content of the texture unit.
    const std::string unit = "material Units\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\ttexture_unit\n\t\t\t{\n";
    const std::string unitEnd = "\n\t\t\t}\n\t\t}\n\t}\n}\n";
    // Variables set nowhere in scripts that import others (with bytes of zero in them, as they were found).
    static const char importingUnset1[] = "im\0\1\0\0 * from N1\n{\nimport * from Inner\n{\n}\n\trotate\n}\nn{}s{e $r}";
    static const char importingUnset2[] =
        "\tsce\0e_blend a.png linear sine\nimport * from N2\n{\nimport * from Inner\n{\n}\n\tstart_light\n}\nn{}s{e $r}";
    // A "}" with a word right after it, which OGRE reads as one word: the blocks then hang below properties.
    static const char braceWord[] = "mate\x80\0\0\0 Units\n{\n\tset $v \"1 2\"\nvertex_program_ref N2\n{\n\tlod_dis"
                                    "\0\0\0\x80" "es $v src_current modulate\n}\n}\xff";
    // Texts with zero bytes are built from arrays with an explicit length, since a plain
    // conversion would stop at the first zero; the - 1 drops the literal's terminator. Where a
    // literal is split right after a hex escape, as in "m\x02" "dulate", joining the pieces would
    // make the following letter part of the escape.
    return {
        "n{s{e $r}",
        "s{set $v 2\n2{s $v }\n}x",
        "material Units\n{\nvertex_program_ref N2\n{\n\tlod_distances $v src_current m\x02" "dulate\n}\n"
        "\t$v samplerCube\n\tset $v \"1set $v \"1 2 2\"\n}\n",
        std::string(braceWord, sizeof(braceWord) - 1),
        "material A\n{\n}\n}\n",
        "material A\n{\n}\n$r\n",
        "material P\n{\n\ttechnique\n\t{\n\t\tpass $v 2d inf\n\t\t{\n\t\t}\n\t}\n}\n",
        "n{}s{e $r}",
        "material Units\n{\nvertex_program_ref N2\n{\n\tlod_distances $v src_current modulate\n}\n}\n",
        unit + "\t\t\t\twave_xform scroll_x" + unitEnd,
        unit + "\t\t\t\tscroll 1" + unitEnd,
        unit + "\t\t\t\tscale 1" + unitEnd,
        unit + "\t\t\t\tscroll_anim 1" + unitEnd,
        unit + "\t\t\t\ttexture \"\"" + unitEnd,
        unit + "\t\t\t\tanim_texture a.png 2147483647 1" + unitEnd,
        "material P\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tpoint_size_attenuation on 1\n\t\t}\n\t}\n}\n",
        "material P\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t\tseparate_scene_blend one\n\t\t}\n\t}\n}\n",
        "material Same\n{\n}\nmaterial Same\n{\n}\n",
        "vertex_program vp glsl\n{\n\tsource vp.glsl\n}\nvertex_program vp glsl\n{\n\tsource vp.glsl\n}\n",
        "material Set\n{\n\tset foo bar\n}\n",
        "cubemap Outer\n{\n\ttexture_front front.png\n\tcubemap Inner\n\t{\n\t}\n\ttexture_back back.png\n}\n",
        std::string(importingUnset1, sizeof(importingUnset1) - 1),
        std::string(importingUnset2, sizeof(importingUnset2) - 1),
        // OGRE's particle plug-in asserted on these values and threw std::bad_cast for the affector in an emitter.
        "particle_system R\n{\n\temitter Ring\n\t{\n\t\tinner_width 0\n\t}\n}\n",
        "particle_system W\n{\n\tparticle_width -1\n}\n",
        "particle_system N\n{\n\temitter Point\n\t{\n\t\taffector LinearForce\n\t\t{\n\t\t}\n\t}\n}\n",
    };
}
