/*
 * Renders a trimmed, slowed clip to a sound file and judges by loudness which stretch of the
 * source is heard, and when. A source with a known tone goes into an editor session, the speed is
 * changed there, and the session's own rows are then mixed and read back as mono samples. The
 * clip's values are checked before the mix, so a wrong edit shows up apart from a wrong rendering.
 */
#include "Document/VxEditorSession.h"

#include "app/Document/SessionEdits.h"

#include "Engine/VxAudioGraphCtrl.h"
#include "Storage/VxFilePathManager.h"

#include "audio/TestDevice.h"
#include "media/AudioFileReader.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int kRate = 8000;

// 10 s of sound: silence, a tone from 1.3 s to 7.6 s, silence.
std::string writeToneBetweenSilences(const std::string& path)
{
    std::vector<float> samples(10 * kRate, 0.0f);
    const auto tone = audiotest::sine(440, kRate, 10 * kRate, 1);
    // The loop fills samples 10400 up to, not including, 60800; the tone is read at the same index
    // it is written to.
    for (size_t i = size_t(1.3 * kRate); i < size_t(7.6 * kRate); ++i)
        samples[i] = tone[i];
    EXPECT_TRUE(audiotest::writeSoundFile(path, samples, kRate, 1));
    return path;
}

// The mix of the rows as mono samples at kRate.
std::vector<float> renderMono(const VxTrackList& rows, const std::string& out)
{
    VxAudioGraphCtrl ctrl{std::make_shared<audio::TestDevice>()};
    double last = 0;
    ctrl.mixSave(
        out, rows, [&](double p) { last = p; }, false, false);
    // Because last starts at 0, this also fails when the progress callback is never called.
    EXPECT_EQ(last, 1.0);
    auto reader = media::AudioFileReader::open(out, {kRate, 1});
    EXPECT_TRUE(reader) << reader.message();
    // EXPECT_TRUE does not stop the function, so a reader that failed to open must not be
    // dereferenced below.
    if (!reader) return {};
    std::vector<float> samples(size_t((*reader)->frames()));
    (*reader)->read(samples.data(), (*reader)->frames());
    return samples;
}

double rmsBetween(const std::vector<float>& v, double from, double to)
{
    return audiotest::rms(v, size_t(from * kRate), size_t(to * kRate));
}

} // namespace

// A clip trimmed to start at 1.3 s of its file and slowed to 0.5 plays the same 1.3 ... 7.6 s
// of the file, twice as long: tone from its left edge to its right edge.
TEST(ClipValues, SlowerSpeedPlaysTheTrimmedStretchOfTheFile)
{
    TempHome home;
    std::filesystem::create_directories(VxFilePathManager::documentsDir());
    const std::string file = writeToneBetweenSilences(VxFilePathManager::documentsDir() + "/t.wav");
    auto clip = VxFileModel::make("t", file, {}, {}, {}, {}, false, false);
    clip->initStartTime = 0;
    clip->initEndTime = 10;
    clip->startTime = 1.3;
    clip->endTime = 7.6;
    clip->posOnTrack = 2;
    // The untrimmed file would begin at 2 - 1.3 = 0.7 on the track.
    clip->initPosOnTrack = 0.7;
    auto project = VxProjectModel::make();
    project->trackDataArray = {{clip}};
    auto s = sessiontest::openSession(project);

    ASSERT_TRUE(s->setClipSpeed(0, clip, 0.5));
    const auto& c = *s->dataArray.at(0).at(0);
    EXPECT_NEAR(*c.startTime, 1.3, 1e-9);
    EXPECT_NEAR(*c.endTime, 7.6, 1e-9);
    EXPECT_NEAR(*c.posOnTrack, 2, 1e-9);
    // 6.3 s of the file at half speed last 6.3 / 0.5 = 12.6 s, so the clip ends at 14.6 on the
    // track.
    EXPECT_NEAR(VxEditorSession::trackLength(c), 12.6, 1e-9);

    const auto mix = renderMono(s->dataArray, (home.path / "mix.caf").string());
    // RMS of a sine with peak 0.5, about 0.354. The windows below stay at least 0.1 s away from
    // the clip's edges at 2 and 14.6.
    const double tone = 0.5 / std::sqrt(2.0);
    EXPECT_LT(rmsBetween(mix, 0, 1.9), 0.01);
    EXPECT_GT(rmsBetween(mix, 2.1, 3.3), tone / 2) << "the clip starts with the tone";
    EXPECT_GT(rmsBetween(mix, 13.4, 14.5), tone / 2) << "and ends with it";
    EXPECT_LT(rmsBetween(mix, 14.8, 20), 0.01);
}
