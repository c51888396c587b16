#pragma once

#include "Model/VxFileModel.h"
#include "foundation/Result.h"

#include <functional>
#include <memory>
#include <string>

namespace media {
struct MusicItem;
}

// Single-file media tools: format conversion, the sound of a video, a video's first frame,
// cut, join, mix and re-export as M4A, the music folder, and the caches folder.
// Exports run in the background; their callbacks run once, on the main queue.
class VxEditAudioTool
{
public:
    // Converts to one of "wav", "aiff", "aac", "aifc", "caf", "mp3", "mp4", "m4a", "m4b",
    // "flac" (exact, case-sensitive) at 44,100 Hz stereo; PCM is 16-bit, MP3 is LAME VBR.
    // false for any other name (nothing is written) or a failed conversion. Synchronous.
    // The new file replaces the destination only when complete; the source is never touched.
    static bool convertAudioFromFile(const std::string& source, const std::string& destination,
                                     const std::string& format);

    // Exports the first audio track of the video into newFile, in the format its extension
    // names (".wav" PCM, ".m4a" AAC...; AAC in MPEG-4 for other names). Exactly one callback.
    static void
    fetchVideoBackgroundAudioWithVideoUrl(const std::string& videoUrl, const std::string& newFile,
                                          std::function<void(const std::string& path)> completion,
                                          std::function<void()> failed);

    // The video's first frame, turned upright, as PNG; nullptr when none can be made.
    static std::shared_ptr<VxImage> getScreenShotImageFromVideoPath(const std::string& path);

    // Exports whole seconds [from, to) of the source; success only on completion.
    static void cutAudio(const std::string& source, double fromTime, double toTime,
                         const std::string& outputPath, std::function<void()> success);
    // B, then A after B's end.
    static void addAudio(const std::string& a, const std::string& b, const std::string& outputPath,
                         std::function<void()> failed, std::function<void()> success);
    // A and B from the start on two tracks, their volumes rising from 0.05 (A) and 0.1 (B) to 1
    // over their lengths.
    static void mixAudios(const std::string& a, const std::string& b, const std::string& outputPath,
                          std::function<void()> success, std::function<void()> failed);
    // Re-exports the source as M4A through the temporary output, then puts it at the source's
    // path with ".m4a" in place of its last four characters, removing the source once the new
    // file is there.
    static void convertM4aAudioFilePath(const std::string& source,
                                        const std::string& outputFilePath,
                                        std::function<void(const std::string& path)> complete,
                                        std::function<void(const std::string& error)> failed);
    void compressAudioFilePath(const std::string& source, const std::string& outputFilePath);

    // The songs of the user's music folder.
    static VxFileModelList fetchItunesMusics();
    static VxFileModelPtr resolverMediaItem(const media::MusicItem& item);

    // Whether the date (seconds since 1970) falls on today's local calendar day.
    static bool isToday(double secondsSince1970);
    // Removes every entry of the caches folder; fails ("pathError") when it is not a folder.
    static fnd::Status cleanCache();

    // Duration texts, defined with the duration helpers.
    static std::string audioDurationString(double seconds);
    static std::string audioDurationFromUrl(const std::string& pathOrUrl);
};
