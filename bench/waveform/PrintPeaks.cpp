// The waveform's first display as a whole process: loads the summary of a sound file (decoding
// it when the home's cache has none) and writes the peaks of a plot of the whole file.
//   tembrix-peaks HOME FILE POINTS OUT.txt
#include "foundation/Paths.h"
#include "media/WaveformSummary.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: tembrix-peaks HOME FILE POINTS OUT.txt\n");
        return 2;
    }
    fnd::Paths::setHome(argv[1]);
    auto s = media::WaveformSummary::load(argv[2]);
    if (!s) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
    }
    FILE* out = std::fopen(argv[4], "w");
    if (!out) return 1;
    for (float p : (*s)->peaks(0, (*s)->duration(), std::atoi(argv[3])))
        std::fprintf(out, "%.4f\n", double(p));
    return std::fclose(out) == 0 ? 0 : 1;
}
