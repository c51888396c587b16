#pragma once

#include "Storage/VxFilePathManager.h"

#include <algorithm>
#include <cctype>
#include <string>

// Names of the files the audio tools write flat in Documents.
namespace VxEffectsPaths {

inline std::string inDocuments(const std::string& name)
{
    return VxFilePathManager::documentsDir() + "/" + name;
}

inline std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The text after the last "." of the last path component, lower-cased; empty without one.
inline std::string lowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lower(path.substr(dot + 1));
}

} // namespace VxEffectsPaths
