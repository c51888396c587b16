#pragma once

#include "Model/VxFileModel.h"
#include "foundation/Result.h"

#include <string>

// What every importer shares: outside files copied into Documents under a free plain name,
// kept only when they hold sound, and picked files turned into library items.
namespace VxImportTools {

// The part of an outside file name before its last dot, made valid UTF-8 and plain, at most
// 200 bytes; "audio" when nothing is left.
std::string plainBaseName(const std::string& outsideName);

// Copies a regular file (never through a symbolic link) into Documents under its plain base
// name and its extension, never over an existing file; the copy's path.
fnd::Result<std::string> copyIntoDocuments(const std::string& source);

// Whether the probe finds a sound stream of some length in the file.
bool hasSound(const std::string& path);
// Whether the probe finds moving video in the file.
bool hasVideo(const std::string& path);

// The model of a file in Documents (`FileSelector`, times from initTimeParams); nullptr when
// the file holds no sound.
VxFileModelPtr fileSelectorModel(const std::string& path, const std::string& title);

// Each file becomes a library item (its title, `dsImport`, a free index, today's date) with its
// folder row; then the library reloads, the Library tab shows, "allImportTimes" rises by one
// and an interstitial is asked for. Nothing happens for an empty list. Main thread only.
void importIntoLibrary(const VxFileModelList& files);

// The failure overlay with the text. Main thread only.
void showHint(const std::string& text);

} // namespace VxImportTools
