// Sound files with tags and pictures, and playlists named as sound files. The first byte picks
// the file's extension, the rest is the file. The music folder's listing, the probe, the
// reader and the cover picture each end; what they give is consistent: a title the library can
// store, a picture whose pixels fill it, a reader that seeks where asked.
#include "fuzz/FuzzCheck.h"

#include "foundation/Utf8.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "media/MusicLibrary.h"
#include "media/StillImage.h"

#include <array>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 8> kExtensions = {".wav", ".mp3", ".m4a", ".flac",
                                                    ".ogg", ".aac", ".mp4", ".m3u8"};
// Longer sounds are read in part.
constexpr int64_t kMostFrames = int64_t(1) << 20;

void checkReader(const std::string& path)
{
    auto opened = media::AudioFileReader::open(path);
    if (!opened) {
        fuzzCheck(!opened.message().empty(), "a refused sound says why");
        return;
    }
    media::AudioFileReader& reader = **opened;
    fuzzCheck(reader.channels() > 0 && reader.sampleRate() > 0 && reader.frames() >= 0,
              "an open sound has channels, a rate and a length");
    const int64_t block = 4096;
    std::vector<float> samples(size_t(block) * size_t(reader.channels()));
    int64_t total = 0;
    while (total <= kMostFrames) {
        const int64_t n = reader.read(samples.data(), block);
        fuzzCheck(n >= 0 && n <= block, "a read gives at most what was asked");
        if (n == 0) break;
        total += n;
    }
    const int64_t middle = reader.frames() / 2;
    if (reader.seek(middle)) fuzzCheck(reader.position() == middle, "a seek lands where asked");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path folder = fuzzFolder("audio");
    if (size == 0) return 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        fs::remove(e.path(), ec);
    const fs::path file =
        folder / (std::string("sound") + kExtensions[data[0] % kExtensions.size()]);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    for (const media::MusicItem& song : media::querySongs(folder))
        fuzzCheck(fnd::isStorableText(song.title), "a song's title can be stored");
    (void)media::probe(file.string());
    if (auto picture = media::attachedPicture(file.string()))
        fuzzCheck(picture->width > 0 && picture->height > 0 &&
                      picture->rgba.size() == size_t(picture->width) * picture->height * 4,
                  "a cover picture's pixels fill it");
    checkReader(file.string());
    return 0;
}
