/*
 * Drives VxAudioGraphCtrlWithTimer on a virtual clock and checks its position reports, its
 * computed end and the nodes it builds. mixPlay makes the first report itself, then a timer
 * delivers positions until the end is reached and the player stops on its own. Tests that wait for
 * the end go through runToEnd(), while the others inspect trackNodes or pulled samples directly
 * after play(). trackNodes is indexed by track, then by clip, and is emptied by stop().
 */
#include "Engine/VxAudioGraphCtrlWithTimer.h"
#include "PlayerTestRig.h"
#include "audio/Engine.h"
#include "audio/nodes/DelayNode.h"
#include "audio/nodes/FilePlayerNode.h"
#include "audio/nodes/ReverbNode.h"

using namespace playertest;

namespace {

// Collects what the player reports. A test that plays more than once has to clear reports in
// between, because play() only appends.
class TimedPlayer : public PlayerTest
{
protected:
    VxAudioGraphCtrlWithTimer ctrl;
    std::vector<double> reports;

    bool play(const std::vector<VxFileModelList>& tracks, double from)
    {
        return ctrl.mixPlay(
            nullptr, tracks, false, [this](double v) { reports.push_back(v); }, from);
    }
    // Lets the progress timer run on the virtual clock until the player stops itself.
    void runToEnd()
    {
        fnd::RunLoop::main().runUntil([this] { return !ctrl.inProgressing; }, 600);
        // Keeps the clock going after the stop, so that a timer left running would add further
        // reports and be noticed.
        for (int i = 0; i < 5; ++i)
            fnd::VirtualClock::advance(0.1), turn();
    }
};

TEST_F(TimedPlayer, ReportsPositionsThenTheEndOnceAndStops)
{
    // Both tracks end at 20 s, 0 + 20 and 12 + 8, and the end must still be reported once.
    ASSERT_TRUE(play({{clip(stairs, 0, 0, 20)}, {clip(stairs, 12, 0, 8)}}, 0));
    EXPECT_EQ(ctrl.allTracksMaxSecond, 20);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0); // fired at once
    runToEnd();
    EXPECT_FALSE(ctrl.inProgressing);
    EXPECT_FALSE(ctrl.timer);
    ASSERT_GE(reports.size(), 190u);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 20.0), 1);
    EXPECT_EQ(reports.back(), 20);
    // Leaves out the first and last reports: what lies between must grow strictly and stay below
    // the end, so no position is repeated.
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_GT(reports[i], reports[i - 1]);
        EXPECT_LT(reports[i], 20);
    }
    EXPECT_EQ(ctrl.currentPlayPos, 0);
}

TEST_F(TimedPlayer, EveryClipEndsSoThePlayerEnds)
{
    // Each row gives a clip's times and rate and the end that follows: position + range / rate.
    // Rate 0 gives 1 + 0.5 / 0.1 = 6, and a negative rate also counts as 0.1, so 1 / 0.1 = 10. The
    // whole file counts as 2 s, so a clip at 0.5 that starts at 1 ends at 0.5 + 1 = 1.5.
    struct Case
    {
        const char* name;
        std::optional<double> pos, start, end;
        double rate;
        double expectedEnd;
    } cases[] = {
        {"rate 0 counts as 0.1", 1, 0, 0.5, 0, 6},
        {"negative rate", 0, 0, 1, -2, 10},
        {"no times: the whole file from 0", std::nullopt, std::nullopt, std::nullopt, 1, 2},
        {"no end: to the end of the file", 0.5, 1, std::nullopt, 1, 1.5},
        {"empty range", 0, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        reports.clear();
        auto item = clip(stairs, c.pos, c.start, c.end);
        item->rateEffectItem->rate = c.rate;
        ASSERT_TRUE(play({{item}}, 0)) << c.name;
        EXPECT_NEAR(ctrl.allTracksMaxSecond, c.expectedEnd, 1e-9) << c.name;
        runToEnd();
        EXPECT_FALSE(ctrl.inProgressing) << c.name;
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_NEAR(reports.back(), c.expectedEnd, 1e-9) << c.name;
    }
    reports.clear();
    ASSERT_TRUE(play({}, 0)); // no tracks at all
    runToEnd();
    // With nothing to play, start and end coincide at 0 and give a single report.
    EXPECT_EQ(reports, std::vector<double>{0});
}

TEST_F(TimedPlayer, AFailingFileReportsMinus200AndPlaysNothing)
{
    // The first clip of the track is playable, but the missing second one makes the whole call
    // fail before a timer exists. -200 is the sole report, with no position before it.
    EXPECT_FALSE(
        play({{clip(stairs, 0, 0, 1), clip((home.path / "gone.mp3").string(), 1, 0, 1)}}, 0));
    EXPECT_EQ(reports, std::vector<double>{-200});
    EXPECT_FALSE(ctrl.inProgressing);
    EXPECT_FALSE(ctrl.timer);
}

TEST_F(TimedPlayer, StartsEachClipAfterItsGapFromThePlayPosition)
{
    // The gap is 0.5 - 0.1 = 0.4 s, or 3200 frames at 8 kHz, counted from the first frame pulled.
    // The second clip follows 0.05 s later and doesn't move the onset.
    ASSERT_TRUE(play({{clip(stairs, 0.5, 0, 1)}, {clip(stairs, 0.55, 1, 2)}}, 0.1));
    std::vector<float> out = pull(kRate);
    EXPECT_EQ(audiotest::onset(out), 3200); // 0.4 s
    ctrl.stop();
    EXPECT_FALSE(ctrl.engine->isRunning());
    EXPECT_TRUE(ctrl.trackNodes.empty());
}

TEST_F(TimedPlayer, BuildsTheReverbIntoEveryChainAndKeepsItStarted)
{
    auto dry = clip(stairs, 0, 0, 1);
    auto wet = clip(stairs, 0, 0, 1);
    wet->reverbFlag = 1;
    wet->scene = 11;
    wet->reverbsDryWetMix = 0.8;
    ASSERT_TRUE(play({{dry}, {wet}}, 0));
    ASSERT_EQ(ctrl.trackNodes.size(), 2u);
    for (const auto& track : ctrl.trackNodes)
        ASSERT_EQ(track.size(), 1u);
    // A clip without the reverb flag still gets a mix of 50 here, whereas VxAudioGraphCtrl leaves
    // such a clip fully dry.
    EXPECT_FLOAT_EQ(ctrl.trackNodes[0][0].reverb->effectiveWetDryMix(), 50); // a half-wet copy
    EXPECT_FLOAT_EQ(ctrl.trackNodes[1][0].reverb->effectiveWetDryMix(), 80);
    EXPECT_FALSE(ctrl.trackNodes[0][0].delay); // delay off: not in the graph
}

TEST_F(TimedPlayer, TrackVolumeIsStoredAndLeavesMutedClipsSilent)
{
    auto loud = clip(stairs, 0, 0, 1);
    auto muted = clip(stairs, 0, 0, 1);
    muted->mute = 1;
    ASSERT_TRUE(play({{loud, muted}, {clip(stairs, 0, 0, 1)}}, 0));
    // Here the setter writes the volume into the records too, the muted clip's included, but that
    // clip's player stays at 0.
    ctrl.setTrackVolume(0, 0.25);
    EXPECT_DOUBLE_EQ(loud->volumeEffectItem->volume, 0.25);
    EXPECT_DOUBLE_EQ(muted->volumeEffectItem->volume, 0.25);
    EXPECT_FLOAT_EQ(ctrl.trackNodes[0][0].player->volume(), 0.25f);
    EXPECT_EQ(ctrl.trackNodes[0][1].player->volume(), 0.0f);
    EXPECT_FLOAT_EQ(ctrl.trackNodes[1][0].player->volume(), 1.0f);
    // With two tracks, 2 and -2 are out of range and change nothing, while -1 below means all
    // tracks.
    ctrl.setTrackVolume(2, 0.5);
    ctrl.setTrackVolume(-2, 0.5);
    EXPECT_FLOAT_EQ(ctrl.trackNodes[1][0].player->volume(), 1.0f);
    ctrl.setTrackVolume(-1, 0.5);
    EXPECT_FLOAT_EQ(ctrl.trackNodes[1][0].player->volume(), 0.5f);
    EXPECT_EQ(ctrl.trackNodes[0][1].player->volume(), 0.0f);
}

} // namespace
