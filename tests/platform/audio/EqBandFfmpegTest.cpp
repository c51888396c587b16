/*
 * Filters the same second of noise with EqBandNode and with ffmpeg, and compares the two sample by
 * sample. The noise goes to ffmpeg as a file and to the rig as a vector, so whatever writing the
 * file loses counts towards the difference.
 */
#include "NodeTestRig.h"
#include "audio/nodes/EqBandNode.h"
#include "media/AudioFileReader.h"
#include "media/AudioFileWriter.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace audio;
using namespace audiotest;

// The same peaking band through ffmpeg's "equalizer" filter: the difference stays 60 dB below.
TEST(EqBand, BoostedBandMatchesFfmpegEqualizer)
{
    TempHome home;
    const std::string in = (home.path / "noise.wav").string();
    const std::string ref = (home.path / "ref.wav").string();
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-0.25f, 0.25f);
    std::vector<float> noise(44100);
    for (float& v : noise)
        v = dist(rng);
    {
        auto w = media::AudioFileWriter::create(in, 44100, 1);
        ASSERT_TRUE(w) << w.message();
        ASSERT_TRUE((*w)->write(noise.data(), 44100));
        ASSERT_TRUE((*w)->finish());
    }
    struct Band
    {
        float freq, width, gain;
    };
    for (Band b : {Band{1000, 128, 9}, Band{125, 32, -12}, Band{8000, 1000, 6}}) {
        char filter[128];
        snprintf(filter, sizeof filter, "equalizer=f=%g:t=h:w=%g:g=%g", b.freq, b.width, b.gain);
        // Float output keeps the reference free of integer rounding and clipping.
        ASSERT_TRUE(fixtures::ffmpeg({"-i", in, "-af", filter, "-c:a", "pcm_f32le", ref}));
        auto r = media::AudioFileReader::open(ref);
        ASSERT_TRUE(r) << r.message();
        std::vector<float> expected(44100);
        ASSERT_EQ((*r)->read(expected.data(), 44100), 44100);

        ChainRig rig(noise, {EqBandNode::make(b.freq, b.width, b.gain)}, {44100, 1});
        auto out = rig.render(44100, 1234);
        std::vector<float> diff(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            diff[i] = out[i] - expected[i];
        // -60 dB means the error's rms is below a thousandth of the reference's.
        EXPECT_LT(20 * std::log10(rms(diff) / rms(expected)), -60) << b.freq;
        // diff is reused to compare with the unfiltered noise. Without this check, two sides that
        // both left the noise alone would agree perfectly and pass.
        for (size_t i = 0; i < out.size(); ++i)
            diff[i] = out[i] - noise[i];
        EXPECT_GT(20 * std::log10(rms(diff) / rms(noise)), -30) << "the band changed the sound";
    }
}
