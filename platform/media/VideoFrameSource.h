#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace media {

// One picture of a film, upright, as premultiplied BGRA rows (Cairo's ARGB32 on this
// machine's byte order).
struct VideoFrame
{
    int width = 0;
    int height = 0;
    int stride = 0;      // bytes a row
    int64_t index = 0;   // the frame's number in the film, from 0
    double time = 0;     // presentation time, seconds from the film's start
    double duration = 0; // seconds until the next frame
    std::vector<uint8_t> pixels;
};

// What a film view asks of the player it shows. Main thread only.
class VideoFrameSource
{
public:
    virtual ~VideoFrameSource() = default;
    // The picture due now by the player's clock: the same one until the next frame is due;
    // null while none has been decoded yet (or the film cannot be read).
    virtual std::shared_ptr<const VideoFrame> frameDueNow() = 0;
    // The upright size of the film in pixels; 0 × 0 until it is known.
    virtual int presentationWidth() const = 0;
    virtual int presentationHeight() const = 0;
    // Frames a second; 0 until known.
    virtual double nominalFrameRate() const = 0;
    // Pixel size the view shows the film at, for frames decoded from now on (0: natural).
    virtual void setPictureSize(int width, int height) = 0;
};

} // namespace media
