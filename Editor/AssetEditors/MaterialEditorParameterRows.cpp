// The material panel's "Parameters" group: the named constants of a pass's programs as values the material keeps.
#include "Editor/AssetEditors/MaterialEditor2.h"
#include "Editor/Shell/EditorIcons.h"

#include "Editor/Inspector/PropValueRows.h"
#include "Editor/Inspector/PropVectorRows.h"
#include "Editor/Inspector/Property.h"
#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/OgreExtensions/MaterialExtensions.h"
#include "Engine/OgreExtensions/ProgramSharedParameter.h"

#include <OgreGpuProgram.h>
#include <OgrePass.h>
#include <OgreTextureUnitState.h>

#include <cmath>
#include <set>

namespace
{
// Uniforms the engine binds itself.
const std::set<std::string> ENGINE_BOUND = {
    "lightMap", "useLightMap", "shadowBias", "castShadows", "lightPosition", "lightDiffuse", "lightSpecular",
    "lightAttenuation", "spotlightParams", "lightDirection", "lightPower", "lightType", "lightMode", "lightEnabled",
    "shadowMap0", "shadowMap1", "shadowMap2", "shadowMap3", "shadowMapPoint", "texMatrixScaleBias1",
    "texMatrixScaleBias2", "texMatrixScaleBias3", "shadowAASamples", "shadowCascadesBlending", "shadowCascadesCount",
    "shadowViewProj", "ambientColor", "cameraPosition", "nearClipDistance", "farClipDistance", "worldViewProj",
    "worldView", "world"};
const std::vector<std::string> MANUAL_AUTO = {"Manual", "Auto"};
using Kind = ProgramSharedParameterType;

// The cast throws `std::bad_any_cast` when the row's `userData` holds anything but a
// `MaterialRowData`, so it is for rows that were given one. The reference points into the row
// itself and lasts only as long as that `userData` does.
const MaterialRowData& rowData(const TreeNode* row)
{
    return std::any_cast<const MaterialRowData&>(row->userData);
}

// Decides whether an entry of the constant map gets a row as it stands. With a size above 1 only a
// bracketed name does, because a bare array name is split into its elements by
// `buildParameterRows`.
bool shownAsArrayElement(const std::string& name, size_t arraySize, const Ogre::GpuNamedConstants& constants)
{
    const size_t open = name.find('[');
    const bool bracketed = open != std::string::npos || name.find(']') != std::string::npos;
    if (arraySize > 1)
        return bracketed;
    // A size of 1 and no pair of brackets means a plain uniform such as "tint", which is shown.
    if (open == std::string::npos || name.find(']') == std::string::npos)
        return true;
    // A single bracketed element is shown only when the name before the bracket is itself a listed
    // array. "offsets[2]" passes if "offsets" is listed with size 4; "lamps[0].range" is dropped
    // when no array "lamps" is in the map.
    const auto array = constants.map.find(name.substr(0, open));
    return array != constants.map.end() && array->second.arraySize > 1;
}

// A zero in the uniform's own type, which is what "Manual" starts from.
ProgramSharedParameter zeroOf(const std::string& name, Ogre::GpuConstantType type)
{
    // Only the two matrices are zeroed by hand here; the other kinds keep the value a new
    // `ProgramSharedParameter` starts with. Any type without a case of its own becomes a float.
    // The integer case is reached from a uniform that is bound automatically, since plain integer
    // rows get no "Manual"/"Auto" menu.
    ProgramSharedParameter parameter;
    parameter.name = name;
    switch (type)
    {
    case Ogre::GCT_FLOAT2: parameter.type = Kind::Vec2; break;
    case Ogre::GCT_FLOAT3: parameter.type = Kind::Vec3; break;
    case Ogre::GCT_FLOAT4: parameter.type = Kind::Vec4; break;
    case Ogre::GCT_MATRIX_3X3: parameter.type = Kind::Mat3; parameter.mat3Value = Ogre::Matrix3::ZERO; break;
    case Ogre::GCT_MATRIX_4X4: parameter.type = Kind::Mat4; parameter.mat4Value = Ogre::Matrix4::ZERO; break;
    case Ogre::GCT_INT1: parameter.type = Kind::Int; break;
    default: parameter.type = Kind::Float; break;
    }
    return parameter;
}

// False as soon as one of the first `count` values is NaN or infinite. The vector rows ask this
// before they store, so that such a value reaches neither the material nor its file. `count` must
// not exceed the floats behind `values`.
bool finite(const float* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}
}

// Shows values from `live`, the pass of the material in use, whose programs are the ones actually
// bound; it may be null, and then the group stays empty. `data` still carries the file's pass,
// which supplies the texture unit names and the program name for the error line.
void MaterialEditor2::addParameterRows(Property* passRow, const MaterialRowData& data, Ogre::Pass* live)
{
    auto* parameters = new Property(this, "Parameters");
    parameters->icon = EditorIcons::load("Icons/Inspector/shader_params.png");
    passRow->addChild(parameters);
    // The vertex program goes first. Both programs fill the same group, so a uniform that occurs
    // in both gets its row, and the value shown in it, from the vertex program.
    for (bool vertex : {true, false})
    {
        if (!live || (vertex ? !live->hasVertexProgram() : !live->hasFragmentProgram()))
            continue;
        // The try block sits inside the loop so that a vertex program that fails to deliver its
        // parameters does not keep the fragment program's rows from being built. Rows added before
        // the failure stay.
        try
        {
            const Ogre::GpuProgramParametersSharedPtr values =
                vertex ? live->getVertexProgramParameters() : live->getFragmentProgramParameters();
            const Ogre::GpuNamedConstants constants = values->getConstantDefinitions();
            buildParameterRows(values, constants, parameters, live, data);
        }
        catch (const std::exception&)
        {
            const std::string name =
                vertex ? data.pass->getVertexProgramName() : data.pass->getFragmentProgramName();
            if (consoleWindow)
                consoleWindow->log("Shader is missing: " + name, ConsoleWindow::Error);
        }
    }
}

// Works in two steps: first the constant map is flattened into `uniforms`, one entry per value to
// show, then each entry gets a row chosen by its binding and type. Rows are only filled from
// `parameters` here; later edits go through the callbacks, which find the uniform again by the
// name kept in the row's data.
void MaterialEditor2::buildParameterRows(const Ogre::GpuProgramParametersSharedPtr& parameters,
                                         const Ogre::GpuNamedConstants& constants, Property* parametersRow,
                                         Ogre::Pass* live, const MaterialRowData& passData)
{
    // OGRE lists an array once, under its bare name with its size: each element gets a row of its own.
    std::vector<std::pair<std::string, Ogre::GpuConstantDefinition>> uniforms;
    // Bare arrays are expanded, other entries are filtered by `shownAsArrayElement`. With
    // "offsets" of size 3 and only "offsets[0]" listed beside it, the loop below adds "offsets[1]"
    // and "offsets[2]", while "offsets[0]" comes in through its own map entry.
    for (const auto& entry : constants.map)
    {
        const bool bracketed = entry.first.find('[') != std::string::npos;
        if (entry.second.arraySize > 1 && !bracketed)
        {
            for (size_t k = 0; k < entry.second.arraySize; ++k)
            {
                const std::string element = entry.first + "[" + std::to_string(k) + "]";
                if (constants.map.count(element))
                    continue; // listed by OGRE itself
                // The element is a copy of the array's definition narrowed to one value, with its
                // position moved along. For an array at 20 with an `elementSize` of 4, element 2
                // reads from 20 + 2 * 4 = 28.
                Ogre::GpuConstantDefinition single = entry.second;
                single.arraySize = 1;
                single.physicalIndex += k * entry.second.elementSize;
                uniforms.emplace_back(element, single);
            }
            continue;
        }
        if (shownAsArrayElement(entry.first, entry.second.arraySize, constants))
            uniforms.emplace_back(entry.first, entry.second);
    }
    for (const auto& entry : uniforms)
    {
        const std::string& name = entry.first;
        const Ogre::GpuConstantDefinition& definition = entry.second;
        if (ENGINE_BOUND.count(name))
            continue;
        // Children are compared by name because this method runs once per program on the same
        // group. The first row of a name wins, and a second one would edit the same stored
        // parameter.
        bool taken = false;
        for (TreeNode* child : parametersRow->children)
            taken = taken || child->name == name;
        if (taken)
            continue;

        MaterialRowData data = passData;
        // Unlike the pass's other rows, these carry the live pass. The name is what the callbacks
        // use to address the parameter in the asset material.
        data.pass = live;
        data.name = name;
        // An offset into the float or the integer constants, depending on the type: integers and
        // samplers must be read with `getIntPointer`, all the others below with `getFloatPointer`.
        const size_t at = definition.physicalIndex;
        const Ogre::GpuConstantType type = definition.constType;
        // The value each row stores, with a rebuild where the shown rows change.
        // Values typed or dragged go to every copy in place; a change of kind makes the copies anew.
        const auto store = [this](const MaterialRowData& data, const ProgramSharedParameter& parameter, bool rebuild) {
            if (!rebuild)
            {
                // The parameter is captured by value because the same change is made to several
                // materials, one after another, and the callback's own variable is only a local.
                applyValueChange(data, [parameter](Ogre::Material& changed) {
                    MaterialExtensions::setProgramSharedParameter(&changed, parameter);
                });
                return;
            }
            // The asset material has to hold the value before `applyChange`, which makes the
            // copies anew from it and then saves it.
            MaterialExtensions::setProgramSharedParameter(data.assetMaterial.get(), parameter);
            applyChange(data, rebuild);
        };
        // Puts the "Manual"/"Auto" menu on a row and marks the current state; the index follows
        // `MANUAL_AUTO`, 0 for a value and 1 for a binding. `store` and `type` are captured by
        // value since the menu is used long after this loop has moved on.
        const auto manualOrAuto = [this, store, type](Property* row, bool automatic) {
            row->selectedPopupItem = automatic ? 1 : 0;
            row->setPopupMenu(MANUAL_AUTO, [this, store, type](TreeNode* node, int item) {
                const MaterialRowData data = rowData(node);
                if (item == 0)
                {
                    // The new value starts from zero rather than from the number the binding last
                    // produced. The rebuild then replaces the combo box of bindings with a field
                    // for the value.
                    store(data, zeroOf(data.name, type), true);
                    return;
                }
                if (item != 1)
                    return;
                // Looks at the kind the material has stored, not at the uniform's type. Without a
                // stored parameter there is nothing to refuse and the switch goes ahead.
                if (MaterialExtensions::hasProgramSharedParameter(data.assetMaterial.get(), data.name))
                {
                    const Kind kind =
                        MaterialExtensions::getProgramSharedParameter(data.assetMaterial.get(), data.name).type;
                    if (kind == Kind::Int || kind == Kind::Sampler2D || kind == Kind::SamplerCube || kind == Kind::Bool)
                        return; // whole numbers never take an automatic binding
                }
                // No particular binding is chosen here: `intValue` keeps its default, and the
                // rebuilt row's combo box is where another one is picked.
                ProgramSharedParameter parameter;
                parameter.name = data.name;
                parameter.type = Kind::Auto;
                store(data, parameter, true);
            });
        };

        Property* row = nullptr;
        // Tested before any type, because a bound uniform is edited by its source and not by its
        // value: a bound float and a bound matrix both get this combo box.
        if (const auto* binding = parameters->findAutoConstantEntry(name))
        {
            auto* combo = new PropComboBox(this, name, {});
            // Items are added in the order of OGRE's definition table, so an item's position
            // equals its index there. The current item is found by comparing the binding's type,
            // not by assuming that the enum value is the index.
            for (size_t i = 0; i < Ogre::GpuProgramParameters::getNumAutoConstantDefinitions(); ++i)
            {
                const auto* known = Ogre::GpuProgramParameters::getAutoConstantDefinition(i);
                combo->items.push_back(known->name);
                if (known->acType == binding->paramType)
                    combo->currentItem = static_cast<int>(i);
            }
            combo->setOnChangeCallback([store](Property* changed, std::string chosen) {
                const MaterialRowData& data = rowData(changed);
                // The combo box reports the chosen text, so the table is searched again for its
                // index. That index, not the enum value, goes into `intValue`. A text that matches
                // no definition stores nothing.
                for (size_t i = 0; i < Ogre::GpuProgramParameters::getNumAutoConstantDefinitions(); ++i)
                {
                    if (Ogre::GpuProgramParameters::getAutoConstantDefinition(i)->name == chosen)
                    {
                        ProgramSharedParameter parameter;
                        parameter.name = data.name;
                        parameter.type = Kind::Auto;
                        parameter.intValue = static_cast<int32_t>(i);
                        store(data, parameter, true);
                        return;
                    }
                }
            });
            manualOrAuto(combo, true);
            row = combo;
        }
        else if (type == Ogre::GCT_SAMPLER2D || type == Ogre::GCT_SAMPLERCUBE)
        {
            auto* combo = new PropComboBox(this, name, {});
            // A sampler's integer value is the number of the texture unit it reads, so units are
            // listed in pass order and the value serves directly as the item index: a sampler set
            // to 1 selects the second unit.
            for (Ogre::TextureUnitState* unit : passData.pass->getTextureUnitStates())
                combo->items.push_back(unit->getName());
            combo->currentItem = *parameters->getIntPointer(at);
            data.index = combo->currentItem;
            combo->setOnChangeIndexCallback([store](Property* changed, int item) {
                ProgramSharedParameter parameter;
                parameter.name = rowData(changed).name;
                parameter.type = Kind::Sampler2D;
                parameter.intValue = item;
                store(rowData(changed), parameter, true);
            });
            row = combo;
        }
        else if (type == Ogre::GCT_INT1)
        {
            // An integer row gets no "Manual"/"Auto" menu, in line with the menu's refusal to bind
            // whole numbers. Its edits take the in-place path, as the shown rows stay the same.
            auto* field = new PropInt(this, name, *parameters->getIntPointer(at));
            field->setOnChangeCallback([store](Property* changed, int value) {
                ProgramSharedParameter parameter;
                parameter.name = rowData(changed).name;
                parameter.type = Kind::Int;
                parameter.intValue = value;
                store(rowData(changed), parameter, false);
            });
            row = field;
        }
        else if (type == Ogre::GCT_FLOAT1)
        {
            auto* field = new PropFloat(this, name, *parameters->getFloatPointer(at));
            field->setOnChangeCallback([store](Property* changed, float value) {
                if (!std::isfinite(value))
                    return; // not a number a script can hold
                ProgramSharedParameter parameter;
                parameter.name = rowData(changed).name;
                parameter.type = Kind::Float;
                parameter.floatValue = value;
                store(rowData(changed), parameter, false);
            });
            row = field;
        }
        else if (type == Ogre::GCT_FLOAT2 || type == Ogre::GCT_FLOAT3 || type == Ogre::GCT_FLOAT4)
        {
            // Points into the live parameters and is read only while the field is constructed; the
            // callbacks get the new value as an argument and do not keep this pointer.
            const float* values = parameters->getFloatPointer(at);
            if (type == Ogre::GCT_FLOAT2)
            {
                auto* field = new PropVector2(this, name, Ogre::Vector2(values[0], values[1]));
                field->setOnChangeCallback([store](Property* changed, Ogre::Vector2 value) {
                    if (!finite(value.ptr(), 2))
                        return;
                    ProgramSharedParameter parameter;
                    parameter.name = rowData(changed).name;
                    parameter.type = Kind::Vec2;
                    parameter.vec2Value = value;
                    store(rowData(changed), parameter, false);
                });
                row = field;
            }
            else if (type == Ogre::GCT_FLOAT3)
            {
                auto* field = new PropVector3(this, name, Ogre::Vector3(values[0], values[1], values[2]));
                field->setOnChangeCallback([store](Property* changed, Ogre::Vector3 value) {
                    if (!finite(value.ptr(), 3))
                        return;
                    ProgramSharedParameter parameter;
                    parameter.name = rowData(changed).name;
                    parameter.type = Kind::Vec3;
                    parameter.vec3Value = value;
                    store(rowData(changed), parameter, false);
                });
                row = field;
            }
            else
            {
                auto* field = new PropVector4(this, name, Ogre::Vector4(values[0], values[1], values[2], values[3]));
                field->setOnChangeCallback([store](Property* changed, Ogre::Vector4 value) {
                    if (!finite(value.ptr(), 4))
                        return;
                    ProgramSharedParameter parameter;
                    parameter.name = rowData(changed).name;
                    parameter.type = Kind::Vec4;
                    parameter.vec4Value = value;
                    store(rowData(changed), parameter, false);
                });
                row = field;
            }
            // One call serves all three sizes. `zeroOf` picks the matching vector kind from the
            // captured type, so a two-component uniform switched to "Manual" does not turn into a
            // four-component one.
            manualOrAuto(row, false);
        }
        else if (type == Ogre::GCT_MATRIX_3X3)
        {
            const float* v = parameters->getFloatPointer(at);
            // Nine consecutive floats passed on in storage order: v[0] to v[2] fill the first row
            // of the matrix, v[3] starts the second.
            auto* field = new PropMatrix3(this, name, Ogre::Matrix3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
            field->setOnChangeCallback([store](Property* changed, Ogre::Matrix3 value) {
                ProgramSharedParameter parameter;
                parameter.name = rowData(changed).name;
                parameter.type = Kind::Mat3;
                parameter.mat3Value = value;
                store(rowData(changed), parameter, false);
            });
            manualOrAuto(field, false);
            row = field;
        }
        else if (type == Ogre::GCT_MATRIX_4X4)
        {
            const float* v = parameters->getFloatPointer(at);
            // The same storage order with sixteen floats, so v[4] starts the second row and v[12]
            // the last.
            auto* field = new PropMatrix4(this, name,
                                          Ogre::Matrix4(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                                        v[10], v[11], v[12], v[13], v[14], v[15]));
            field->setOnChangeCallback([store](Property* changed, Ogre::Matrix4 value) {
                ProgramSharedParameter parameter;
                parameter.name = rowData(changed).name;
                parameter.type = Kind::Mat4;
                parameter.mat4Value = value;
                store(rowData(changed), parameter, false);
            });
            manualOrAuto(field, false);
            row = field;
        }
        // Types without a branch above, such as integer vectors, end up here and get no row,
        // unless they are bound automatically.
        if (!row)
            continue;
        // The float branch leaves its menu to this place. A bound float already has its menu from
        // the combo box branch, marked "Auto"; without the second test it would be marked "Manual"
        // here.
        if (type == Ogre::GCT_FLOAT1 && !parameters->findAutoConstantEntry(name))
            manualOrAuto(row, false);
        // The callbacks read the name and the materials from here, so the data must be on the row
        // before the user can reach it.
        row->userData = data;
        parametersRow->addChild(row);
    }
}
