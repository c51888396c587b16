#pragma once

#include "foundation/Result.h"
#include "media/AudioFileReader.h"
#include "media/AudioFileWriter.h"

#include <string>

namespace media {

// Converts the first audio stream of `source` into a new file of the given type and encoding
// at `output` rate and channels (0 keeps the source's). Runs on the calling thread in constant
// memory; the new file replaces `destination` only once it is complete, and the source is
// never touched.
fnd::Status convertAudioFile(const std::string& source, const std::string& destination,
                             AudioFileFormat format, PcmFormat output = {});

} // namespace media
