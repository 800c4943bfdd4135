#pragma once

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <string>
#include <vector>

// One entry of the project list "Projects.bin".
struct SProject
{
    std::string name;    // shown in the list
    std::string path;    // the project folder, "/" separators, ending in "/"
    std::string version; // "1.0" in every entry the program makes; kept as read, never interpreted

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & name;
        archive & path;
        archive & version;
    }
};

// The root record of "Projects.bin": the projects, most recently used first.
struct SProjectInfo
{
    std::vector<SProject> projects;

    template <class Archive>
    void serialize(Archive& archive, unsigned int)
    {
        archive & projects;
    }
};

BOOST_CLASS_VERSION(SProject, 1)
BOOST_CLASS_VERSION(SProjectInfo, 1)
