/*
 * Tests the mixer screen from choosing the stems to saving the result. A MixerSession makes stem
 * files and opens the controller on them; slider changes go to the stem models and, while the card
 * plays, to the engine nodes. Exports render the tracks given by mixTracks(), which is one stem
 * after an effect-panel export and otherwise the whole mix, and the results are checked on disk,
 * in the library and by measuring tones. Leaving the screen is tested for both a fresh separation
 * and a reopened project.
 */
#include "app/Separator/MixerSession.h"

#include "Common/Widgets/VxExportView.h"
#include "Common/Widgets/VxMenuController.h"

#include "foundation/NotificationCenter.h"
#include "media/AudioFileReader.h"
#include "support/audio/Fixtures.h"
#include "support/media/MediaFixtures.h"

#include <cmath>
#include <fstream>

namespace {

using Names = std::vector<std::string>;

void probeHas(const std::string& path, const std::string& stream)
{
    const std::string probed = fixtures::ffprobe(path);
    EXPECT_NE(probed.find(stream), std::string::npos) << probed;
}

// Counts the notifications posted while the action runs. The observer goes away as soon as the
// action returns, so delayed work must be run to its end inside the action.
int count(const std::string& notification, const std::function<void()>& action)
{
    int n = 0;
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto token = center.addObserver(notification, [&](const fnd::Notification&) { ++n; });
    action();
    center.removeObserver(token);
    return n;
}

// The amplitude of the `hz` sine in channel 0 of interleaved 44.1 kHz frames over half a
// second from `from`: both test tones fit whole periods into it.
double amplitudeAt(const std::vector<float>& frames, int channels, double hz, double from)
{
    const auto mono = audiotest::channel(frames, channels, 0);
    // From 0.25 the window is samples 11025 to 33075, holding 220 periods of 440 Hz or 500 of 1000
    // Hz. Callers need at least half a second of sound after `from`.
    const size_t first = size_t(from * 44100);
    return audiotest::amplitude(mono, 44100, hz, first, first + 22050);
}

std::vector<float> readAll(const std::string& path, int& channels)
{
    auto reader = media::AudioFileReader::open(path);
    EXPECT_TRUE(reader) << path;
    // A failed open returns no frames and leaves `channels` as the caller set it, which is why
    // callers start it at 0.
    if (!reader) return {};
    channels = (*reader)->channels();
    std::vector<float> frames(size_t((*reader)->frames() * channels));
    // The buffer is sized for the announced frames, then cut to those actually read, so a short
    // read leaves no zeros at the end to pass for silence.
    frames.resize(size_t((*reader)->read(frames.data(), (*reader)->frames()) * channels));
    return frames;
}

} // namespace

TEST(SeparatorMixer, StemCountsGiveTitlesAndTheStemsInTheMix)
{
    const Names two{"Vocals", "Instruments"}, four{"Vocals", "Bass", "Drums", "Piano"},
        six{"Vocals", "Bass", "Drums", "Piano", "Guitar", "Other"};
    struct Case
    {
        int64_t trackNum;
        int stems;
        const Names& titles;
        size_t mixed;
    };
    // The mixed count is not simply the smaller number. Two names with four stems mix the first
    // two, four names with two stems mix nothing, yet six names with two stems mix both.
    const Case cases[] = {
        {2, 2, two, 2},  {2, 4, two, 2}, {2, 6, two, 2}, {4, 2, four, 0}, {4, 4, four, 4},
        {4, 6, four, 4}, {6, 2, six, 2}, {6, 4, six, 4}, {6, 6, six, 6},
    };
    MixerSession s;
    s.makeFiles(6);
    const auto all = s.stems;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trackNum) + " x " + std::to_string(c.stems));
        // The controller is used without being shown, so this covers the pairing of names and
        // stems alone; the session only supplies the files.
        VxSeparatorMixController m;
        m.trackNum = c.trackNum;
        m.appendTrackFiles(VxFileModelList(all.begin(), all.begin() + c.stems));
        m.setupStemTitles();
        EXPECT_EQ(m.titleArray, c.titles);
        ASSERT_EQ(m.realDataArray.size(), c.mixed);
        for (size_t i = 0; i < c.mixed; ++i)
            EXPECT_EQ(m.realDataArray[i], m.dataArray[i]); // the same objects, not copies
        EXPECT_EQ(m.mixTracks().size(), c.mixed);
        // A name without a stem in the mix changes nothing.
        m.trackVolumeChanged("Piano", 150);
        m.trackVolumeChanged("Nobody", 150);
        // "Piano" is index 3 in both longer title lists, so stem 3 alone goes to 1.5. Testing
        // `mixed >= 4` first also keeps dataArray[3] from being read when there are just two
        // stems.
        for (const auto& stem : m.dataArray)
            EXPECT_EQ(stem->volumeEffectItem->volume,
                      c.mixed >= 4 && stem == m.dataArray[3] ? 1.5 : 1.0);
    }
}

TEST(SeparatorMixer, SlidersSetTheStemAndThePlayingTrackAndResetPutsThemBack)
{
    MixerSession s;
    s.makeFiles(4);
    auto& m = s.open(4);
    ASSERT_TRUE(s.card().isPlaying()) << "the mix plays 0.5 s after opening";
    ASSERT_EQ(m.allVolumeView->volumeSlideArray.size(), 4u);
    auto& engine = *m.audioGraphCtrl;
    auto engineVolume = [&](size_t i) {
        const auto* nodes = engine.nodesFor(*m.realDataArray[i]);
        // A stem without nodes gives -1, which equals no volume the test expects.
        return nodes ? nodes->player->volume() : -1.0f;
    };

    // Sliders count in percent, so 150 must appear as 1.5 in the model and at once in the playing
    // node, with the neighbouring stem untouched.
    s.slider(2).setVolume(150);
    EXPECT_DOUBLE_EQ(m.realDataArray[2]->volumeEffectItem->volume, 1.5);
    EXPECT_FLOAT_EQ(engineVolume(2), 1.5f);
    EXPECT_DOUBLE_EQ(m.realDataArray[1]->volumeEffectItem->volume, 1.0);

    s.card().stopPlay();
    s.slider(2).setVolume(40);
    EXPECT_DOUBLE_EQ(m.realDataArray[2]->volumeEffectItem->volume, 0.4);
    EXPECT_FALSE(engine.getInProgressing()) << "stopped: only the stem";

    // Playback restarted after the change has to take 0.4 from the model, since no engine was
    // running when the slider moved.
    s.card().playButtonClick(false);
    EXPECT_FLOAT_EQ(engineVolume(2), 0.4f) << "the next playback uses it";
    // Stem 0 is now at 0 and stem 2 at 0.4, so the reset has two different values to undo, in the
    // models and in the running engine.
    s.slider(0).setVolume(0);
    m.resetAction();
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(m.realDataArray[i]->volumeEffectItem->volume, 1.0) << i;
        EXPECT_FLOAT_EQ(engineVolume(i), 1.0f) << i;
    }
}

TEST(SeparatorMixer, EachFormatSavesOneSeparatorItemAndLeavesNoIntermediate)
{
    struct Case
    {
        const char* format;
        const char* ext;
        const char* stream;
    };
    const Case cases[] = {
        {"AAC", "aac", "aac,audio,44100,2"},    {"MP3", "mp3", "mp3,audio,44100,2"},
        {"FLAC", "flac", "flac,audio,44100,2"}, {"WAV", "wav", "pcm_s16le,audio,44100,2"},
        {"m4a", "m4a", "alac,audio,44100"}, // the render itself, channels as the stems
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        MixerSession s;
        s.makeFiles(2, 3);
        auto& m = s.open(2);
        // Taking this list away from the later one leaves just what the export added, so a
        // forgotten intermediate render would show up as a second name.
        const auto before = s.mediaFiles();
        int reloads = count("VxReloadLibraryNotification", [&] {
            m.makeFile("Mix", c.format);
            // The clock runs inside the counted action because the reload notification may come
            // after makeFile returns.
            s.run(0.5);
        });
        auto after = s.mediaFiles();
        for (const auto& f : before)
            after.erase(f);
        const std::string target = std::string("Mix.") + c.ext;
        EXPECT_EQ(after, std::set<std::string>{target});
        const std::string path = (MixerSession::documents() / target).string();
        probeHas(path, c.stream);
        if (std::string(c.ext) == "mp3") {
            const auto frames = fixtures::mp3Frames(path);
            EXPECT_NE(frames.first.find("Info"), std::string::npos) << "a constant rate";
            // Three seconds at 1152 samples a frame make about 115 frames. The lower bound keeps
            // the comparison below from passing on an empty list.
            ASSERT_GT(frames.kilobits.size(), 50u);
            // Comparing with a list of equal length filled with 192 checks the bit rate of each
            // frame, not just an average.
            EXPECT_EQ(frames.kilobits, std::vector<int>(frames.kilobits.size(), 192));
        }
        auto items = s.library();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->title, "Mix");
        EXPECT_EQ(items[0]->filePath, path);
        EXPECT_EQ(items[0]->dataSource, VxDataSource::Separator);
        EXPECT_EQ(items[0]->trackNum, 2);
        EXPECT_EQ(s.folderRows(), std::vector<std::string>{path});
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(s.hint(), "导出文件成功");
    }
}

TEST(SeparatorMixer, ATakenNameGetsANumberAndAFailedConversionKeepsTheFileAndNamesItsFormat)
{
    MixerSession s;
    s.makeFiles(2);
    auto& m = s.open(2);
    {
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the export looks for a free name. It has no library entry; the clash comes from the file
        // alone.
        std::ofstream((MixerSession::documents() / "Mix.wav").string()) << "keep";
    }
    m.makeFile("Mix", "WAV");
    s.run(0.5);
    auto items = s.library();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->filePath, (MixerSession::documents() / "Mix(1).wav").string());

    // A format no converter knows: the render stays, under the typed name.
    m.makeFile("Odd", "XYZ");
    s.run(0.5);
    items = s.library();
    ASSERT_EQ(items.size(), 2u);
    // The newest item comes first in the library, so the second export is at index 0.
    EXPECT_EQ(items[0]->filePath, (MixerSession::documents() / "Odd.m4a").string());
    EXPECT_TRUE(std::filesystem::exists(*items[0]->filePath));
    // The message must name the format that was really kept, M4A, and must not contain the success
    // text.
    EXPECT_NE(s.hint().find("M4A"), std::string::npos) << s.hint();
    EXPECT_EQ(s.hint().find("导出文件成功"), std::string::npos);
}

TEST(SeparatorMixer, ShareThenCancelDeletesTheRenderAndSavesNothing)
{
    MixerSession s;
    s.makeFiles(2);
    auto& m = s.open(2);
    const auto before = s.mediaFiles();
    m.shareFile("Shared", "WAV");
    s.run(0.5);
    auto* menu = s.ui.topAs<VxMenuController>();
    ASSERT_TRUE(menu);
    // The render already exists while the share menu is open, one file more than before;
    // cancelling has to bring the list back to `before`.
    EXPECT_EQ(s.mediaFiles().size(), before.size() + 1);
    menu->shareTypeSelected(ShareType::Cancel);
    s.run(0.5);
    EXPECT_EQ(s.mediaFiles(), before);
    EXPECT_TRUE(s.library().empty());
}

TEST(SeparatorMixer, TheEffectPanelExportsOneStemThenTheScreenExportsTheWholeMix)
{
    MixerSession s;
    s.makeFiles(4);
    auto& m = s.open(4);
    m.showTrackFx("Bass");
    s.run(0.5);
    ASSERT_TRUE(m.trackFxView);
    // The export hands the one stem to the mixer, so mixTracks() shrinks from four tracks to one
    // until the screen's own export is used.
    m.trackFxView->exportAction();
    s.run(0.1);
    ASSERT_TRUE(m.oneTrackData);
    EXPECT_EQ(m.mixTracks().size(), 1u);
    m.makeFile("Bass", "WAV");
    s.run(0.5);
    m.closeView();
    m.exportAction();
    // The single stem must be dropped here, or the second file would again hold just the bass.
    EXPECT_FALSE(m.oneTrackData);
    EXPECT_EQ(m.mixTracks().size(), 4u);
    m.makeFile("All", "WAV");
    s.run(0.5);
    auto items = s.library();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->title, "Bass");
    // The saved trackNum follows the number of tracks rendered, 1 here and 4 for the full mix.
    EXPECT_EQ(items[1]->trackNum, 1);
    EXPECT_EQ(items[0]->title, "All");
    EXPECT_EQ(items[0]->trackNum, 4);
}

TEST(SeparatorMixer, LeavingAFreshSeparationSavesDiscardsOrStays)
{
    for (const std::string answer : {"Save & Exit", "Discard", "Cancel", "empty"}) {
        SCOPED_TRACE(answer);
        MixerSession s;
        // The song is marked as picked through the file selector, which decides whether Discard
        // deletes it along with the stems.
        s.makeFiles(2, 2, VxDataSource::FileSelector);
        auto& m = s.open(2);
        m.backAction();
        s.ui.settle();
        ASSERT_TRUE(s.ui.alert());
        int reloads = 0;
        // Saving with an empty title must fail and leave the screen open. This case ends with its
        // own checks and skips the shared ones below.
        if (answer == "empty") {
            s.ui.alert()->textFields().at(0)->setText("");
            s.ui.tapAlertButton("Save & Exit");
            s.run(0.5);
            EXPECT_TRUE(s.shown());
            // A project left behind would count as an open one, and leaving with an open project
            // saves without asking, as the reopened-project test shows.
            EXPECT_FALSE(m.projectModel) << "no project is kept for the next back press";
            m.backAction();
            s.ui.settle();
            EXPECT_TRUE(s.ui.alert()) << "asks again";
            EXPECT_TRUE(s.projects().empty());
            continue;
        }
        reloads = count("VxReloadProjectNotification", [&] {
            s.ui.tapAlertButton(answer);
            s.run(0.5);
        });
        const auto projects = s.projects();
        if (answer == "Save & Exit") {
            EXPECT_FALSE(s.shown());
            EXPECT_EQ(reloads, 1);
            ASSERT_EQ(projects.size(), 1u);
            const auto& p = *projects[0];
            EXPECT_EQ(p.projectType, ProjectType::separator);
            // A separator project has two tracks: the original song alone in the first, then the
            // stems in their order in the second.
            ASSERT_EQ(p.trackDataArray.size(), 2u);
            ASSERT_EQ(p.trackDataArray[0].size(), 1u);
            EXPECT_EQ(p.trackDataArray[0][0]->filePath, s.song->filePath);
            ASSERT_EQ(p.trackDataArray[1].size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(p.trackDataArray[1][i]->filePath, s.stems[i]->filePath);
                EXPECT_EQ(p.trackDataArray[1][i]->dataSource, VxDataSource::Separator);
            }
            for (const auto& stem : s.stems)
                EXPECT_TRUE(std::filesystem::exists(*stem->filePath));
        } else if (answer == "Discard") {
            EXPECT_FALSE(s.shown());
            EXPECT_TRUE(projects.empty());
            // Discard removes the files themselves, not just the unsaved project.
            for (const auto& stem : s.stems)
                EXPECT_FALSE(std::filesystem::exists(*stem->filePath));
            EXPECT_FALSE(std::filesystem::exists(*s.song->filePath))
                << "picked through the file selector";
        } else {
            // Cancel changes nothing: the screen stays, no project is stored and the stems remain
            // on disk.
            EXPECT_TRUE(s.shown());
            EXPECT_TRUE(projects.empty());
            EXPECT_FALSE(m.projectModel);
            for (const auto& stem : s.stems)
                EXPECT_TRUE(std::filesystem::exists(*stem->filePath));
        }
    }
}

TEST(SeparatorMixer, LeavingAReopenedProjectKeepsItsIndexAndTheNewVolumes)
{
    MixerSession s;
    s.makeFiles(2);
    auto project = VxProjectModel::make(ProjectType::separator, std::string("Sep"));
    project->index = 1700000000;
    // Same layout as a saved separation, song first and stems second. Deep copies keep the
    // project's models apart from the session's own.
    project->trackDataArray = {{s.song->deepCopy()},
                               {s.stems[0]->deepCopy(), s.stems[1]->deepCopy()}};
    ASSERT_TRUE(VxCacheManager::shared().saveProject(project));
    // Read after saving, so the later comparison uses the index the project had once it was
    // stored.
    const auto index = project->index;
    auto& m = s.open(2, project);
    s.slider(1).setVolume(150);
    int ads = count("ShowAdViewNotification", [&] {
        // No alert is answered here: with a project open, going back saves and leaves directly,
        // and posts one ad notification on the way.
        m.backAction();
        s.run(0.5);
    });
    EXPECT_EQ(ads, 1);
    EXPECT_FALSE(s.shown());
    const auto projects = s.projects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->index, index);
    ASSERT_EQ(projects[0]->trackDataArray.size(), 2u);
    ASSERT_EQ(projects[0]->trackDataArray[1].size(), 2u);
    // The slider's 150 percent has to come back from storage as 1.5, and only for the stem that
    // was moved.
    EXPECT_DOUBLE_EQ(projects[0]->trackDataArray[1][1]->volumeEffectItem->volume, 1.5);
    EXPECT_DOUBLE_EQ(projects[0]->trackDataArray[1][0]->volumeEffectItem->volume, 1.0);
}

TEST(SeparatorMixer, RendersAsDescribed)
{
    MixerSession s;
    s.makeFiles(4);
    auto& m = s.open(4);
    s.savePng("separator_mixer");
    m.showTrackFx("Drums");
    s.run(0.5);
    s.savePng("separator_fx_panel");
    // The pictures are not compared with anything; this checks just that the panel is on screen
    // when the second one is taken.
    EXPECT_TRUE(m.trackFxView && !m.trackFxView->isHidden());
}

// Two stems: 440 Hz and 1000 Hz tones at 0.125 each; the second stem set to 150 %.
TEST(SeparatorMixer, AStemVolumeIsTheLevelHeardWhilePlayingAndInTheExport)
{
    MixerSession s;
    s.makeFiles(2, 2);
    // Replaces the second stem's sound with a 1000 Hz tone under the same path. This has to happen
    // before the mixer opens the files, and the different pitch lets each stem be measured
    // separately in the mix.
    ASSERT_TRUE(fixtures::tone(*s.stems[1]->filePath + ".wav", 2, 44100, 1, {}, 1000));
    std::filesystem::rename(*s.stems[1]->filePath + ".wav", *s.stems[1]->filePath);
    auto& m = s.open(2);
    ASSERT_TRUE(s.card().isPlaying());
    s.slider(1).setVolume(150);
    // One second of output is enough, as the window measured runs from 0.25 s to 0.75 s.
    const auto live = s.device->pull(44100);
    EXPECT_NEAR(amplitudeAt(live, 2, 440, 0.25), 0.125, 0.004);
    // 0.125 times 1.5 is 0.1875; the first stem stays at 0.125, so a gain applied to the whole mix
    // would fail.
    EXPECT_NEAR(amplitudeAt(live, 2, 1000, 0.25), 0.1875, 0.004);

    s.card().stopPlay();
    m.makeFile("Mix", "WAV");
    s.run(0.5);
    int channels = 0;
    const auto mix = readAll((MixerSession::documents() / "Mix.wav").string(), channels);
    // The exported file has to show the same two levels as the live output, here measured from 0.5
    // s to 1.0 s.
    EXPECT_NEAR(amplitudeAt(mix, channels, 440, 0.5), 0.125, 0.004);
    EXPECT_NEAR(amplitudeAt(mix, channels, 1000, 0.5), 0.1875, 0.004);
}

TEST(SeparatorMixer, AStemExportedFasterLastsItsLengthOverTheRateWithNoSilenceAfter)
{
    MixerSession s;
    s.makeFiles(2, 2);
    auto& m = s.open(2);
    m.showTrackFx("Vocals");
    s.run(0.5);
    auto& panel = *m.trackFxView;
    // Rate 2 turns the two-second stem into one second of sound.
    panel.subdivsionSlider->setValue(2);
    panel.sliderValueChanging(*panel.subdivsionSlider, 2);
    panel.exportAction();
    m.makeFile("Fast", "WAV");
    s.run(0.5);
    int channels = 0;
    const auto fast = readAll((MixerSession::documents() / "Fast.wav").string(), channels);
    ASSERT_GT(channels, 0);
    const size_t frames = fast.size() / size_t(channels);
    EXPECT_NEAR(double(frames) / 44100, 1.0, 0.02);
    // The window starts 0.55 s before the end and lasts 0.5 s, so silence filling the tail would
    // pull the level down. Finding the tone at 440 Hz and not 880 also shows that the faster stem
    // keeps its pitch.
    EXPECT_NEAR(amplitudeAt(fast, channels, 440, double(frames) / 44100 - 0.55), 0.125, 0.01)
        << "sound up to the end";
}
