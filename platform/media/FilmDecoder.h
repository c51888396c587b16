#pragma once

#include "foundation/Result.h"
#include "media/VideoFrameSource.h"

#include <memory>
#include <string>

namespace media {

// What a film holds, read when it is opened.
struct FilmInfo
{
    int naturalWidth = 0; // as stored, before rotation
    int naturalHeight = 0;
    int rotation = 0;     // degrees clockwise (0, 90, 180, 270) that make the picture upright
    double frameRate = 0; // frames a second
    double duration = 0;  // seconds of picture
    bool hasSound = false;

    int uprightWidth() const { return rotation % 180 ? naturalHeight : naturalWidth; }
    int uprightHeight() const { return rotation % 180 ? naturalWidth : naturalHeight; }
};

// Decodes the first video stream of a film on a thread of its own, a few frames ahead, into
// upright BGRA frames of the size asked for. Every function may be called from any thread.
class FilmDecoder
{
public:
    // Opens the film and starts decoding from its start. Fails with a reason when the file
    // cannot be read or holds no moving picture.
    static fnd::Result<std::unique_ptr<FilmDecoder>> open(const std::string& path,
                                                          int queuedFrames = 4);
    ~FilmDecoder(); // ends the thread
    FilmDecoder(const FilmDecoder&) = delete;
    FilmDecoder& operator=(const FilmDecoder&) = delete;

    const FilmInfo& info() const { return film; }

    // The upright pixel size of frames decoded from now on; 0 or less keeps the natural size.
    void setOutputSize(int width, int height);
    // Drops what is queued and decodes from the frame showing at `seconds`: from the keyframe
    // before it, dropping the frames before.
    void seek(double seconds);
    // Takes the frames due by `seconds` and returns the last of them; null when none is due.
    std::shared_ptr<const VideoFrame> takeFrameDue(double seconds);
    // The time of the next queued frame; negative when none is queued.
    double nextFrameTime() const;
    // True once the last frame of the film has been taken.
    bool atEnd() const;
    // Waits (real time) until the frame showing at `dueAt` has been decoded (any frame when
    // negative), the queue is full or the end is reached; false on timeout.
    bool waitForFrame(double timeoutSeconds, double dueAt = -1) const;

private:
    struct State;
    FilmDecoder() = default;
    FilmInfo film;
    std::shared_ptr<State> state;
};

} // namespace media
