// Exports stems the way the stems mixer does (each stem a track, the render, then MP3 through
// AAC), as a whole process.
//   tembrix-stems-export HOME STEM...   writes HOME/Documents/bench.mp3
#include "Engine/VxMediaDuration.h"
#include "Engine/VxMixExport.h"
#include "audio/TestDevice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tembrix-stems-export HOME STEM...\n");
        return 2;
    }
    setenv("TEMBRIX_HOME", argv[1], 1);
    VxTrackList tracks;
    for (int i = 2; i < argc; ++i) {
        auto stem = VxMediaDuration::makeFromFile(argv[i], "stem", VxDataSource::Separator);
        VxMediaDuration::initTimeParams(*stem);
        tracks.push_back({stem});
    }
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    auto rendered = VxMixExport::render(ctrl, tracks, "bench", {});
    if (!rendered) return 1;
    return VxMixExport::convertOrKeep(*rendered, "bench", "mp3").converted ? 0 : 1;
}
