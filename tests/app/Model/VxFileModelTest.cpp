/*
 * Covers the clip record: its defaults, its ids, its deep copy and the conversion of raw numbers
 * to its enums. A clip built with the plain constructor has no position and a delay of 1, while
 * make places it at time zero with no delay and stamps its index with the current second. A deep
 * copy keeps the id of its source, so two objects can stand for the same clip, yet each owns its
 * effect records and buttons.
 */
#include "Model/VxFileModel.h"
#include "Model/VxEditType.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

int64_t nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

TEST(VxFileModel, PlainInitialiserGivesTheTableDefaults)
{
    VxFileModel m;
    EXPECT_FALSE(m.title);
    EXPECT_FALSE(m.index);
    EXPECT_FALSE(m.startTime);
    EXPECT_FALSE(m.posOnTrack);
    EXPECT_DOUBLE_EQ(m.totalTime, 1.0);
    EXPECT_DOUBLE_EQ(m.scale, 1.0);
    EXPECT_EQ(m.scene, 11);
    EXPECT_DOUBLE_EQ(m.pitchRate, 1.0);
    EXPECT_DOUBLE_EQ(m.reverbsDryWetMix, 0.5);
    EXPECT_DOUBLE_EQ(m.distortionDryWetMix, 50.0);
    EXPECT_FLOAT_EQ(m.delayTime, 1.0f);
    EXPECT_FLOAT_EQ(m.delayFeedback, 50.0f);
    EXPECT_FLOAT_EQ(m.delayDryWetMix, 50.0f);
    EXPECT_EQ(m.equalizerValues, std::vector<float>(10, 0.0f));
    EXPECT_EQ(m.equalizerType, EqualizerType::None);
    EXPECT_EQ(m.dataSource, VxDataSource::dsImport);
    EXPECT_EQ(m.trackNum, 1);
    EXPECT_DOUBLE_EQ(m.fadeInEffectItem->duration, 0);
    EXPECT_DOUBLE_EQ(m.rateEffectItem->rate, 1.0);
    EXPECT_DOUBLE_EQ(m.volumeEffectItem->volume, 1.0);
    EXPECT_DOUBLE_EQ(m.cellHeight, 81);
    EXPECT_FALSE(m.cellReuserIndentifier);
    EXPECT_FALSE(m.isHide);
}

TEST(VxFileModel, DesignatedInitialiserPlacesTheClipAtZeroWithoutDelay)
{
    // Read before the clip is made, so index can be held between two clock readings. An exact
    // comparison would fail whenever the second changes in between.
    const int64_t before = nowSeconds();
    auto m =
        VxFileModel::make("Song", "/d/song.mp3", "00:03", "1.00 KB", "2024-01-02", {}, true, false);
    EXPECT_EQ(*m->title, "Song");
    EXPECT_EQ(*m->filePath, "/d/song.mp3");
    EXPECT_TRUE(m->showMore);
    EXPECT_EQ(m->startTime, 0.0);
    EXPECT_EQ(m->initStartTime, 0.0);
    EXPECT_EQ(m->posOnTrack, 0.0);
    EXPECT_EQ(m->initPosOnTrack, 0.0);
    // The end stays unset although the start is given, so code reading a new clip must handle an
    // empty endTime.
    EXPECT_FALSE(m->endTime);
    EXPECT_FALSE(m->initEndTime);
    EXPECT_FALSE(m->videoFilePath);
    EXPECT_FLOAT_EQ(m->delayTime, 0.0f);
    ASSERT_TRUE(m->index);
    EXPECT_GE(*m->index, before);
    EXPECT_LE(*m->index, nowSeconds());
}

TEST(VxFileModel, EveryNewItemTakesTheNextId)
{
    VxFileModel a;
    VxFileModel b;
    auto c = VxFileModel::make({}, {}, {}, {}, {}, {}, false, false);
    // Adjacent ids hold only while no other clip is made between the two. For c the check is
    // looser, which lets make use up more than one id.
    EXPECT_EQ(b.id, a.id + 1);
    EXPECT_GT(c->id, b.id);
}

TEST(VxFileModel, DeepCopyKeepsIdentityAndOwnsNewEffectRecords)
{
    auto src = VxFileModel::make("Clip", "/d/a.m4a", "00:10", "2 KB", "", {}, false, true);
    auto button = std::make_shared<BtnData>();
    button->name = "编辑";
    button->code = 1;
    src->buttonInfo.push_back(button);
    src->index = 1700000000;
    src->startTime = 1.5;
    src->endTime = 8.0;
    src->fadeInEffectItem->duration = 2.5;
    src->rateEffectItem->rate = 1.5;
    src->rateEffectItem->endTime = 4;
    src->volumeEffectItem->volume = 0.8;
    src->equalizerValues[3] = 4.5f;
    src->dataSource = VxDataSource::Separator;
    // The played flag and the player belong to the running object. They are set here so that the
    // checks below can show that the copy starts without them.
    src->played = true;
    src->graphPlayer = std::make_shared<int>(1);

    auto copy = src->deepCopy();
    EXPECT_EQ(copy->id, src->id);
    EXPECT_EQ(copy->index, src->index);
    EXPECT_EQ(copy->startTime, 1.5);
    EXPECT_EQ(copy->endTime, 8.0);
    EXPECT_DOUBLE_EQ(copy->fadeInEffectItem->duration, 2.5);
    EXPECT_DOUBLE_EQ(copy->rateEffectItem->rate, 1.5);
    EXPECT_DOUBLE_EQ(copy->rateEffectItem->endTime, 4);
    EXPECT_DOUBLE_EQ(copy->volumeEffectItem->volume, 0.8);
    EXPECT_FLOAT_EQ(copy->equalizerValues[3], 4.5f);
    EXPECT_EQ(copy->dataSource, VxDataSource::Separator);
    EXPECT_TRUE(copy->selected);
    EXPECT_FALSE(copy->played);
    EXPECT_FALSE(copy->graphPlayer);
    ASSERT_EQ(copy->buttonInfo.size(), 1u);
    // The button in the list is cloned as well, so the pointers differ while the code stays 1.
    EXPECT_NE(copy->buttonInfo[0], button);
    EXPECT_EQ(copy->buttonInfo[0]->code, 1);

    EXPECT_NE(copy->fadeInEffectItem, src->fadeInEffectItem);
    // Writes go to the copy and the source is read back. A shared effect record would show 9 here
    // instead of 2.5.
    copy->fadeInEffectItem->duration = 9;
    copy->volumeEffectItem->volume = 0.1;
    EXPECT_DOUBLE_EQ(src->fadeInEffectItem->duration, 2.5);
    EXPECT_DOUBLE_EQ(src->volumeEffectItem->volume, 0.8);
}

TEST(RawValues, AcceptOnlyTheirCases)
{
    struct Case
    {
        int64_t raw;
        bool eq, source, edit;
    };
    // The rows sit on both sides of each limit. Equalizer types and data sources end at 5, so 6 is
    // refused by those two but is still an edit type; edit types run on to 26, and 27 is refused
    // by all three.
    for (const Case& c : {Case{-1, false, false, false}, Case{0, true, true, true},
                          Case{5, true, true, true}, Case{6, false, false, true},
                          Case{26, false, false, true}, Case{27, false, false, false}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(equalizerTypeFromRaw(c.raw).has_value(), c.eq);
        EXPECT_EQ(dataSourceFromRaw(c.raw).has_value(), c.source);
        EXPECT_EQ(editTypeFromRaw(c.raw).has_value(), c.edit);
    }
    EXPECT_EQ(editTypeFromRaw(15), VxEditType::delete_);
    EXPECT_EQ(editTypeFromRaw(26), VxEditType::fx);
}
