/*
 * Sends model objects through the keyed archive and compares what comes back. Full objects go
 * through roundTrip, while decodePartial and PartialRecord write just the chosen keys, which
 * imitates older or damaged archives. The clip helpers supply a richly filled clip and a
 * field-by-field comparison used by the clip, project and command cases. Ids come from one shared
 * source that reading can advance, so the id cases depend on the order in which ids are taken and
 * compare relative to earlier ones.
 */
#include "Model/SystemSettingModel.h"
#include "Model/VxEditCmdQueue.h"
#include "Model/VxMessageModel.h"
#include "Model/VxModel.h"
#include "Model/VxPlayListModel.h"
#include "Model/VxProjectModel.h"

#include "support/model/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace {

// Builds a clip whose values mostly stand apart from the defaults, for example scene 4 against 11
// and trackNum 3 against 1. A field forgotten by the writer or the reader then shows up as a
// mismatch. Give new archived fields a distinct value here and a line in expectSameCodedFields.
VxFileModelPtr richClip()
{
    auto m = VxFileModel::make("Clip", "/d/clip.m4a", "00:09", "3.00 KB", "2024-01-02", {}, false,
                               false);
    m->artist = "Artist";
    m->videoFilePath = "/d/clip.mp4";
    m->image = VxImage::withData({0x89, 'P', 'N', 'G'});
    m->index = 1700000000;
    m->startTime = 1.25;
    m->endTime = 7.5;
    m->initStartTime = 0.5;
    m->initEndTime = 9;
    m->initPosOnTrack = 2;
    m->posOnTrack = 3.5;
    m->videoUrl = "https://example.org/v.mp4";
    m->fadeInEffectItem->duration = 2.5;
    m->fadeOutEffectItem->duration = 1.0;
    m->rateEffectItem->rate = 1.5;
    // Set although it is not archived, so that the 0 read back proves the value was dropped.
    m->rateEffectItem->beginTime = 3;
    m->volumeEffectItem->volume = 0.8;
    m->solo = 1;
    m->mute = 1;
    m->pan = -0.25;
    m->scene = 4;
    m->pitch = 300;
    m->pitchRate = 1.25;
    m->reverbsDryWetMix = 0.3;
    m->distortion = 7;
    m->distortionDryWetMix = 20;
    m->delayTime = 0.5f;
    m->delayFeedback = -30;
    m->delayDryWetMix = 10;
    m->equalizerValues = {3.2f, 1.7f, 0, -2.4f, -4.9f, -4.9f, -2.4f, 0, 0.8f, 2.4f};
    m->equalizerType = EqualizerType::Pop;
    m->commonFlag = 1;
    m->reverbFlag = 1;
    m->distortionFlag = 1;
    m->delayFlag = 1;
    m->equalizerFlag = 1;
    m->dataSource = VxDataSource::WifiImport;
    m->fileSource = "example.org";
    m->trackNum = 3;
    m->newFlag = 1;
    return m;
}

// Compares with exact equality, since archiving must not round numbers. The id and the rate
// effect's begin time are left out; callers that care check them separately.
void expectSameCodedFields(const VxFileModel& a, const VxFileModel& b)
{
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.artist, b.artist);
    EXPECT_EQ(a.filePath, b.filePath);
    EXPECT_EQ(a.videoFilePath, b.videoFilePath);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.createTime, b.createTime);
    // Guards the dereference below. A failed assertion leaves only this helper, so the rest of the
    // fields go unchecked while the calling test runs on.
    ASSERT_TRUE(a.image && b.image);
    EXPECT_EQ(a.image->data, b.image->data);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.endTime, b.endTime);
    EXPECT_EQ(a.initStartTime, b.initStartTime);
    EXPECT_EQ(a.initEndTime, b.initEndTime);
    EXPECT_EQ(a.initPosOnTrack, b.initPosOnTrack);
    EXPECT_EQ(a.posOnTrack, b.posOnTrack);
    EXPECT_EQ(a.videoUrl, b.videoUrl);
    EXPECT_EQ(a.fadeInEffectItem->duration, b.fadeInEffectItem->duration);
    EXPECT_EQ(a.fadeOutEffectItem->duration, b.fadeOutEffectItem->duration);
    EXPECT_EQ(a.rateEffectItem->rate, b.rateEffectItem->rate);
    EXPECT_EQ(a.volumeEffectItem->volume, b.volumeEffectItem->volume);
    EXPECT_EQ(a.solo, b.solo);
    EXPECT_EQ(a.mute, b.mute);
    EXPECT_EQ(a.pan, b.pan);
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.pitchRate, b.pitchRate);
    EXPECT_EQ(a.reverbsDryWetMix, b.reverbsDryWetMix);
    EXPECT_EQ(a.distortion, b.distortion);
    EXPECT_EQ(a.distortionDryWetMix, b.distortionDryWetMix);
    EXPECT_EQ(a.delayTime, b.delayTime);
    EXPECT_EQ(a.delayFeedback, b.delayFeedback);
    EXPECT_EQ(a.delayDryWetMix, b.delayDryWetMix);
    EXPECT_EQ(a.equalizerValues, b.equalizerValues);
    EXPECT_EQ(a.equalizerType, b.equalizerType);
    EXPECT_EQ(a.commonFlag, b.commonFlag);
    EXPECT_EQ(a.reverbFlag, b.reverbFlag);
    EXPECT_EQ(a.distortionFlag, b.distortionFlag);
    EXPECT_EQ(a.delayFlag, b.delayFlag);
    EXPECT_EQ(a.equalizerFlag, b.equalizerFlag);
    EXPECT_EQ(a.dataSource, b.dataSource);
    EXPECT_EQ(a.fileSource, b.fileSource);
    EXPECT_EQ(a.trackNum, b.trackNum);
    EXPECT_EQ(a.newFlag, b.newFlag);
}

} // namespace

TEST(ModelCoding, ClipKeepsEveryCodedFieldAndItsId)
{
    auto clip = richClip();
    auto back = roundTrip(clip).asRecord<VxFileModel>();
    ASSERT_TRUE(back);
    expectSameCodedFields(*clip, *back);
    EXPECT_EQ(back->id, clip->id);
    // Tells an id taken from the archive apart from one newly handed out, which the history
    // handling for projects relies on.
    EXPECT_TRUE(back->idFromArchive);
    EXPECT_DOUBLE_EQ(back->rateEffectItem->beginTime, 0); // not archived
    // Not the 6.25 between startTime 1.25 and endTime 7.5, so reading does not work the total out
    // from the clip's times.
    EXPECT_DOUBLE_EQ(back->totalTime, 1.0);
}

TEST(ModelCoding, ClipWithoutKeysReadsEmptyTextsAndPlayableDefaults)
{
    // Takes one id to learn where the shared source stands. If this is n, the decoded clip must
    // get n + 1 and the next call n + 2, so a decode that burned a second id would be noticed.
    const int64_t before = IdGenerater::shared().next();
    auto m = decodePartial<VxFileModel>("VxFileModel", [](fnd::KeyedArchiver&) {});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, before + 1) << "one id per decoded item";
    EXPECT_EQ(IdGenerater::shared().next(), before + 2);
    EXPECT_EQ(m->title, "");
    EXPECT_EQ(m->filePath, "");
    EXPECT_EQ(m->fileSource, "");
    EXPECT_EQ(m->index, 0);
    EXPECT_EQ(m->startTime, 0.0);
    EXPECT_EQ(m->posOnTrack, 0.0);
    // An absent URL stays absent, while absent texts become empty strings.
    EXPECT_FALSE(m->videoUrl);
    ASSERT_TRUE(m->image);
    EXPECT_EQ(m->image->name, "product_music_icon");
    // Not silent, not stopped: the construction defaults, not 0.
    EXPECT_DOUBLE_EQ(m->rateEffectItem->rate, 1.0);
    EXPECT_DOUBLE_EQ(m->volumeEffectItem->volume, 1.0);
    EXPECT_DOUBLE_EQ(m->pitchRate, 1.0);
    EXPECT_EQ(m->trackNum, 1);
    EXPECT_EQ(m->scene, 11);
    EXPECT_FLOAT_EQ(m->delayTime, 1.0f);
    // An absent equalizer list reads as ten zeros, so code that indexes ten bands finds them all.
    EXPECT_EQ(m->equalizerValues, std::vector<float>(10, 0.0f));
    EXPECT_EQ(m->dataSource, VxDataSource::dsImport);
}

TEST(ModelCoding, ClipValuesOfTheWrongShapeFallBack)
{
    // Each key holds a value its field cannot take as it is: a number for a text, enum numbers
    // without a kind, a short list and a text for a URL.
    auto m = decodePartial<VxFileModel>("VxFileModel", [](fnd::KeyedArchiver& c) {
        c.encodeObject("name", int64_t(5));
        c.encodeInteger("equalizerType", 9);
        c.encodeInteger("dataSource", -1);
        c.encodeObject("equalizerValues", std::vector<double>{1, 2, 3});
        c.encodeDouble("rateEffect", 0); // stored 0 stays 0: the readers clamp it
        c.encodeObject("videoUrl", "not a URL object");
    });
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "");
    EXPECT_EQ(m->equalizerType, EqualizerType::None);
    EXPECT_EQ(m->dataSource, VxDataSource::dsImport);
    // Three stored values keep their places and the list is filled with zeros up to ten.
    EXPECT_EQ(m->equalizerValues, (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(m->rateEffectItem->rate, 0);
    EXPECT_FALSE(m->videoUrl);
}

TEST(ModelCoding, ProjectKeepsTracksQueueAndType)
{
    auto p = VxProjectModel::make(ProjectType::separator, "Mix");
    p->index = 1700000100;
    p->sampleRate = 48000;
    auto a = richClip();
    auto b = VxFileModel::make("B", "/d/b.wav", {}, {}, {}, {}, false, false);
    // The empty middle track must come back too; dropping it would turn track 2 into track 1 and
    // shift every later index.
    p->trackDataArray = {{a, b}, {}, {b->deepCopy()}};
    auto cmd = VxEditCmd::make(EditCmdType::split, a);
    cmd->initFileModel = b->deepCopy();
    // Adding a clip is what makes the command's list present; an untouched command has none.
    cmd->appendFileModel(*a);
    cmd->parentIndex = 2;
    cmd->newParent = true;
    cmd->soloList = {1, 0, 0};
    cmd->muteList = {0, 1, 0};
    p->cmdQueue->pushCmd(cmd);
    // A command without a clip is valid and must read back with a null clip, not with a default
    // one.
    p->cmdQueue->pushCmd(VxEditCmd::make(EditCmdType::mute, nullptr));

    auto back = roundTrip(p).asRecord<VxProjectModel>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Mix");
    EXPECT_EQ(back->index, 1700000100);
    EXPECT_EQ(back->projectType, ProjectType::separator);
    EXPECT_EQ(back->sampleRate, 48000);
    ASSERT_EQ(back->trackDataArray.size(), 3u);
    ASSERT_EQ(back->trackDataArray[0].size(), 2u);
    EXPECT_TRUE(back->trackDataArray[1].empty());
    expectSameCodedFields(*a, *back->trackDataArray[0][0]);
    ASSERT_EQ(back->cmdQueue->cmdArray.size(), 2u);
    // Two pushes leave the position on the second command, index 1, and reading must not move it.
    EXPECT_EQ(back->cmdQueue->curIndex, 1);
    const auto& c = *back->cmdQueue->cmdArray[0];
    EXPECT_EQ(c.cmdType, EditCmdType::split);
    // Stops before the pointers and the optional list are dereferenced below.
    ASSERT_TRUE(c.fileModel && c.initFileModel && c.fileModelArray);
    EXPECT_EQ(c.fileModel->title, "Clip");
    EXPECT_EQ(c.initFileModel->title, "B");
    EXPECT_EQ(c.fileModelArray->size(), 1u);
    EXPECT_EQ(c.parentIndex, 2);
    EXPECT_TRUE(c.newParent);
    EXPECT_FALSE(c.delParent);
    EXPECT_EQ(c.soloList, (std::vector<int64_t>{1, 0, 0}));
    EXPECT_EQ(c.muteList, (std::vector<int64_t>{0, 1, 0}));
    EXPECT_FALSE(back->cmdQueue->cmdArray[1]->fileModel);
    ASSERT_TRUE(back->image);
    EXPECT_EQ(back->image->name, "p_audio");
}

TEST(ModelCoding, ArchivedIdsRaiseTheIdSourcePastThem)
{
    auto clip = VxFileModel::make();
    // Lies 1000 past the source's position, so ids handed out after reading could run into it
    // unless reading moves the source forward.
    clip->id = IdGenerater::shared().next() + 1000;
    auto back = roundTrip(clip).asRecord<VxFileModel>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, clip->id);
    // A clip made now must be numbered beyond the one just read, or two clips would share an id.
    EXPECT_GT(VxFileModel().id, clip->id);

    // An archive without ids, or with a nonsensical one, gives fresh ids.
    for (int64_t stored : {int64_t(0), int64_t(-4)}) {
        auto old = decodePartial<VxFileModel>("VxFileModel", [stored](fnd::KeyedArchiver& c) {
            c.encodeObject("name", "Old");
            c.encodeInteger("clipId", stored);
        });
        ASSERT_TRUE(old);
        EXPECT_FALSE(old->idFromArchive);
        EXPECT_GT(old->id, clip->id);
    }
}

// An id in a file is outside input: one the id source cannot pass safely is not kept (the rest
// of the item is), and the ids made afterwards stay positive and new.
TEST(ModelCoding, AnArchivedIdTheIdSourceCannotPassIsRenewed)
{
    // Found by the fuzzer: a library whose item holds 9223372036854775807.
    std::ifstream in(std::string(TEMBRIX_SOURCE_DIR) +
                         "/tests/app/Model/fuzzed/LargestClipId.archive",
                     std::ios::binary);
    const fnd::Data bytes((std::istreambuf_iterator<char>(in)), {});
    // The reader matches stored class names to types, so the model classes are registered before
    // the bytes are read.
    registerModelCodingClasses();
    auto read = fnd::KeyedUnarchiver::unarchive(bytes, modelCodingClassNames());
    ASSERT_TRUE(read.ok()) << read.message();
    auto items = read->asRecords<VxFileModel>();
    ASSERT_TRUE(items && items->size() == 1);
    std::vector<VxFileModelPtr> renewed = {items->front()};
    EXPECT_EQ(renewed.front()->title, "z");

    // One value just below the integer limit and one just past the largest id that is accepted,
    // which pins the boundary from its upper side.
    for (int64_t stored : {INT64_MAX - 1, IdGenerater::largestStoredId + 1}) {
        renewed.push_back(
            decodePartial<VxFileModel>("VxFileModel", [stored](fnd::KeyedArchiver& c) {
                c.encodeObject("name", "Kept");
                c.encodeInteger("clipId", stored);
            }));
        ASSERT_TRUE(renewed.back());
        EXPECT_EQ(renewed.back()->title, "Kept");
    }
    std::set<int64_t> ids;
    for (const auto& item : renewed) {
        // The title survived above, so only the id was given up and the clip is marked as having a
        // new one.
        EXPECT_FALSE(item->idFromArchive);
        EXPECT_GT(item->id, 0);
        ids.insert(item->id);
    }
    const int64_t first = IdGenerater::shared().next();
    EXPECT_GT(first, 0);
    // A std::set is sorted, so its last element is the largest id seen; the source must already be
    // beyond it.
    EXPECT_GT(first, *ids.rbegin());
    EXPECT_EQ(IdGenerater::shared().next(), first + 1);
    // A set drops duplicates, so equal sizes mean that the three clips got three different ids.
    EXPECT_EQ(ids.size(), renewed.size());
}

// A project written before clip ids were archived: its history names clips by ids that no
// longer exist, so it is dropped; the tracks stay.
TEST(ModelCoding, ProjectWhoseClipsHaveNoStoredIdsLosesItsHistoryOnly)
{
    // Writes a record under the clip's class name but without a clipId key, which is how a clip
    // without a stored id looks to the reader.
    auto oldClip = [] {
        return std::make_shared<PartialRecord>("VxFileModel", [](fnd::KeyedArchiver& c) {
            c.encodeObject("name", "Old");
            c.encodeObject("posOnTrack", 2.0);
        });
    };
    struct Case
    {
        const char* name;
        bool oldTracks;
        bool oldCommand;
        bool historyKept;
    } cases[] = {
        {"current archive", false, false, true},
        {"tracks without ids", true, false, false},
        {"command without ids", false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto queue = std::make_shared<VxEditCmdQueue>();
        // Built by hand so that the clip inside can be either a complete one or one without an id;
        // a real command would write the id of its clip.
        auto cmd = std::make_shared<PartialRecord>("VxEditCmd", [&](fnd::KeyedArchiver& c) {
            c.encodeObject("cmdType", int64_t(EditCmdType::add));
            c.encodeObject("fileModel", k.oldCommand ? fnd::ArchiveValue(oldClip())
                                                     : fnd::ArchiveValue(VxFileModel::make()));
        });
        auto project = std::make_shared<PartialRecord>("VxProjectModel", [&](fnd::KeyedArchiver& c) {
            fnd::ArchiveValue clip = k.oldTracks ? fnd::ArchiveValue(oldClip())
                                                 : fnd::ArchiveValue(VxFileModel::make());
            c.encodeObject("trackDataArray",
                           fnd::ArchiveValue::Array{fnd::ArchiveValue::Array{clip}});
            c.encodeObject("cmdQueue",
                           std::make_shared<PartialRecord>("VxEditCmdQueue", [&](fnd::KeyedArchiver& q) {
                               q.encodeObject("cmdArray", fnd::ArchiveValue::Array{cmd});
                               q.encodeInteger("curIndex", 0);
                           }));
        });
        auto back = roundTrip(project).asRecord<VxProjectModel>();
        ASSERT_TRUE(back);
        ASSERT_EQ(back->trackDataArray.size(), 1u);
        // The track and its clip are checked in all three rows, since losing the history must not
        // touch them.
        ASSERT_EQ(back->trackDataArray[0].size(), 1u);
        EXPECT_EQ(back->cmdQueue->cmdArray.size(), k.historyKept ? 1u : 0u);
        // With the command kept the position stays 0. With the list emptied it must become -1, as
        // 0 would point at a command that is gone.
        EXPECT_EQ(back->cmdQueue->curIndex, k.historyKept ? 0 : -1);
    }
}

TEST(ModelCoding, ProjectWithoutKeysGetsItsSubstitutes)
{
    auto p = decodePartial<VxProjectModel>("VxProjectModel", [](fnd::KeyedArchiver&) {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "");
    EXPECT_EQ(p->index, 0);
    EXPECT_EQ(p->sampleRate, 44100);
    EXPECT_EQ(p->projectType, ProjectType::draft);
    ASSERT_TRUE(p->cmdQueue);
    EXPECT_TRUE(p->cmdQueue->cmdArray.empty());
    // -1 stands for no current command, the position that goes with an empty list.
    EXPECT_EQ(p->cmdQueue->curIndex, -1);
    EXPECT_EQ(p->image->name, "p_audio");
}

TEST(ModelCoding, CommandKeepsItsShiftedClipsAndClipIndex)
{
    auto cmd = VxEditCmd::make(EditCmdType::add, richClip());
    // Makes the list present but empty, which the archive does not keep apart from absent: it
    // reads back as no list.
    cmd->fileModelArray.emplace();
    cmd->shiftedFileModelArray = VxFileModelList{richClip()};
    cmd->clipIndex = 3;
    auto back = roundTrip(cmd).asRecord<VxEditCmd>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->fileModelArray); // stored empty
    ASSERT_TRUE(back->shiftedFileModelArray);
    ASSERT_EQ(back->shiftedFileModelArray->size(), 1u);
    expectSameCodedFields(*cmd->shiftedFileModelArray->front(),
                          *back->shiftedFileModelArray->front());
    EXPECT_EQ(back->clipIndex, 3);
}

TEST(ModelCoding, EveryCommandKindSurvivesAndUnknownKindsReadAsNone)
{
    // The fifteen raw values 0 to 14 each have a kind, so the optional can be dereferenced without
    // a check. A new kind means raising this bound and the unknown value 15 below.
    for (int64_t raw = 0; raw <= 14; ++raw) {
        auto cmd = VxEditCmd::make(*editCmdTypeFromRaw(raw), nullptr);
        auto back = roundTrip(cmd).asRecord<VxEditCmd>();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->cmdType, editCmdTypeFromRaw(raw));
        // No clips stored and none read back: an empty list would pass for a present one.
        EXPECT_FALSE(back->fileModelArray);
        EXPECT_FALSE(back->shiftedFileModelArray);
        EXPECT_FALSE(back->clipIndex);
    }
    // Only an integer with a known kind counts. 15 is one past the last, 2.0 and "3" resemble
    // valid numbers but have the wrong type, and the last value is empty.
    for (fnd::ArchiveValue kind : {fnd::ArchiveValue(int64_t(15)), fnd::ArchiveValue(2.0),
                                   fnd::ArchiveValue("3"), fnd::ArchiveValue()}) {
        auto back = decodePartial<VxEditCmd>(
            "VxEditCmd", [&](fnd::KeyedArchiver& c) { c.encodeObject("cmdType", kind); });
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->cmdType);
    }
}

TEST(ModelCoding, QueuePositionIsClampedToItsCommands)
{
    struct Case
    {
        std::optional<int64_t> stored;
        size_t commands;
        int64_t expected;
    };
    // Position 7 with two commands is pulled down to 1 and -9 up to -1. Position 0 with no
    // commands becomes -1, because there is nothing to point at.
    for (const Case& c : {Case{std::nullopt, 2, -1}, Case{std::nullopt, 0, -1}, Case{1, 2, 1},
                          Case{7, 2, 1}, Case{-9, 2, -1}, Case{0, 0, -1}}) {
        auto q = decodePartial<VxEditCmdQueue>("VxEditCmdQueue", [&](fnd::KeyedArchiver& k) {
            std::vector<VxEditCmdPtr> cmds;
            for (size_t i = 0; i < c.commands; ++i)
                cmds.push_back(VxEditCmd::make(EditCmdType::add, nullptr));
            k.encodeObject("cmdArray", cmds);
            // Leaving the key out is a case of its own: the reader must choose -1 even though two
            // commands are there.
            if (c.stored) k.encodeInteger("curIndex", *c.stored);
        });
        ASSERT_TRUE(q);
        EXPECT_EQ(q->cmdArray.size(), c.commands);
        EXPECT_EQ(q->curIndex, c.expected);
        // Pushing after the clamp must put the position on the new last command, whatever length
        // the list then has. A position left out of range would show here.
        q->pushCmd(VxEditCmd::make(EditCmdType::del, nullptr)); // stays consistent
        EXPECT_EQ(q->curIndex, int64_t(q->cmdArray.size()) - 1);
    }
}

TEST(ModelCoding, SmallRecordsRoundTrip)
{
    auto s = std::make_shared<SystemSettingModel>();
    // The values differ from those read when the keys are absent (side bar shown, 10 minutes, no
    // success), so a dropped key cannot pass unnoticed.
    s->showSideBar = false;
    s->trackHeight = Track_Height::Large_Track_Height;
    s->stopAfterPlayMinutes = -1;
    s->haveSepSuccess = true;
    auto sb = roundTrip(s).asRecord<SystemSettingModel>();
    ASSERT_TRUE(sb);
    EXPECT_FALSE(sb->showSideBar);
    EXPECT_EQ(sb->trackHeight, Track_Height::Large_Track_Height);
    EXPECT_EQ(sb->stopAfterPlayMinutes, -1);
    EXPECT_TRUE(sb->haveSepSuccess);

    auto msg = VxMessageModel::make("", "hello", true);
    msg->title.reset();
    msg->serverId = 42;
    auto mb = roundTrip(msg).asRecord<VxMessageModel>();
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->id, msg->id);
    EXPECT_EQ(mb->title, ""); // none is written, the empty text comes back
    EXPECT_EQ(mb->content, "hello");
    EXPECT_TRUE(mb->isReaded);
    EXPECT_EQ(mb->direction, Message_Direction::Send);
    EXPECT_EQ(mb->insertTime, msg->insertTime);
    EXPECT_EQ(mb->serverId, 42);

    auto list = VxPlayListModel::make();
    list->name = "Road";
    list->index = 1700000000;
    list->songCount = 3;
    auto lb = roundTrip(list).asRecord<VxPlayListModel>();
    ASSERT_TRUE(lb);
    EXPECT_EQ(lb->name, "Road");
    // An unset description comes back unset, whereas the unset message title above comes back as
    // empty text; the two records treat absence differently.
    EXPECT_FALSE(lb->desc);
    EXPECT_EQ(lb->index, 1700000000);
    EXPECT_EQ(lb->songCount, 3);

    auto row = std::make_shared<VxModel>();
    row->title = "t";
    row->isWEP = true;
    auto rb = roundTrip(row).asRecord<VxModel>();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->title, "t");
    EXPECT_FALSE(rb->subTitle);
    EXPECT_TRUE(rb->isWEP);
    // showMore was not touched, so this is the construction default travelling through the
    // archive. With no key stored it reads false instead.
    EXPECT_TRUE(rb->showMore);
}

TEST(ModelCoding, SmallRecordsWithoutKeys)
{
    auto s = decodePartial<SystemSettingModel>("SystemSettingModel", [](fnd::KeyedArchiver&) {});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->showSideBar);
    EXPECT_EQ(s->trackHeight, Track_Height::Standard_Track_Height);
    EXPECT_EQ(s->stopAfterPlayMinutes, 10);
    EXPECT_FALSE(s->haveSepSuccess);
    // A stored 0 means the large height, while an absent key means the standard one. The reader
    // therefore has to ask whether the key exists and cannot take 0 for absent.
    auto stored = decodePartial<SystemSettingModel>(
        "SystemSettingModel", [](fnd::KeyedArchiver& c) { c.encodeInteger("trackHeight", 0); });
    EXPECT_EQ(stored->trackHeight, Track_Height::Large_Track_Height);

    auto p = decodePartial<VxPlayListModel>("VxPlayListModel", [](fnd::KeyedArchiver&) {});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->index, 0);
    // An absent list name stays unset, unlike a clip's title, which turns into empty text.
    EXPECT_FALSE(p->name);

    auto m = decodePartial<VxMessageModel>("VxMessageModel", [](fnd::KeyedArchiver&) {});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->content, "");
    EXPECT_EQ(m->direction, Message_Direction::Received);
    // Even a message read without an id ends up with a positive one.
    EXPECT_GT(m->id, 0);

    auto row = decodePartial<VxModel>("VxModel", [](fnd::KeyedArchiver&) {});
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->showMore); // a read record has it false
}

TEST(ModelCoding, ALibraryWhosePathHoldsANulReadsWithoutItAndIsStoredAgain)
{
    // A library item's UTF-16 path holds U+0000, which no stored text may hold.
    std::ifstream in(std::string(TEMBRIX_SOURCE_DIR) + "/tests/app/Model/fuzzed/TextWithNul.archive",
                     std::ios::binary);
    const fnd::Data bytes((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened also yields no bytes; stopping here keeps that apart from a
    // decoding failure.
    ASSERT_FALSE(bytes.empty());
    registerModelCodingClasses();
    auto read = fnd::KeyedUnarchiver::unarchive(bytes, modelCodingClassNames());
    ASSERT_TRUE(read.ok()) << read.message();
    // Writing the value just read is the real check: it would be refused if the zero character
    // were still in the path.
    auto written = fnd::KeyedArchiver::archive(*read);
    ASSERT_TRUE(written.ok()) << written.message();
    // Reads the rewritten bytes once more, so the library is shown to survive a full cycle and not
    // just the first load.
    auto back = fnd::KeyedUnarchiver::unarchive(*written, modelCodingClassNames());
    ASSERT_TRUE(back.ok()) << back.message();
}
