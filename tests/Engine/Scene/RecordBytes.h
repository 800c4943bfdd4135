#pragma once

// Builds record-file bytes by hand, member by member, for comparison with what the program writes.

#include "Engine/Scene/RecordArchive.h"
#include "Engine/Scene/RecordReader.h"
#include "Engine/Scene/SScene.h"

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

class Bytes
{
public:
    Bytes& u8(unsigned int value)
    {
        data.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& boolean(bool value) { return u8(value ? 1 : 0); }
    Bytes& u32(std::uint32_t value) { return little(value, 4); }
    Bytes& i32(std::int32_t value) { return little(static_cast<std::uint32_t>(value), 4); }
    Bytes& u64(std::uint64_t value) { return little(value, 8); }
    Bytes& f32(float value)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return little(bits, 4);
    }
    Bytes& f64(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        return little(bits, 8);
    }
    Bytes& str(const std::string& text)
    {
        u64(text.size());
        data += text;
        return *this;
    }
    // Class information at a class's first occurrence in a file: tracking flag 0, then the class version.
    Bytes& cls(std::uint32_t version) { return u8(0).u32(version); }
    // A vector's count and item version (its own class information comes before, at its first occurrence).
    Bytes& count(std::uint64_t items, std::uint32_t itemVersion) { return u64(items).u32(itemVersion); }
    // An empty vector at its type's first occurrence.
    Bytes& emptyVector(std::uint32_t itemVersion) { return cls(0).count(0, itemVersion); }
    Bytes& raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }

    std::string data;

private:
    Bytes& little(std::uint64_t value, int size)
    {
        for (int byte = 0; byte < size; ++byte)
            data.push_back(static_cast<char>(value >> (8 * byte)));
        return *this;
    }
};

// The 40 header bytes of every record file.
inline std::string recordHeader()
{
    return Bytes().u64(22).raw("serialization::archive").u8(17).u8(0).u8(4).u8(4).u8(4).u8(8).u32(1).data;
}

inline std::string recordFile(const Bytes& body)
{
    return recordHeader() + body.data;
}

// The records of scene and prefab files, which the direct reader reads too.
using SceneRecordKinds =
    std::tuple<SScene, SNavMeshSettings, SLightmapSettings, STerrain, STextureData, SDetailMeshData,
               SDetailMeshDataBrush, SGrassDataBrush, SSceneNode, SSubEntity, SEntity, SLight, SCamera, SEmpty,
               SComponent, SMonoFieldInfo, SMonoScript, SAudioSource, SAudioListener, SRigidBody, SBoxCollider,
               SCapsuleCollider, SSphereCollider, SMeshCollider, SHingeJoint, SFixedJoint, SCharacterJoint,
               SNavMeshAgent, SNavMeshObstacle, SWheelInfo, SVehicle, SSkeletonBone, SAnimationData, SAnimationList,
               SUIEvent, SUIElement, SUICanvas, SUIButton, SUIText, SUIImage, SParticleSystemParameter,
               SParticleEmitter, SParticleAffector, SParticleSystem, SVector2, SVector3, SVector4, SQuaternion,
               SColor>;

template <class T, class Kinds> struct IsOneOf;
template <class T, class... Kinds> struct IsOneOf<T, std::tuple<Kinds...>> : std::disjunction<std::is_same<T, Kinds>...>
{
};
template <class T> struct IsSceneRecord : IsOneOf<T, SceneRecordKinds>
{
};
template <class U> struct IsSceneRecord<std::vector<U>> : IsOneOf<U, SceneRecordKinds>
{
};
template <class T> constexpr bool IS_SCENE_RECORD = IsSceneRecord<T>::value;

// How one reader ended on a file: "read" and the record's bytes written again, or the error with where it was.
struct ReadOutcome
{
    std::string error = "read";
    std::string bytes;
    std::size_t position = 0;
    bool headerSound = false;
    unsigned int storedVersion = 0;
    unsigned int newestVersion = 0;

    bool operator==(const ReadOutcome& other) const
    {
        return std::tie(error, bytes, position, headerSound, storedVersion, newestVersion) ==
               std::tie(other.error, other.bytes, other.position, other.headerSound, other.storedVersion,
                        other.newestVersion);
    }
};

inline std::ostream& operator<<(std::ostream& out, const ReadOutcome& outcome)
{
    return out << outcome.error << " at " << outcome.position << " (header sound " << outcome.headerSound
               << ", versions " << outcome.storedVersion << "/" << outcome.newestVersion << ", "
               << outcome.bytes.size() << " bytes written again)";
}

// Reads the file with Boost's archive (`direct` false) or the direct reader.
template <class T> ReadOutcome readOutcome(const std::string& file, bool direct, T* result = nullptr)
{
    ReadOutcome outcome;
    T record;
    try
    {
        if (direct)
        {
            if constexpr (IS_SCENE_RECORD<T>)
                RecordArchive::readBufferDirect(file.data(), file.size(), record);
        }
        else
        {
            RecordArchive::readBuffer(file.data(), file.size(), record);
        }
        outcome.bytes = RecordArchive::capture(record);
        if (result)
            *result = record;
    }
    catch (const RecordReadError& error)
    {
        outcome.error = error.what();
        outcome.position = error.position;
        outcome.headerSound = error.headerSound;
        outcome.storedVersion = error.storedVersion;
        outcome.newestVersion = error.newestVersion;
    }
    catch (const boost::archive::archive_exception& error)
    {
        outcome.error = std::string("not a read error: ") + error.what();
    }
    catch (const std::exception& error)
    {
        outcome.error = std::string("not an archive error: ") + error.what();
    }
    return outcome;
}

// Boost's reading of the file; a scene record is read by the direct reader too, which must end the same way.
template <class T> ReadOutcome readBoth(const std::string& file, T* result = nullptr)
{
    const ReadOutcome archive = readOutcome<T>(file, false, result);
    if constexpr (IS_SCENE_RECORD<T>)
    {
        EXPECT_EQ(readOutcome<T>(file, true), archive) << "the direct reader differs from Boost's";
    }
    return archive;
}

template <class T>
T readRecord(const std::string& file)
{
    T record;
    const ReadOutcome outcome = readBoth<T>(file, &record);
    if (outcome.error != "read")
        throw std::runtime_error(outcome.error);
    return record;
}

// The archive error's text, "no error" when the bytes read, or what else escaped.
template <class T>
std::string readError(const std::string& file)
{
    const ReadOutcome outcome = readBoth<T>(file);
    return outcome.error == "read" ? "no error" : outcome.error;
}
