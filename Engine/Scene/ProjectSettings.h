#pragma once

#include <boost/serialization/version.hpp>

#include <functional>
#include <string>
#include <vector>

// The project-wide settings of "Settings/Main.settings": startup scene, shadow settings of the
// renderer, tag and layer names. A record file (Engine/Scene/RecordArchive.h) with class version 7.
class ProjectSettings
{
public:
    // Turns a scene's GUID into its current asset path; empty when the GUID is unknown.
    using PathByGuid = std::function<std::string(const std::string& guid)>;

    ProjectSettings();
    ~ProjectSettings();

    // Reads the file into this object. A missing file (or folder) leaves the object unchanged. The file is read
    // into a fresh record and copied over this one only when it was read whole, so a damaged file changes
    // nothing either; its boost::archive::archive_exception reaches the caller. A shadow resolution that the
    // settings window does not offer takes its default and is told in `refused`; the rest of the file stands.
    void load(const std::string& path);
    // Writes the object with class version 7 through a temporary file beside `path`, so a failed save keeps the
    // previous file; the archive_exception reaches the caller.
    void save(const std::string& path) const;

    template <class Archive>
    void serialize(Archive& archive, unsigned int version);

    // Members in file order; the version that added each one is on the right.
    std::string startupScene;                 // 1: asset path of the scene the built game opens first
    int directionalShadowResolution = 1024;   // 2: texels along one edge
    int spotShadowResolution = 1024;          // 2: texels along one edge
    int pointShadowResolution = 512;          // 2: texels along one edge
    int cascadesCount = 4;                    // 3: cascades of the directional shadow
    int samplesCount = 4;                     // 3: samples of shadow filtering
    bool cascadesBlending = true;             // 3
    int reservedValue1 = 0;                   // 4: not used; kept in the file
    int reservedValue2 = 0;                   // 4: not used; kept in the file
    bool reservedFlag = true;                 // 4: not used; kept in the file
    std::string startupSceneGuid;             // 5
    bool shadowsEnabled = true;               // 6
    std::vector<std::string> tags;            // 7: a game object's tag indexes this list
    std::vector<std::string> layers;          // 7: a game object's layer indexes this list

    // The shadow map sizes the settings window offers, in texels along one edge: a larger one may be more than the
    // GL driver can make, which ends the render with "Framebuffer incomplete".
    static bool isOfferedShadowResolution(int resolution);

    // What the last `load` refused, one line each in the user's words; not saved.
    std::vector<std::string> refused;

    // When set, `load` ends by replacing `startupScene` with the path of `startupSceneGuid`; an empty or
    // unknown GUID keeps the stored path. Empty until the asset database (ResourceMap) exists; the stored path is
    // kept meanwhile. Not saved.
    PathByGuid pathByGuid;
};

// In the header, so that every translation unit that reads or writes the record agrees on it.
BOOST_CLASS_VERSION(ProjectSettings, 7)
