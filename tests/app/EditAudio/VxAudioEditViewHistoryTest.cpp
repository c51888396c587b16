#include "EditAudio/VxAudioEditView.h"

#include "Common/SystemUtils.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using ui::Rect;

namespace {

constexpr double W = 375, H = 600;

// The file every clip plays: 20 s, longer than any clip, so that its waveform outlasts the clip.
constexpr double kFileSeconds = 20;
std::string& soundPath()
{
    static std::string path;
    return path;
}

// A clip of `seconds` at `pos`, untrimmed, its fades given.
VxFileModelPtr clip(const std::string& title, double pos, double seconds, double fadeIn = 0,
                    double fadeOut = 0, double rate = 1)
{
    auto c = VxFileModel::make(title, soundPath(), {}, {}, {}, {}, false, false);
    c->posOnTrack = c->initPosOnTrack = pos;
    c->startTime = c->initStartTime = 0;
    c->endTime = c->initEndTime = seconds;
    c->totalTime = seconds;
    c->fadeInEffectItem->duration = fadeIn;
    c->fadeOutEffectItem->duration = fadeOut;
    c->rateEffectItem->rate = rate;
    c->pitch = 3; // an effect the edits must keep
    return c;
}

// Rows of clips as text: ids, times, positions, fades and speed, rounded to a microsecond;
// then each lane's clip views, which must show the same clips at the same places, each with
// the waveform of its whole file.
std::string snapshot(VxAudioEditView& v)
{
    std::ostringstream s;
    auto n = [](std::optional<double> x) {
        char b[32];
        std::snprintf(b, sizeof b, "%.6f", x.value_or(-1));
        return std::string(b);
    };
    for (auto& row : v.dataArray) {
        s << "[";
        for (auto& c : row)
            s << c->title.value_or("") << "#" << c->id << " " << n(c->startTime) << "-"
              << n(c->endTime) << " i" << n(c->initStartTime) << "-" << n(c->initEndTime) << " @"
              << n(c->posOnTrack) << " i@" << n(c->initPosOnTrack) << " f"
              << n(c->fadeInEffectItem->duration) << "/" << n(c->fadeOutEffectItem->duration)
              << " r" << n(c->rateEffectItem->rate) << " p" << n(c->pitch) << " v"
              << n(c->volumeEffectItem->volume) << "; ";
        s << "]\n";
    }
    for (auto& lane : v.audioTrackArray) {
        s << "lane y" << n(lane->frame().minY()) << ":";
        for (auto& part : lane->audioParts)
            s << " #" << part->fileItem->id << " x"
              << n((part->frame().minX() - v.rulerView()->frame().minX()) / v.oneSecondWidth())
              << " wave"
              << n(part->waveView()->frame().width() / v.oneSecondWidth() *
                   part->fileItem->rateEffectItem->rate);
        s << "\n";
    }
    s << "toolbars " << v.leftToolbarViewArray.size() << "/" << v.rightToolbarViewArray.size();
    return s.str();
}

// The autosave read with libplist alone, following the keyed archive's object references:
// the clips of trackDataArray as "id start-end @pos" rows, and the history's curIndex.
struct ArchiveView
{
    std::string rows;
    int64_t curIndex = -99;
};

ArchiveView readAutosave()
{
    ArchiveView out;
    std::ifstream in(VxCacheManager::tempProjectArchivePath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root) return out;
    plist_t objects = plist_dict_get_item(root, "$objects");
    auto deref = [&](plist_t node) -> plist_t {
        if (node && plist_get_node_type(node) == PLIST_UID) {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return plist_array_get_item(objects, uint32_t(uid));
        }
        return node;
    };
    auto field = [&](plist_t dict, const char* key) {
        return deref(plist_dict_get_item(dict, key));
    };
    auto number = [&](plist_t node) {
        double d = 0;
        uint64_t u = 0;
        if (!node) return -1.0;
        if (plist_get_node_type(node) == PLIST_REAL) plist_get_real_val(node, &d);
        if (plist_get_node_type(node) == PLIST_UINT) {
            plist_get_uint_val(node, &u);
            d = double(int64_t(u));
        }
        return d;
    };
    auto items = [&](plist_t array) {
        std::vector<plist_t> v;
        plist_t list = array ? plist_dict_get_item(array, "NS.objects") : nullptr;
        for (uint32_t i = 0; list && i < plist_array_get_size(list); ++i)
            v.push_back(deref(plist_array_get_item(list, i)));
        return v;
    };
    plist_t project = deref(plist_dict_get_item(plist_dict_get_item(root, "$top"), "root"));
    std::ostringstream s;
    for (plist_t row : items(field(project, "trackDataArray"))) {
        s << "[";
        for (plist_t c : items(row)) {
            char b[96];
            std::snprintf(b, sizeof b, "%lld %.6f-%.6f @%.6f; ",
                          (long long)number(field(c, "clipId")), number(field(c, "startTime")),
                          number(field(c, "endTime")), number(field(c, "posOnTrack")));
            s << b;
        }
        s << "]";
    }
    out.rows = s.str();
    out.curIndex = int64_t(number(field(field(project, "cmdQueue"), "curIndex")));
    plist_free(root);
    return out;
}

ArchiveView canvasView(VxAudioEditView& v)
{
    ArchiveView out;
    std::ostringstream s;
    for (auto& row : v.dataArray) {
        s << "[";
        for (auto& c : row) {
            char b[96];
            std::snprintf(b, sizeof b, "%lld %.6f-%.6f @%.6f; ", (long long)c->id,
                          c->startTime.value_or(-1), c->endTime.value_or(-1),
                          c->posOnTrack.value_or(-1));
            s << b;
        }
        s << "]";
    }
    out.rows = s.str();
    out.curIndex = v.parentProject->cmdQueue->curIndex;
    return out;
}

void expectAutosaveMatches(VxAudioEditView& v)
{
    const ArchiveView disk = readAutosave(), shown = canvasView(v);
    EXPECT_EQ(disk.rows, shown.rows);
    EXPECT_EQ(disk.curIndex, shown.curIndex);
}

struct History : ::testing::Test
{
    TempHome home;
    ui::test::UiHarness ui;
    std::shared_ptr<VxAudioEditView> v;

    History()
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        soundPath() = VxFilePathManager::documentsDir() + "/sound.wav";
        audiotest::writeSoundFile(soundPath(),
                                  std::vector<float>(size_t(kFileSeconds * 8000), 0.25f), 8000, 1);
    }
    ~History() override { SystemUtils::shared().editPageProperty->applyStandardSize(); }

    // A canvas showing the project, as the editor shows an opened one.
    std::shared_ptr<VxAudioEditView> open(const VxProjectModelPtr& p)
    {
        auto canvas =
            ui::make<VxAudioEditView>(Rect(0, 0, W, H), std::weak_ptr<MixAudioDelegate>());
        ui.show(canvas);
        canvas->parentProject = p;
        canvas->loadProject(p);
        ui.runClock(0.05);
        return canvas;
    }
    // Lanes A [a 0..10 s, b 12..16 s], B [c 2..8 s].
    void openDefault()
    {
        auto p = VxProjectModel::make();
        p->trackDataArray = {{clip("a", 0, 10, 2, 2), clip("b", 12, 4)}, {clip("c", 2, 6)}};
        v = open(p);
    }
    void focus(size_t lane, size_t part)
    {
        auto& l = *v->audioTrackArray.at(lane);
        auto& p = l.audioParts.at(part);
        v->itemFocusedWithFileMode(p->fileItem, true);
        p->isFocus = true;
        l.setSelected(true);
        l.showFocus(p);
    }
    void setPlayLine(double t)
    {
        auto& head = *v->playLineDragHeadView();
        Rect f = head.frame();
        f.origin.x = v->rulerView()->frame().minX() + t * v->oneSecondWidth() - f.width() / 2;
        head.setFrame(f);
        Rect line = v->playLineView()->frame();
        line.origin.x = f.midX() - line.width() / 2;
        v->playLineView()->setFrame(line);
    }
    VxFileModelPtr at(size_t lane, size_t i) { return v->dataArray.at(lane).at(i); }
    void undo()
    {
        v->undo();
        ui.runClock(0.2);
    }
    void redo()
    {
        v->redo();
        ui.runClock(0.2);
    }
};

// An edit as the user makes it: what the lanes or the screen hand the canvas.
struct EditCase
{
    const char* name;
    std::function<void(History&)> setup; // edits made before the snapshot
    std::function<void(History&)> apply;
    bool records = true;
};

void trimRight(History& t)
{
    t.focus(0, 0);
    auto c = t.at(0, 0);
    auto before = c->deepCopy();
    c->endTime = 7;
    t.v->audioTrackArray[0]->audioParts[0]->updateWidth(c);
    t.v->resizeWithFileMode(c, before);
}

void trimLeft(History& t)
{
    t.focus(0, 0);
    auto c = t.at(0, 0);
    auto before = c->deepCopy();
    c->startTime = 3;
    c->posOnTrack = 3;
    t.v->audioTrackArray[0]->audioParts[0]->relayoutViews();
    t.v->resizeWithFileMode(c, before);
}

void fade(History& t, double in)
{
    auto c = t.at(0, 0);
    auto before = c->deepCopy();
    c->fadeInEffectItem->duration = in;
    t.v->fadeWithFileMode(c, before);
}

const EditCase kCases[] = {
    {"TrimRight", nullptr, trimRight},
    {"TrimLeft", nullptr, trimLeft},
    {"Move", nullptr,
     [](History& t) {
         auto c = t.at(1, 0);
         auto before = c->deepCopy();
         c->posOnTrack = 5;
         c->initPosOnTrack = 5;
         t.v->audioTrackArray[1]->audioParts[0]->relayoutViews();
         t.v->moveWithTrack(t.v->audioTrackArray[1], c, before);
     }},
    {"Split", nullptr,
     [](History& t) {
         t.focus(0, 0);
         t.setPlayLine(4);
         t.v->splitAtPlayLine();
     }},
    {"SplitRefusedNearTheEdge", nullptr,
     [](History& t) {
         t.focus(0, 0);
         t.setPlayLine(9.5);
         t.v->splitAtPlayLine();
     },
     false},
    {"InsertThatSplits", nullptr,
     [](History& t) {
         t.focus(0, 0);
         t.setPlayLine(5);
         t.v->insertPartAtPlayLine(clip("n", 0, 3), false);
     }},
    {"PasteOfATrimmedClipInsideAClip", nullptr,
     [](History& t) {
         auto pasted = clip("p", 0, 6, 0, 0, 2);
         pasted->startTime = 2; // left-trimmed by 2 source seconds
         VxAudioEditView::placeAt(*pasted, 0);
         t.focus(0, 0);
         t.setPlayLine(5);
         t.v->insertPartAtPlayLine(pasted, false);
     }},
    {"ClipDelete", nullptr,
     [](History& t) {
         t.focus(0, 0);
         t.v->deleteFocusedParts();
     }},
    {"DeleteOfTheLastClipOfTheLastLane", nullptr,
     [](History& t) {
         t.focus(1, 0);
         t.v->deleteFocusedParts();
     }},
    {"LaneDelete", nullptr, [](History& t) { t.v->deleteTrackWithCmd(0); }},
    {"SecondOfTwoFades", [](History& t) { fade(t, 3); }, [](History& t) { fade(t, 1); }},
    {"FadesFromThePanel", nullptr,
     [](History& t) {
         t.focus(0, 0);
         t.v->applyPartFade(1, 3);
     }},
    // A clip inserted at 11 s lies between a and b but is the last of the lane's clips: the
    // slower a pushes it first, and b after it.
    {"SlowerSpeedPushesLaterClipsInOrderOfPosition",
     [](History& t) {
         t.focus(0, 0);
         t.setPlayLine(11);
         t.v->insertPartAtPlayLine(clip("n", 0, 3), false);
     },
     [](History& t) {
         t.focus(0, 0);
         t.v->applyPartSpeed(0.5);
     }},
    {"SpeedOfZeroIsRefused", nullptr,
     [](History& t) {
         t.focus(0, 0);
         t.v->applyPartSpeed(0);
     },
     false},
    {"ClipVolumeDragIsOneEdit", nullptr,
     [](History& t) {
         t.focus(0, 0);
         for (double x : {0.9, 0.7, 0.5})
             t.v->previewPartVolume(x);
         t.v->applyPartVolume(0.5);
     }},
    {"LaneVolumeDragIsOneEditOfThatLane", nullptr,
     [](History& t) {
         t.focus(1, 0); // another lane's clip in focus
         for (double x : {0.8, 0.4})
             t.v->setTrackVolume(0, x, false);
         t.v->setTrackVolume(0, 0.4, true);
     }},
};

class RoundTrip : public History, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(RoundTrip, UndoRestoresTheStateBeforeAndRedoTheStateAfter)
{
    openDefault();
    if (GetParam().setup) GetParam().setup(*this);
    const std::string before = snapshot(*v);
    const size_t count = v->parentProject->cmdQueue->cmdArray.size();
    GetParam().apply(*this);
    ui.runClock(0.2);
    const std::string after = snapshot(*v);
    if (!GetParam().records) {
        EXPECT_EQ(after, before);
        EXPECT_EQ(v->parentProject->cmdQueue->cmdArray.size(), count);
        return;
    }
    ASSERT_NE(after, before);
    ASSERT_EQ(v->parentProject->cmdQueue->cmdArray.size(), count + 1);
    expectAutosaveMatches(*v);

    undo();
    EXPECT_EQ(snapshot(*v), before);
    expectAutosaveMatches(*v);
    redo();
    EXPECT_EQ(snapshot(*v), after);
    expectAutosaveMatches(*v);
    undo();
    EXPECT_EQ(snapshot(*v), before) << "a second undo finds the clips the redo made";
    redo();

    // Through the autosave and a reopening.
    auto saved = VxCacheManager::shared().loadTempProject();
    ASSERT_TRUE(saved);
    v->removeFromSuperview();
    v = open(saved);
    EXPECT_EQ(snapshot(*v), after);
    undo();
    EXPECT_EQ(snapshot(*v), before);
    redo();
    EXPECT_EQ(snapshot(*v), after);
}

TEST_F(History, SpeedRippleKeepsTheOrderOfPositionsAndRecordsOneCommand)
{
    openDefault();
    focus(0, 0);
    setPlayLine(11);
    v->insertPartAtPlayLine(clip("n", 0, 3), false); // a 0-10, n 11-14, b 15-19
    const size_t count = v->parentProject->cmdQueue->cmdArray.size();
    focus(0, 0);
    v->applyPartSpeed(0.5);
    auto a = at(0, 0), b = at(0, 1), n = at(0, 2);
    EXPECT_DOUBLE_EQ(a->rateEffectItem->endTime, 20);
    EXPECT_NEAR(v->audioTrackArray[0]->audioParts[0]->frame().width(), 20 * v->oneSecondWidth(), 1e-6);
    EXPECT_NEAR(*n->posOnTrack, 20, 1e-9);
    EXPECT_NEAR(*n->initPosOnTrack, 20, 1e-9);
    EXPECT_NEAR(*b->posOnTrack, 23, 1e-9);
    ASSERT_EQ(v->parentProject->cmdQueue->cmdArray.size(), count + 1);
    const auto& cmd = *v->parentProject->cmdQueue->cmdArray.back();
    EXPECT_EQ(cmd.cmdType, EditCmdType::rate);
    EXPECT_DOUBLE_EQ(cmd.initFileModel->rateEffectItem->rate, 1);
    ASSERT_TRUE(cmd.shiftedFileModelArray);
    EXPECT_EQ(cmd.shiftedFileModelArray->size(), 2u);

    // Faster moves nothing; a refused speed changes nothing.
    v->applyPartSpeed(2);
    EXPECT_NEAR(*n->posOnTrack, 20, 1e-9);
    const std::string before = snapshot(*v);
    const size_t now = v->parentProject->cmdQueue->cmdArray.size();
    for (double r : {0.0, 0.19, -1.0, std::nan(""), HUGE_VAL})
        v->applyPartSpeed(r);
    EXPECT_EQ(snapshot(*v), before);
    EXPECT_EQ(v->parentProject->cmdQueue->cmdArray.size(), now);
}

TEST_F(History, LaneVolumeReachesOnlyItsLane)
{
    openDefault();
    focus(1, 0);
    v->setTrackVolume(0, 0.6, false);
    v->setTrackVolume(0, 0.3, true);
    EXPECT_DOUBLE_EQ(at(0, 0)->volumeEffectItem->volume, 0.3);
    EXPECT_DOUBLE_EQ(at(0, 1)->volumeEffectItem->volume, 0.3);
    EXPECT_DOUBLE_EQ(at(1, 0)->volumeEffectItem->volume, 1);
    const auto& cmd = *v->parentProject->cmdQueue->cmdArray.back();
    EXPECT_EQ(cmd.cmdType, EditCmdType::volume);
    EXPECT_EQ(cmd.parentIndex, 0);
    EXPECT_DOUBLE_EQ(cmd.initFileModel->volumeEffectItem->volume, 1); // from before the drag
    EXPECT_EQ(v->parentProject->cmdQueue->cmdArray.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryEditKind, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, TheAutosaveAfterUndoHoldsTheReplayedClipsAndTheMovedCursor)
{
    openDefault();
    trimRight(*this);
    v->undo();
    ui.runClock(0.2);
    auto saved = VxCacheManager::shared().loadTempProject();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cmdQueue->curIndex, -1);
    EXPECT_DOUBLE_EQ(saved->trackDataArray.at(0).at(0)->endTime.value_or(0), 10);
}

TEST_F(History, TwoQuickUndosReplayTheirOwnCommandsInOrder)
{
    openDefault();
    const std::string before = snapshot(*v);
    trimRight(*this);
    fade(*this, 3);
    v->undo();
    v->undo(); // within the 0.1 s of the first
    ui.runClock(0.3);
    EXPECT_EQ(snapshot(*v), before);
    EXPECT_EQ(v->parentProject->cmdQueue->curIndex, -1);
}

TEST_F(History, SplitKeepsTheEffectsAndSharesTheFades)
{
    openDefault();
    focus(0, 0);
    setPlayLine(4);
    v->splitAtPlayLine();
    auto left = at(0, 0), right = at(0, 1);
    EXPECT_NE(left->id, right->id);
    EXPECT_DOUBLE_EQ(left->endTime.value_or(0), 4);
    EXPECT_DOUBLE_EQ(right->startTime.value_or(0), 4);
    EXPECT_DOUBLE_EQ(right->posOnTrack.value_or(0), 4.3);
    EXPECT_DOUBLE_EQ(right->pitch, 3);
    EXPECT_DOUBLE_EQ(left->fadeInEffectItem->duration, 2);
    EXPECT_DOUBLE_EQ(left->fadeOutEffectItem->duration, 0);
    EXPECT_DOUBLE_EQ(right->fadeOutEffectItem->duration, 2);
    EXPECT_DOUBLE_EQ(right->fadeInEffectItem->duration, 0);
    const auto& cmd = *v->parentProject->cmdQueue->cmdArray.back();
    ASSERT_TRUE(cmd.fileModelArray);
    ASSERT_EQ(cmd.fileModelArray->size(), 2u);
    EXPECT_EQ(cmd.fileModel->id, left->id);
    EXPECT_EQ((*cmd.fileModelArray)[1]->id, right->id);
}

TEST_F(History, PastedTrimmedClipKeepsItsStartAndGetsAFreshId)
{
    openDefault();
    auto pasted = clip("p", 0, 6, 0, 0, 2);
    pasted->startTime = 2;
    VxAudioEditView::placeAt(*pasted, 0);
    focus(1, 0);
    setPlayLine(20);
    v->insertPartAtPlayLine(pasted, false);
    auto& row = v->dataArray.at(1);
    auto added = row.back();
    EXPECT_NE(added->id, pasted->id);
    EXPECT_DOUBLE_EQ(added->startTime.value_or(-1), 2);
    EXPECT_DOUBLE_EQ(added->posOnTrack.value_or(-1), 20);
    // The view shows 4 source seconds at rate 2: 2 s of track time.
    auto part = v->audioTrackArray[1]->partForClip(added->id);
    ASSERT_TRUE(part);
    EXPECT_NEAR(part->frame().width() / v->oneSecondWidth(), 2, 1e-9);
}

TEST_F(History, UndoAndRedoAtTheEndsOfTheHistoryDoNothing)
{
    openDefault();
    const std::string s = snapshot(*v);
    undo();
    redo();
    EXPECT_EQ(snapshot(*v), s);
    EXPECT_FALSE(VxCacheManager::shared().loadTempProject());
}

} // namespace
