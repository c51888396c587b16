/*
 * Checks solo and mute twice over: by the flags on the clips and by the sound of the rendered mix.
 * Clips are made with toneClip, which notes the tone of each file in a map; expectTrue renders the
 * lanes and looks for that tone at the clip's place. The shared case tables supply the presses and
 * the expected lanes, and a map here ties each edit case to its session call by name. The edit
 * cases repeat both checks before the edit, after it, after its undo and after its redo.
 */
#include "app/Document/SessionEdits.h"
#include "app/Document/SoloCases.h"

#include "Engine/VxAudioGraphCtrl.h"

#include "audio/TestDevice.h"
#include "media/AudioFileReader.h"
#include "support/audio/Fixtures.h"

#include <map>

using namespace sessiontest;

namespace {

struct Solo : SessionTest
{
    using SessionTest::open;
    // The render check looks up each clip here and throws for a file that toneClip did not make.
    std::map<std::string, double> hz; // file path -> tone

    VxFileModelPtr toneClip(const std::string& name, double frequency, double pos)
    {
        const std::string path = toneFile(name, frequency);
        hz[path] = frequency;
        auto c = VxFileModel::make(name, path, {}, {}, {}, {}, false, false);
        c->id = IdGenerater::shared().next();
        c->posOnTrack = c->initPosOnTrack = pos;
        c->startTime = c->initStartTime = 0;
        c->endTime = c->initEndTime = c->totalTime = 2;
        return c;
    }
    // Takes bare lanes. The using declaration above keeps the base's open for a project visible
    // beside it.
    void open(std::vector<VxFileModelList> rows)
    {
        auto p = VxProjectModel::make();
        p->trackDataArray = std::move(rows);
        SessionTest::open(p);
    }
    // The toolbar's press: the new state is the opposite of the lane's.
    void press(Press type, size_t lane)
    {
        // The first clip speaks for the lane, so the lane must exist and hold at least one clip.
        // Any value but 1 counts as off.
        const auto& first = *s->dataArray.at(lane).front();
        if (type == Press::solo)
            s->setLaneSolo(lane, first.solo != 1);
        else
            s->setLaneMute(lane, first.mute != 1);
    }
    // Each lane by its first clip's title.
    std::string lanes()
    {
        return laneStates(s->dataArray, [](const VxFileModel& c) { return c.title.value_or("?"); });
    }
    // Every clip of a lane has the lane's state, and the mix plays exactly the clips that are
    // not muted.
    void expectTrue(const std::string& step)
    {
        SCOPED_TRACE(step);
        for (size_t i = 0; i < s->dataArray.size(); ++i)
            for (auto& c : s->dataArray[i]) {
                EXPECT_EQ(c->solo, s->dataArray[i].front()->solo) << "lane " << i;
                EXPECT_EQ(c->mute, s->dataArray[i].front()->mute) << "lane " << i;
            }
        const std::string out = (home.path / "mix.caf").string();
        VxAudioGraphCtrl render{std::make_shared<audio::TestDevice>()};
        double last = 0;
        render.mixSave(
            out, s->dataArray, [&](double p) { last = p; }, false, false);
        // Progress stays at 0 or stops short if the render doesn't finish, and then the file isn't
        // worth measuring.
        ASSERT_EQ(last, 1.0);
        // Read as mono at 44100 Hz, so a time in seconds times 44100 is an index into the mix.
        auto reader = media::AudioFileReader::open(out, {44100, 1});
        ASSERT_TRUE(reader) << reader.message();
        std::vector<float> mix(size_t((*reader)->frames()));
        (*reader)->read(mix.data(), (*reader)->frames());
        for (auto& row : s->dataArray)
            for (auto& c : row) {
                // Leaves out 0.05 s at each end of the 2-second clip: one at 5 s is measured from
                // 5.05 to 6.95 s.
                const double from = *c->posOnTrack + 0.05, to = *c->posOnTrack + 1.95;
                const double a = audiotest::amplitude(mix, 44100, hz.at(*c->filePath),
                                                      size_t(from * 44100), size_t(to * 44100));
                // The tones are written at 0.5. Under 0.02 counts as silent and over 0.2 as heard,
                // which leaves room for a change of gain in the mix. Clips that sound together
                // need different tones, or a heard one would hide that another is muted.
                if (c->mute == 1)
                    EXPECT_LT(a, 0.02) << *c->title << " at " << *c->posOnTrack << " is muted";
                else
                    EXPECT_GT(a, 0.2) << *c->title << " at " << *c->posOnTrack << " is heard";
            }
    }
};

class SoloMute : public Solo, public ::testing::WithParamInterface<SoloMuteCase>
{
};

TEST_P(SoloMute, LanesAndTheRecordedListsAgree)
{
    const auto& c = GetParam();
    std::vector<VxFileModelList> rows;
    for (size_t i = 0; i < c.lanes; ++i) {
        // One tone will do for all lanes, since this test reads the flags and renders nothing.
        rows.push_back({toneClip("l" + std::to_string(i), 440, 0)});
        // A second clip shows whether a press reaches the whole lane and not just its first clip.
        if (i == 1 && c.lanes == 3) rows.back().push_back(toneClip("l1b", 440, 5));
    }
    open(rows);
    const size_t before = cmdCount();
    for (auto [type, lane] : c.presses)
        press(type, lane);
    for (size_t i = 0; i < c.lanes; ++i)
        for (auto& clip : s->dataArray[i]) {
            EXPECT_EQ(clip->solo, c.solo[i]) << "lane " << i;
            EXPECT_EQ(clip->mute, c.mute[i]) << "lane " << i;
        }
    // One command for each press, even when it changes several lanes.
    EXPECT_EQ(cmdCount(), before + c.presses.size());
    EXPECT_EQ(lastCmd().cmdType,
              c.presses.back().first == Press::solo ? EditCmdType::solo : EditCmdType::mute);
    EXPECT_EQ(lastCmd().parentIndex, int64_t(c.presses.back().second));
    // The lists cover all lanes, not just the pressed one: muting lane 0 of two records solo 0, 1
    // and mute 1, 0.
    EXPECT_EQ(lastCmd().soloList, c.solo);
    EXPECT_EQ(lastCmd().muteList, c.mute);

    // Undone, the lanes take the lists of the command before.
    if (c.presses.size() < 2) return;
    // With a single press no earlier command would be left to compare with.
    undo();
    const auto& q = *s->parentProject->cmdQueue;
    ASSERT_GE(q.curIndex, 0);
    // For solo on and off again, undoing the second press leads back to the first command's mute
    // list, 1, 0, 1.
    const auto& previous = *q.cmdArray[size_t(q.curIndex)];
    for (size_t i = 0; i < c.lanes; ++i)
        EXPECT_EQ(s->dataArray[i].front()->mute, previous.muteList[i]);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, SoloMute, ::testing::ValuesIn(kSoloMute),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Solo, LoadingAppliesTheCurrentCommandsSoloAndMuteToTheLanesItCovers)
{
    auto p = VxProjectModel::make();
    for (int i = 0; i < 3; ++i)
        p->trackDataArray.push_back({toneClip("l" + std::to_string(i), 440, i)});
    auto cmd = VxEditCmd::make(EditCmdType::solo, nullptr);
    // Two entries for three lanes: the third has none and must load as neither soloed nor muted.
    cmd->soloList = {1, 0};
    cmd->muteList = {0, 1};
    p->cmdQueue->pushCmd(cmd);
    open(p);
    EXPECT_EQ(s->dataArray[0][0]->solo, 1);
    EXPECT_EQ(s->dataArray[1][0]->mute, 1);
    EXPECT_EQ(s->dataArray[2][0]->solo, 0);
    EXPECT_EQ(s->dataArray[2][0]->mute, 0);
}

// Each case's edit, as the editor asks the session for it.
const std::map<std::string, std::function<void(Solo&)>> kSoloEditOf = {
    {"TheSoloedLaneLosesItsOnlyClip",
     [](Solo& t) {
         t.s->deleteClips({{1, at(*t.s, 1, 0)}});
     }},
    {"TheSoloedLaneIsDeleted", [](Solo& t) { t.s->deleteLane(1); }},
    {"AMutedLaneLosesItsOnlyClip",
     [](Solo& t) {
         t.s->deleteClips({{0, at(*t.s, 0, 0)}});
     }},
    {"AMutedLaneIsDeleted", [](Solo& t) { t.s->deleteLane(0); }},
    {"ALaneAddedWhileOneIsSoloed",
     [](Solo& t) { t.s->addClip(t.toneClip("D", 3100, 0), std::nullopt, 0); }},
    {"AClipInsertedIntoAMutedLane",
     [](Solo& t) {
         t.s->insertClip(t.toneClip("D", 3100, 0), 0, 0);
         // The lane's text names only its first clip, so it reads the same with or without D. The
         // size shows that D went into this lane, and the render then shows whether it is muted.
         ASSERT_EQ(t.s->dataArray[0].size(), 2u);
     }},
};

class SoloAfterEdits : public Solo, public ::testing::WithParamInterface<SoloEditCase>
{
};

TEST_P(SoloAfterEdits, LanesAndTheMixAgreeAfterTheEditItsUndoAndItsRedo)
{
    const auto& c = GetParam();
    const auto edit = kSoloEditOf.find(c.name);
    // A case with no edit under its name fails here instead of going through untested.
    ASSERT_NE(edit, kSoloEditOf.end()) << "no edit for " << c.name;
    // Each lane has a tone of its own, so the mix tells which of them are heard.
    open({{toneClip("A", 400, 0)}, {toneClip("B", 1000, 0)}, {toneClip("C", 2200, 0)}});
    press(c.setup.first, c.setup.second);
    // Stops here if the setup went wrong, as the later states would mean nothing.
    ASSERT_EQ(lanes(), c.before);
    expectTrue("before");
    edit->second(*this);
    EXPECT_EQ(lanes(), c.after);
    expectTrue("edited");
    undo();
    // Undo must also bring back the states of lanes the edit didn't remove. Deleting soloed B
    // leaves A and C unmuted; undone, both are muted again and B is soloed.
    EXPECT_EQ(lanes(), c.before);
    expectTrue("undone");
    redo();
    // Redo must end the solo again as the edit did, not just repeat the change to the clips.
    EXPECT_EQ(lanes(), c.after);
    expectTrue("redone");
}

INSTANTIATE_TEST_SUITE_P(Edits, SoloAfterEdits, ::testing::ValuesIn(kSoloEdits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
