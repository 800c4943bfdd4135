#pragma once

#include "Engine/Scene/RecordArchive.h"

#include <string>

// Reads the bytes as a record file of type T; a refused file is one whose read throws archive_exception.
template <class T> bool readRecordBytes(const std::string& bytes)
{
    T record;
    try
    {
        RecordArchive::readBuffer(bytes.data(), bytes.size(), record);
        return true;
    }
    catch (const boost::archive::archive_exception&)
    {
        return false;
    }
}
