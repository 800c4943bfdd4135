// Writing an edited material back to its file and handing it again to the vegetation that draws with it.
#include "Editor/AssetEditors/MaterialEditor2.h"

#include "Editor/Shell/ConsoleWindow.h"
#include "Editor/Shell/MainWindow.h"
#include "Engine/Core/FileSystemHelpers.h"
#include "Engine/OgreExtensions/MaterialScriptWriter.h"
#include "Engine/Services/Engine.h"
#include "Engine/Terrain/VegetationManager.h"
#include "Libraries/Forests/GrassLayer.h"
#include "Libraries/Forests/GrassLoader.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
void logNotSaved(const std::string& text)
{
    if (consoleWindow)
        consoleWindow->log(text, ConsoleWindow::Error);
}
}

void MaterialEditor2::saveMaterial(const Ogre::MaterialPtr& material)
{
    if (!material || material->getOrigin().empty())
        return;
    const std::string path = assetsPath + material->getOrigin();
    if (!FileSystemHelpers::fileExists(path))
    {
        // Another program may have deleted it: the change stays in memory, and the user hears of it.
        if (!assetsPath.empty())
            logNotSaved("The material " + material->getName() + " was not saved: " + path + " is missing");
        return;
    }
    // The writer renames a fresh file over the old one, which a read-only file would not stop; nor would the
    // permission test alone for the superuser.
    struct stat status;
    const bool readOnly = stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (readOnly || access(path.c_str(), W_OK) != 0)
    {
        logNotSaved("The material " + material->getName() + " was not saved: " + path + " is read-only");
        return;
    }
    std::string error;
    if (!MaterialScriptWriter::saveMaterialReadingBack(material, path, error))
        logNotSaved("The material " + material->getName() + " was not saved: " + error);
}

void MaterialEditor2::reapplyToVegetation(const Ogre::MaterialPtr& changed)
{
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation)
        return;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (vegetation->grassLoader)
    {
        for (const auto& layer : vegetation->grassLoader->getLayers())
        {
            const Ogre::MaterialPtr& base = layer->getBaseMaterial();
            if (!base || base != changed)
                continue;
            // The shaded copy is found again by name; it must go so that the next one is made from the change.
            const Ogre::MaterialPtr current = layer->getMaterial();
            if (current && current != base && materials.resourceExists(current->getName(), current->getGroup()))
                materials.remove(current);
            layer->setMaterialName(changed->getName());
            layer->shaderNeedsUpdate = true;
            layer->pageMaterialChanged = true;
        }
    }
    // In place: building the pages again would cost a drag its frames and make every other detail mesh blink.
    vegetation->refreshBatchedMaterial(changed);
}

std::vector<Ogre::Material*> MaterialEditor2::vegetationCopiesOf(const Ogre::MaterialPtr& changed) const
{
    std::vector<Ogre::Material*> copies;
    VegetationManager* vegetation = engine.vegetationManager;
    if (!vegetation)
        return copies;
    if (vegetation->grassLoader)
    {
        for (const auto& layer : vegetation->grassLoader->getLayers())
        {
            const Ogre::MaterialPtr& current = layer->getMaterial();
            if (layer->getBaseMaterial() == changed && current && current != changed)
                copies.push_back(current.get());
        }
    }
    const Ogre::MaterialPtr batched = VegetationManager::batchedMaterialFor(changed, false);
    if (batched && batched != changed)
        copies.push_back(batched.get());
    return copies;
}
