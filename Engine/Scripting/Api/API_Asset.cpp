/*
 * Answers a script's question whether an asset exists, from the archive or from the disk, once
 * resolveAssetPath has accepted the path.
 */
#include "Engine/Scripting/Api/API_Asset.h"

#include "Engine/Scene/AssetPaths.h"
#include "Engine/Scripting/Api/ApiSupport.h"
#include "Engine/Services/Engine.h"

#include <zip.h>

#include <sys/stat.h>

std::vector<InternalCall> API_Asset::calls()
{
    return {{"INTERNAL_exists", &INTERNAL_exists}};
}

MonoBoolean API_Asset::INTERNAL_exists(MonoString* path)
{
    return API::guarded("Asset::INTERNAL_exists", MonoBoolean(0), [&]() -> MonoBoolean {
        const std::string relative = API::toEngineText(path);
        if (relative.empty())
            return 0;
        // A script must not probe the disk outside the project, packed or not.
        const std::string full =
            resolveAssetPath(relative, engine.assetsPath.empty() ? std::string("/") : engine.assetsPath);
        if (full.empty())
            return 0;
        // Packed, the archive is searched by the relative path, because full names a place on
        // disk. zip_name_locate answers -1 for no entry, and an archive that is not open counts as
        // false.
        if (!engine.useUnpackedResources)
            return engine.assetsArchive && zip_name_locate(engine.assetsArchive, relative.c_str(), 0) >= 0;
        struct stat status;
        return ::stat(full.c_str(), &status) == 0;
    });
}
