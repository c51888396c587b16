#pragma once

#include <optional>
#include <string>

// The Documents folder, looked up anew at every call. Everything the user owns lies flat in it.
class VxFilePathManager
{
public:
    static std::string documentsDir();
};

// The extension of the last path component, without its dot; a name without a dot is its own
// extension ("song" gives "song").
std::string fileExtension(const std::string& nameOrPath);

// The last path component without its extension, the inner dots dropped ("my.song.mp3" gives
// "mysong"); empty for a name without a dot.
std::string fileBaseName(const std::string& nameOrPath);

// Documents/baseName.ext, or the first of baseName(1).ext, baseName(2).ext ... that is free,
// with ext the extension of `source`. Only tests for existence.
std::string uniqueDocumentPath(const std::string& baseName, const std::string& source);

// Documents/[prefix_]<milliseconds>.ext. No existence test.
std::string timestampDocumentPath(const std::optional<std::string>& prefix, const std::string& ext);

// The stored path's file name in the current Documents folder; empty when the path has no
// usable file name.
std::string rootedDocumentPath(const std::string& storedPath);

// One plain file name made from outside text: separators and NUL become "_", and "." or ".."
// alone give empty text.
std::string plainFileName(const std::string& name);
