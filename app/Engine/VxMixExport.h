#pragma once

#include "Engine/VxAudioGraphCtrl.h"
#include "Model/VxFileModel.h"

#include <functional>
#include <optional>
#include <string>

// The file work of exporting the editor's mix: the render into Documents, the conversion into
// the chosen format and the library item. Every file it makes takes a free name, so nothing
// already in Documents is overwritten, and what is left between steps is removed once the
// export has ended, whatever its outcome. Synchronous. Main thread only.
class VxMixExport
{
public:
    // The typed name reduced to one plain file name; "/" and NUL become "_", and a name
    // with nothing left ("", ".", "..") gives none.
    static std::optional<std::string> plainExportName(const std::string& typed);

    // Renders the tracks into a free "<name>.m4a" in Documents; for an MP3 or AAC export
    // (`format` "mp3" or "aac", any case) into a free "<name>.caf" of float samples instead, so
    // that its one lossy step starts from the mix itself, unclipped. The progress hears the engine's fractions;
    // none (and no file) on failure.
    static std::optional<std::string> render(VxAudioGraphCtrl& engine, const VxTrackList& tracks,
                                             const std::string& name,
                                             const std::function<void(double)>& progress,
                                             const std::string& format = "m4a");

    // The rendered file in the format (any case): "m4a" is the rendered file itself; every
    // other format, MP3 too (at a constant 192 kb/s), is encoded once from it. The target is a free
    // "<name>.<format>". The rendered file is removed; on failure nothing is left and none is
    // returned.
    static std::optional<std::string> convert(const std::string& rendered, const std::string& name,
                                              const std::string& format);

    struct Converted
    {
        std::string path;
        bool converted = false; // false: `path` is the unconverted file, kept
    };
    // As convert, but a failed conversion keeps the render instead of removing it.
    static Converted convertOrKeep(const std::string& rendered, const std::string& name,
                                   const std::string& format);

    // A new library item for the finished file (first in "VxLibraryPath.archive", an index no
    // stored item has) with its folder-table row; nullptr when the archive write failed.
    static VxFileModelPtr addToLibrary(const std::string& title, const std::string& path,
                                       VxDataSource source = VxDataSource::Edited,
                                       int64_t trackNum = 1);
};
