#pragma once

#include "Common/VxTools.h"
#include "Storage/VxFilePathManager.h"

#include <string>

// Names of the files the audio tools write flat in Documents.
namespace VxEffectsPaths {

inline std::string inDocuments(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

// The text after the last "." of the last path component, lower-cased; empty without one.
inline std::string lowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return VxTools::lowercased(path.substr(dot + 1));
}

} // namespace VxEffectsPaths
