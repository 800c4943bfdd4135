// The material panel's "Shaders" and "Preprocessor defines" groups of a pass.
#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Shell/EditorIcons.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/Property.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/PromptDialog.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"
#include "Engine/Services/Engine.h"

#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>

namespace
{
// The resource group in which revertProgramVariant looks up and removes program variants.
const char* const ASSETS = "Assets";
const char* const CUSTOM_DEFINE = "New_PPD";
// Menu callbacks count items without the "-" separators, so the first four labels answer as items
// 0 to 3 and "Clear" as item 4, although it stands at position 6 of this list. The labels must
// stay in the order of builtinShaders(), which is indexed with the same number.
const std::vector<std::string> SHADER_MENU = {"Standard (Deferred)", "-", "Standard Diffuse (Forward)",
                                              "Standard Bumped Specular (Forward)", "Standard Skybox (Forward)", "-",
                                              "Clear"};
// Counted without separators like SHADER_MENU: "CUTOUT" is item 6, "RECEIVE_SHADOWS" item 7 and
// "Custom" item 8. A define added before "Custom" moves CUSTOM_ITEM up by one.
const std::vector<std::string> DEFINE_MENU = {"HAS_DIFFUSE",  "HAS_NORMAL", "HAS_METALLIC", "HAS_OCCLUSION",
                                              "HAS_EMISSION", "USE_IBL",    "-",            "CUTOUT",
                                              "RECEIVE_SHADOWS", "-",       "Custom"};
const int CLEAR_ITEM = 4;
const int CUSTOM_ITEM = 8;

// The cast throws std::bad_any_cast when the row holds no MaterialRowData, so userData must be set
// on a row before its callbacks can run. The reference points into the row itself; the handlers
// below copy it before they change the pass.
const MaterialRowData& rowData(const TreeNode* row)
{
    return std::any_cast<const MaterialRowData&>(row->userData);
}

// An empty name takes the program off the chosen stage, which callers use to clear the slot before
// binding another.
void setProgram(Ogre::Pass* pass, bool vertex, const std::string& name, bool resetParameters)
{
    if (vertex)
        pass->setVertexProgram(name, resetParameters);
    else
        pass->setFragmentProgram(name, resetParameters);
}
}

// Gives the menu label for a built-in program, the plain program name for another, and an empty
// string for a stage without a program. A fragment program "Shaders/Skybox.glslf" is shown as
// "Standard Skybox (Forward)".
std::string MaterialEditor2::programLabel(const Ogre::Pass* pass, bool vertex)
{
    const bool has = vertex ? pass->hasVertexProgram() : pass->hasFragmentProgram();
    if (!has)
        return std::string();
    // Only the name is read: OGRE creates a program's GL shader lazily, and one not created yet (or whose
    // compilation failed) is still the pass's program, so it is shown like any other.
    const std::string& name = vertex ? pass->getVertexProgramName() : pass->getFragmentProgramName();
    for (const ShaderPair& pair : builtinShaders())
    {
        // The match is exact and per stage, so a name with a define suffix equals no pair and is
        // shown in full.
        if (name == (vertex ? pair.vertex : pair.fragment))
            return pair.label;
    }
    return name;
}

// The position of a pair is its item number in SHADER_MENU. The list is built on the first call
// and lives until the program ends, so references into it stay valid.
const std::vector<MaterialEditor2::ShaderPair>& MaterialEditor2::builtinShaders()
{
    static const std::vector<ShaderPair> pairs = {
        {"Standard (Deferred)", "Shaders/DeferredPBR.glslv", "Shaders/DeferredPBR.glslf"},
        {"Standard Diffuse (Forward)", "Shaders/Diffuse.glslv", "Shaders/Diffuse.glslf"},
        {"Standard Bumped Specular (Forward)", "Shaders/BumpedSpecular.glslv", "Shaders/BumpedSpecular.glslf"},
        {"Standard Skybox (Forward)", "Shaders/Skybox.glslv", "Shaders/Skybox.glslf"},
    };
    return pairs;
}

// Joins the names of the enabled defines with "_", in the order in which they are stored. With
// HAS_DIFFUSE on, HAS_NORMAL off and CUTOUT on the result is "HAS_DIFFUSE_CUTOUT"; with none
// enabled it is empty, which changeDefine takes to mean that there is no variant.
std::string MaterialEditor2::getDefinesSuffix(const Ogre::Pass* pass)
{
    std::string suffix;
    for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(pass))
    {
        if (define.enabled)
            suffix += (suffix.empty() ? "" : "_") + define.name;
    }
    return suffix;
}

// Moves the passes that use the variant back to its base program and then removes the variant. The
// result holds one entry for each stage that was moved, so the caller can give those passes their
// defines again.
std::vector<Ogre::Pass*> MaterialEditor2::revertProgramVariant(const std::string& base, const std::string& variant)
{
    std::vector<Ogre::Pass*> reverted;
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    // Both tests are needed: the variant may not have been made yet, and an ordinary program that
    // happens to have this name must not be removed.
    if (!programs.getResourceByName(variant, ASSETS) || !MaterialExtensions::isDefinesVariant(variant))
        return reverted;
    // Programs are shared by name, so passes of other materials can use the same variant. The walk
    // covers the materials, techniques and passes known to the manager, not just the edited one.
    auto materials = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (materials.hasMoreElements())
    {
        auto* material = static_cast<Ogre::Material*>(materials.getNext().get());
        for (Ogre::Technique* technique : material->getTechniques())
        {
            for (Ogre::Pass* pass : technique->getPasses())
            {
                for (bool vertex : {true, false})
                {
                    const bool uses = vertex ? pass->hasVertexProgram() && pass->getVertexProgramName() == variant
                                             : pass->hasFragmentProgram() && pass->getFragmentProgramName() == variant;
                    if (!uses)
                        continue;
                    // Emptying the slot first drops the binding to the variant together with its
                    // parameters, so the base is bound from a clean slot.
                    setProgram(pass, vertex, "", false);
                    setProgram(pass, vertex, base, false);
                    reverted.push_back(pass);
                }
            }
        }
    }
    // Comes after the walk, when the passes found there no longer name the variant.
    programs.remove(variant, ASSETS);
    return reverted;
}

void MaterialEditor2::update()
{
    PropertyEditor::update();
    if (promptDialog)
        promptDialog->update();
}

// Shows a one-line prompt and calls answer only when it is confirmed with some text; cancelling or
// leaving it empty just closes it. A new prompt replaces one that is still held.
void MaterialEditor2::openPrompt(const std::string& title, const std::string& text,
                                 std::function<void(std::string)> answer)
{
    promptDialog = std::make_unique<PromptDialog>();
    // Serves only as an identity inside the deferred close: it is compared with the current dialog
    // and not dereferenced there, so it may outlive the dialog it points to.
    PromptDialog* shown = promptDialog.get();
    shown->show(title, text, [this, shown, answer](std::string typed, bool ok) {
        // The prompt goes after its answer, outside its own call, unless another took its place meanwhile.
        const auto close = [this, shown]() {
            if (promptDialog.get() == shown)
                promptDialog.reset();
        };
        if (mainWindow)
            mainWindow->addDeferredAction(close);
        if (ok && !typed.empty())
            answer(std::move(typed));
    });
}

// Adds one read-only row per stage, whose program is changed from the menu or by dropping a shader
// file. Both ways end in the same order: save the asset material, reload, then refresh the panel
// so that the labels follow.
void MaterialEditor2::addShaderRows(Property* passRow, const MaterialRowData& data)
{
    auto* shaders = new Property(this, "Shaders");
    shaders->icon = EditorIcons::load("Icons/Inspector/shaders.png");
    for (bool vertex : {true, false})
    {
        auto* row = new PropString(this, vertex ? "Vertex shader" : "Fragment shader", MaterialEditor2::programLabel(data.pass, vertex));
        row->readOnly = true;
        row->userData = data;
        row->setPopupMenu(SHADER_MENU, [this, vertex](TreeNode* node, int item) {
            const MaterialRowData data = rowData(node);
            // The engine's fallback material keeps its vertex program.
            if (vertex && data.assetMaterial->getName() == "BaseWhite")
                return;
            // A null program pointer is how OGRE is told to leave the stage without a program.
            if (item == CLEAR_ITEM)
                data.pass->setGpuProgram(vertex ? Ogre::GPT_VERTEX_PROGRAM : Ogre::GPT_FRAGMENT_PROGRAM,
                                         Ogre::GpuProgramPtr(), false);
            else if (item >= 0 && item < static_cast<int>(builtinShaders().size()))
            {
                // Each row sets only its own stage: item 1 gives "Shaders/Diffuse.glslv" on the
                // vertex row and "Shaders/Diffuse.glslf" on the fragment row, so a matching pair
                // takes a choice on both rows.
                const ShaderPair& pair = builtinShaders()[item];
                setProgram(data.pass, vertex, vertex ? pair.vertex : pair.fragment, false);
            }
            else
                return;
            saveMaterial(data.assetMaterial);
            reloadMaterial(data.material, data.assetMaterial);
            updateEditor();
        });
        row->setSupportedFormats({vertex ? "glslv" : "glslf"});
        row->setOnDropCallback([this, vertex](TreeNode* target, TreeNode* dropped) {
            const MaterialRowData data = rowData(target);
            const std::string path = dropped->getPath();
            static_cast<PropString*>(target)->setValue(path);
            // OGRE ignores a request for the name that is already set, so the slot is emptied
            // first; dropping the file in use then still binds it anew with fresh parameters.
            setProgram(data.pass, vertex, "", true);
            setProgram(data.pass, vertex, path, true);
            saveMaterial(data.assetMaterial);
            reloadMaterial(data.material, data.assetMaterial);
            updateEditor();
        });
        shaders->addChild(row);
    }
    passRow->addChild(shaders);
}

// Switches a define on or off, or deletes it when remove is true, in which case enabled is
// ignored. The work has a fixed order: revert the passes on the old variant, change the define
// set, apply the defines to those passes, then pass the change on through applyChange.
void MaterialEditor2::changeDefine(const MaterialRowData& data, const std::string& name, bool enabled, bool remove)
{
    // The variant of the old define set goes, so that the passes that used it are built anew from their base.
    std::vector<Ogre::Pass*> stale;
    // Taken before the define set changes, because it has to name the variant that is in use now.
    const std::string suffix = getDefinesSuffix(data.pass);
    if (!MaterialExtensions::getPreprocessorDefines(data.pass).empty() && !suffix.empty())
    {
        for (bool vertex : {true, false})
        {
            if (vertex ? !data.pass->hasVertexProgram() : !data.pass->hasFragmentProgram())
                continue;
            std::string base = vertex ? data.pass->getVertexProgramName() : data.pass->getFragmentProgramName();
            // A pass that already renders with its variant names the variant, not the base.
            const std::string ending = "_" + suffix;
            // Cuts the suffix off to get the base: with HAS_DIFFUSE enabled,
            // "Shaders/Diffuse.glslv_HAS_DIFFUSE" becomes "Shaders/Diffuse.glslv". The size test
            // keeps the subtraction from wrapping and the base from becoming empty, and
            // isDefinesVariant spares a program whose own name merely ends this way.
            if (MaterialExtensions::isDefinesVariant(base) && base.size() > ending.size() &&
                base.compare(base.size() - ending.size(), ending.size(), ending) == 0)
                base.resize(base.size() - ending.size());
            // A pass reverted in both stages lands in stale twice and is then handled twice below.
            for (Ogre::Pass* pass : revertProgramVariant(base, base + ending))
                stale.push_back(pass);
        }
    }
    if (remove)
        MaterialExtensions::removePreprocessorDefine(data.pass, name);
    else
        MaterialExtensions::setPreprocessorDefine(data.pass, name, enabled);
    // Must follow the change above, so that the edited pass is treated with its new define set;
    // other passes that shared the variant still carry their own defines.
    for (Ogre::Pass* pass : stale)
        engine.applyPassDefines(pass);
    applyChange(data);
}

// Builds the group with a "+" menu for adding defines and one checkbox row per define the pass
// has. Toggling or removing goes through changeDefine, since the pass may be using a variant that
// was built with that define.
void MaterialEditor2::addDefineRows(Property* passRow, const MaterialRowData& data)
{
    auto* defines = new Property(this, "Preprocessor defines");
    defines->icon = EditorIcons::load("Icons/Inspector/preprocessor_defines.png");
    defines->userData = data;
    defines->showPopupButton = true;
    defines->setPopupButtonText("+");
    defines->setPopupMenu(DEFINE_MENU, [this](TreeNode* node, int item) {
        const MaterialRowData data = rowData(node);
        if (item >= 0 && item < CUSTOM_ITEM)
        {
            // The separators are dropped so that the item number fits the list: item 6 gives
            // "CUTOUT" here, while DEFINE_MENU[6] is a "-".
            std::vector<std::string> names;
            for (const std::string& entry : DEFINE_MENU)
            {
                if (entry != "-")
                    names.push_back(entry);
            }
            MaterialExtensions::setPreprocessorDefine(data.pass, names[item], true);
            applyChange(data);
            return;
        }
        if (item != CUSTOM_ITEM)
            return;
        // The answer arrives after this handler has returned, so data is captured by value.
        openPrompt("Add preprocessor define", CUSTOM_DEFINE, [this, data](std::string text) {
            // The name becomes a word of the ".material" file and a macro of the programs.
            if (!MaterialScriptWriter::isBareWord(text))
            {
                if (consoleWindow)
                    consoleWindow->log("The define name \"" + text + "\" cannot be used: it must be one word without "
                                       "quotes or braces",
                                       ConsoleWindow::Error);
                return;
            }
            MaterialExtensions::setPreprocessorDefine(data.pass, text, true);
            applyChange(data);
        });
    });
    for (const PreprocessorDefine& define : MaterialExtensions::getPreprocessorDefines(data.pass))
    {
        MaterialRowData rowValue = data;
        // The callbacks find their define through this name, so each row carries its own copy of
        // the data.
        rowValue.name = define.name;
        auto* row = new PropBool(this, define.name, define.enabled);
        row->userData = rowValue;
        row->setOnChangeCallback([this](Property* changed, bool enabled) {
            const MaterialRowData data = rowData(changed);
            changeDefine(data, data.name, enabled, false);
        });
        row->setPopupMenu({"Remove"}, [this](TreeNode* node, int item) {
            if (item != 0)
                return;
            const MaterialRowData data = rowData(node);
            changeDefine(data, data.name, false, true);
        });
        defines->addChild(row);
    }
    passRow->addChild(defines);
}
