#pragma once

#include "foundation/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// A picture in memory: 8-bit RGBA, not premultiplied, rows from the top.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The first frame of a file's video, turned as the video's display matrix says, so films
// shot upright come out upright. Safe from any thread.
fnd::Result<Image> firstVideoFrame(const std::string& path);

// The cover picture stored in a file (an attached picture stream), e.g. a song's artwork.
fnd::Result<Image> attachedPicture(const std::string& path);

// The picture scaled to fit inside width x height, keeping its proportions.
Image scaledToFit(const Image& image, int width, int height);

fnd::Result<std::vector<uint8_t>> encodePng(const Image& image);
// Written to a temporary file and moved into place.
fnd::Status writePng(const Image& image, const std::string& path);

} // namespace media
