#pragma once

#include "foundation/Result.h"
#include "media/AudioFileReader.h"
#include "media/AudioFileWriter.h"

#include <functional>
#include <string>

namespace media {

// Converts the first audio stream of `source` into a new file of the given type and encoding
// at `output` rate and channels (0 keeps the source's). Runs on the calling thread in constant
// memory; the new file replaces `destination` only once it is complete, and the source is
// never touched. `progress` hears the fraction done after each block; when it answers false
// the conversion stops and fails.
fnd::Status convertAudioFile(const std::string& source, const std::string& destination,
                             AudioFileFormat format, PcmFormat output = {},
                             const std::function<bool(double)>& progress = {});

} // namespace media
