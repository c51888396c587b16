#pragma once

#include "foundation/Result.h"
#include "media/AudioFileWriter.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace media {

// A linear volume change over a stretch of the composition's time line (seconds). Before it
// the track plays at `from`, after it at `to`.
struct VolumeRamp
{
    double from = 1;
    double to = 1;
    double start = 0;
    double duration = 0;
};

// A range of a file's first audio stream placed on a track.
struct CompositionSegment
{
    std::string source;
    double sourceStart = 0; // seconds into the file
    double duration = -1;   // seconds; negative: to the end of the file
    double at = 0;          // seconds on the composition's time line
};

struct CompositionTrack
{
    std::vector<CompositionSegment> segments;
    std::optional<VolumeRamp> ramp;
};

// Tracks mixed together; the composition lasts until its last segment ends.
struct AudioComposition
{
    std::vector<CompositionTrack> tracks;
};

// The states an export goes through; an export ends in Completed, Failed or Cancelled.
enum class ExportStatus
{
    Unknown = 0,
    Waiting = 1,
    Exporting = 2,
    Completed = 3,
    Failed = 4,
    Cancelled = 5,
};

// The usual export: AAC in an MPEG-4 audio file.
inline constexpr AudioFileFormat m4aExport{AudioFileType::M4a, AudioEncoding::Aac};

// Mixes the composition into a new file at `path` (replaced only when complete), 44,100 Hz
// stereo. Runs on the calling thread. A file without an audio stream, or a composition with
// nothing on it, fails. `progress` hears the fraction done after each block; when it answers
// false the render stops and fails, leaving `path` as it was.
fnd::Status renderComposition(const AudioComposition& composition, const std::string& path,
                              AudioFileFormat format = m4aExport,
                              const std::function<bool(double)>& progress = {});

// renderComposition on a background queue; `completion` runs once on the main queue with
// Completed, or Failed and the reason.
void exportComposition(AudioComposition composition, std::string path, AudioFileFormat format,
                       std::function<void(ExportStatus, const std::string& error)> completion);

} // namespace media
