/*
 * Checks how a film, added clips, a title and a cover become one finished film file. The pure
 * command builders are compared as exact text, while the rest runs real compositions on small
 * generated films and probes what comes out. A composition reports through callbacks from the main
 * loop, so a test starts it, turns the loop until the result arrives, and then looks at the result
 * item and at what lies in Documents. The temporary home has to exist before the fixtures are
 * written, and results are removed between steps wherever a later step counts files.
 */
#include "Engine/VxVideoTools.h"

#include "Engine/VxMediaDuration.h"
#include "Storage/VxFilePathManager.h"
#include "foundation/RunLoop.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"
#include "support/media/FilmFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// What the completion callback delivered. `calls` starts at 0, so a composition that never reports
// within the time limit is told apart from one that reported code 0.
struct Outcome
{
    int calls = 0;
    int code = 0;
    std::string text;
    VxFileModelPtr item;
};

// Runs one composition to its end (or a minute) and gathers what `progress` received.
Outcome compose(VxVideoTools& tools, const std::string& filmPath, double volume,
                const VxFileModelList& audios, std::optional<std::string> cover = std::nullopt,
                std::string format = "mp4", std::string title = "My film")
{
    // The title set on the film item differs from the default `title` argument, so a test can tell
    // which of the two ends up on the result.
    auto film = VxFileModel::make();
    film->title = "film";
    film->videoFilePath = filmPath;
    film->volumeEffectItem->volume = volume;
    Outcome out;
    tools.composeVideo(film, audios, cover, title, format,
                       [&](int code, const std::string& text, VxFileModelPtr item) {
                           ++out.calls;
                           out.code = code;
                           out.text = text;
                           out.item = std::move(item);
                       });
    // The callback writes into the local `out`, so the loop has to be turned here, before the
    // function returns. The wait ends at the first report.
    fnd::RunLoop::main().runUntil([&] { return out.calls > 0; }, 60);
    // Anything still queued must not report a second time.
    fnd::RunLoop::main().runUntil([] { return false; }, 0.5);
    return out;
}

// An added sound as the composer takes it. The path has to be set first, because initTimeParams
// receives nothing but the item to work from.
VxFileModelPtr clip(const std::string& path)
{
    auto item = VxFileModel::make();
    item->filePath = path;
    VxMediaDuration::initTimeParams(*item);
    return item;
}

// The file names in Documents, sorted because a directory iterator gives them in no fixed order.
// Tests can then compare the whole list and catch a leftover as well as a missing file.
std::vector<std::string> documents()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(VxFilePathManager::documentsDir()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(VxVideoTools, CommandTextsAreTheAppsTemplates)
{
    // The match is exact down to the two spaces after -an. The encoding variant tested further
    // below has a single space there.
    EXPECT_EQ(VxVideoTools::removeAudioCommand("/d/film.mov", "/d/rv_1.mp4").text,
              "-i \"/d/film.mov\" -vcodec copy -an  \"/d/rv_1.mp4\"");
    EXPECT_EQ(VxVideoTools::combineVideoAudioCommand("/d/rv_1.mp4", std::string("/d/a_2.aac"),
                                                     "/d/t_3.mp4")
                  .text,
              "-i \"/d/rv_1.mp4\" -i \"/d/a_2.aac\" -vcodec copy -acodec copy \"/d/t_3.mp4\"");
    // Without an added sound the second -i goes, yet -acodec copy stays in the text.
    EXPECT_EQ(
        VxVideoTools::combineVideoAudioCommand("/d/rv_1.mp4", std::nullopt, "/d/t_3.mp4").text,
        "-i \"/d/rv_1.mp4\" -vcodec copy -acodec copy \"/d/t_3.mp4\"");
    // The cover's name contains quotes and a space. They go into the readable text unescaped,
    // while the argument list keeps the whole path as one element.
    const media::FfmpegCommand cover =
        VxVideoTools::addCoverCommand("/d/t_3.mp4", "/d/c \"1\".png", "/d/t_4.mp4");
    EXPECT_EQ(cover.text,
              "-i \"/d/t_3.mp4\" -i \"/d/c \"1\".png\" -map 0 -map 1 -c copy -c:v:1 png "
              "-disposition:v:1 attached_pic \"/d/t_4.mp4\"");
    // Index 3 is the second input: -i, first file, -i, cover. The list holds 15 elements: four for
    // the inputs, four for the two -map pairs, six for the copy, png and disposition options, and
    // one for the output.
    EXPECT_EQ(cover.arguments[3], "file:/d/c \"1\".png");
    EXPECT_EQ(cover.arguments.size(), 15u);
}

// Four ways to make up the sound, run one after another in the same home. Each result is deleted
// before the next composition, so the file counts speak for one composition at a time, up to the
// last, which needs no clean-up after it.
TEST(VxVideoTools, NewSoundGivesTheStreamsAndFilesExpected)
{
    TempHome home;
    // The sources lie in the home itself and not in Documents, so they never show up in the lists
    // of documents() checked below.
    const std::string film = (home.path / "film.mp4").string();
    const std::string a = (home.path / "a.wav").string();
    const std::string b = (home.path / "b.mp3").string();
    ASSERT_TRUE(fixtures::video(film, 2));
    ASSERT_TRUE(fixtures::tone(a, 1));
    ASSERT_TRUE(fixtures::tone(b, 3, 44100, 2, {"-c:a", "libmp3lame"}));
    auto tools = std::make_shared<VxVideoTools>();

    // No sound at all: the film without a sound track.
    Outcome o = compose(*tools, film, 0, {});
    ASSERT_EQ(o.calls, 1);
    ASSERT_EQ(o.code, 200) << o.text;
    EXPECT_EQ(o.text, "success");
    ASSERT_TRUE(o.item && o.item->videoFilePath);
    // With no sound made there is no sound file to name, so filePath stays empty. The item does
    // carry an image here, unlike the result with a cover at the end of this test.
    EXPECT_FALSE(o.item->filePath);
    EXPECT_EQ(o.item->title, "My film");
    EXPECT_TRUE(o.item->image);
    auto info = media::probe(*o.item->videoFilePath);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->firstVideo());
    EXPECT_FALSE(info->firstAudio());
    // The result is the sole file in Documents, which also shows that the intermediate files were
    // deleted.
    EXPECT_EQ(documents(),
              std::vector<std::string>{fs::path(*o.item->videoFilePath).filename().string()});
    fs::remove(*o.item->videoFilePath);

    // The film's own sound: one AAC track; the intermediate files are gone.
    o = compose(*tools, film, 1, {});
    ASSERT_EQ(o.code, 200) << o.text;
    ASSERT_TRUE(o.item->filePath);
    info = media::probe(*o.item->videoFilePath);
    ASSERT_TRUE(info && info->firstAudio());
    EXPECT_EQ(info->firstAudio()->codecName, "aac");
    EXPECT_NEAR(info->audioDuration, 2.0, 0.05);
    EXPECT_EQ(fs::path(*o.item->filePath).extension(), ".aac");
    EXPECT_EQ(documents().size(), 2u); // the result and its a_ sound
    fs::remove(*o.item->videoFilePath);
    fs::remove(*o.item->filePath);

    // Two added clips and a cover: the covered result only, its sound as long as the longest clip.
    const std::string cover = (home.path / "cover.png").string();
    // One picture is enough: testsrc gives 25 frames a second, so 0.04 s is a single frame.
    ASSERT_TRUE(fixtures::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x64:duration=0.04", "-frames:v", "1", cover}));
    o = compose(*tools, film, 0, {clip(a), clip(b)}, "file://" + cover);
    ASSERT_EQ(o.code, 200) << o.text;
    info = media::probe(*o.item->videoFilePath);
    ASSERT_TRUE(info && info->firstAudio());
    // The clips last 1 s and 3 s and the film 2 s. The sound comes to 3 s, so it is not cut to the
    // length of the film.
    EXPECT_NEAR(info->audioDuration, 3.0, 0.05);
    // The cover is found as a stream flagged as an attached picture, whatever its position among
    // the streams.
    bool hasCover = false;
    for (const auto& s : info->streams)
        hasCover = hasCover || s.attachedPicture;
    EXPECT_TRUE(hasCover);
    EXPECT_FALSE(o.item->image);
    // The covered film and its sound file. A third name would mean that the film made before the
    // cover went in was left behind.
    EXPECT_EQ(documents().size(), 2u);
}

TEST(VxVideoTools, EachFailureReportsOnceWithItsCode)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    ASSERT_TRUE(fixtures::video(film, 1));
    auto tools = std::make_shared<VxVideoTools>();
    // One composition that must fail, with the code and text expected from it.
    struct Case
    {
        std::string film;
        double volume;
        VxFileModelList audios;
        std::string format;
        int code;
        std::string text;
    };
    // A missing film gives -2 with the film's own sound off or on. A missing clip fails the mix
    // with -1 although the film is good. The wav container takes no picture, so there the last
    // joining step fails with -5.
    const Case cases[] = {
        {(home.path / "none.mp4").string(), 0, {}, "mp4", -2, "remove audio failed"},
        {(home.path / "none.mp4").string(), 1, {}, "mp4", -2, "remove audio failed"},
        {film, 0, {clip((home.path / "missing.wav").string())}, "mp4", -1, "mix save failed"},
        {film, 0, {}, "wav", -5, "combine video audio failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.format);
        const Outcome o = compose(*tools, c.film, c.volume, c.audios, std::nullopt, c.format);
        // compose() keeps turning the loop for half a second after the first report, so a second
        // one would be counted here.
        EXPECT_EQ(o.calls, 1);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.text, c.text);
        EXPECT_FALSE(o.item);
    }
}

TEST(VxVideoTools, TitleAndFormatStayOneNameInDocuments)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    ASSERT_TRUE(fixtures::video(film, 1));
    auto tools = std::make_shared<VxVideoTools>();
    // The title holds parent-directory steps, a space and something that looks like an option. The
    // composition must still succeed, with the file directly in Documents.
    const Outcome o = compose(*tools, film, 0, {}, std::nullopt, "mp4", "../../escape -y");
    ASSERT_EQ(o.code, 200) << o.text;
    const fs::path result = *o.item->videoFilePath;
    EXPECT_EQ(result.parent_path(), fs::path(VxFilePathManager::documentsDir()));
    EXPECT_TRUE(fs::exists(result));
    // A format that is not an extension fails the mux and writes nothing outside Documents.
    const Outcome bad = compose(*tools, film, 0, {}, std::nullopt, "/../../x", "t");
    EXPECT_EQ(bad.code, -5);
    // Looks through the direct entries of the home and of its parent for either name: "escape"
    // from the title, or the extension .x that the odd format would leave.
    for (const fs::path& dir : {home.path, home.path.parent_path()})
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find("escape"), std::string::npos) << e.path();
            EXPECT_NE(e.path().extension(), ".x") << e.path();
        }
}

TEST(VxVideoTools, PicturesTheContainerCannotHoldAreEncodedOthersCopied)
{
    // Whether a picture can be copied depends on codec and container together: vp9 is copied into
    // mp4 but encoded for mov, and vp8 is encoded for both.
    const struct
    {
        const char* codec;
        const char* format;
        bool copy;
    } cases[] = {
        {"h264", "mp4", true}, {"h264", "mov", true},    {"hevc", "mov", true},
        {"vp9", "mp4", true},  {"vp9", "mov", false},    {"vp8", "mp4", false},
        {"vp8", "mov", false}, {"theora", "mp4", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VxVideoTools::canCopyPicture(c.codec, c.format), c.copy)
            << c.codec << " in " << c.format;
    // The third argument asks for encoding. It replaces -vcodec copy with libx264 and yuv420p,
    // while the sound is still dropped by -an.
    EXPECT_EQ(VxVideoTools::removeAudioCommand("/d/f.webm", "/d/rv.mp4", true).text,
              "-i \"/d/f.webm\" -c:v libx264 -pix_fmt yuv420p -an \"/d/rv.mp4\"");
}

namespace {

// The picture frames ffprobe counts in the first video stream.
int countedFrames(const std::string& path)
{
    // -count_frames makes ffprobe decode the stream and count, so the number does not rest on what
    // the file's header claims. csv=p=0 leaves the section name out, so the output starts with the
    // number.
    const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames -of csv=p=0 '" +
                            path + "'";
    FILE* out = popen(cmd.c_str(), "r");
    if (!out) return -1;
    // Stays -1 when ffprobe prints no number, for example for a file it cannot read, so a failure
    // cannot pass for a count.
    int frames = -1;
    if (std::fscanf(out, "%d", &frames) != 1) frames = -1;
    pclose(out);
    return frames;
}

} // namespace

TEST(VxVideoTools, RealFilmsGetTheirSoundAndAWebmFilmBecomesH264)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    const std::string webm = (home.path / "film.webm").string();
    const std::string sound = (home.path / "short.wav").string();
    ASSERT_TRUE(fixtures::video(film, 2));
    ASSERT_TRUE(fixtures::webmFilm(webm));
    ASSERT_TRUE(fixtures::tone(sound, 1));
    auto tools = std::make_shared<VxVideoTools>();

    // The film's sound and one shorter clip: the sound runs as long as the film.
    Outcome o = compose(*tools, film, 0.5, {clip(sound)});
    ASSERT_EQ(o.code, 200) << o.text;
    auto info = media::probe(*o.item->videoFilePath);
    ASSERT_TRUE(info && info->firstAudio());
    EXPECT_NEAR(info->audioDuration, 2.0, 0.1);

    // A film without sound at full volume: the clip alone, or no sound at all.
    const std::string silent = (home.path / "silent.mp4").string();
    // The last argument leaves the sound track out of this film. Volume 1 then asks for a sound
    // that does not exist, which must not fail the composition.
    ASSERT_TRUE(fixtures::video(silent, 2, false));
    o = compose(*tools, silent, 1, {clip(sound)});
    ASSERT_EQ(o.code, 200) << o.text;
    info = media::probe(*o.item->videoFilePath);
    ASSERT_TRUE(info && info->firstAudio());
    // The film lasts 2 s, but its silence adds nothing: the sound ends with the clip after 1 s.
    EXPECT_NEAR(info->audioDuration, 1.0, 0.1);
    o = compose(*tools, silent, 1, {});
    ASSERT_EQ(o.code, 200) << o.text;
    info = media::probe(*o.item->videoFilePath);
    ASSERT_TRUE(info && info->firstVideo());
    EXPECT_FALSE(info->firstAudio());

    for (const char* format : {"mp4", "mov"}) {
        SCOPED_TRACE(format);
        o = compose(*tools, webm, 0, {clip(sound)}, std::nullopt, format);
        ASSERT_EQ(o.code, 200) << o.text;
        info = media::probe(*o.item->videoFilePath);
        ASSERT_TRUE(info && info->firstVideo());
        EXPECT_EQ(info->firstVideo()->codecName, "h264");
        // Encoding must neither drop nor repeat pictures, so the full count of 50 is expected in
        // both containers.
        EXPECT_EQ(countedFrames(*o.item->videoFilePath), 50);
        ASSERT_TRUE(info->firstAudio());
    }
}

// The composition runs beside the main loop: the call returns before any share is reported,
// the share rises in turns of the loop through the mix and ends at 1 with the result.
TEST(VxVideoTools, TheShareDoneRisesInTurnsOfTheMainLoopUpToTheResult)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    const std::string sound = (home.path / "b.mp3").string();
    ASSERT_TRUE(fixtures::video(film, 2));
    ASSERT_TRUE(fixtures::tone(sound, 3, 44100, 2, {"-c:a", "libmp3lame"}));
    auto tools = std::make_shared<VxVideoTools>();
    bool returned = false;
    std::vector<double> shares;
    // Set before composeVideo is called, so that no share can be missed. `returned` turns true
    // straight after the call, which exposes a share reported from inside it.
    tools->fractionDone = [&](double share) {
        EXPECT_TRUE(returned) << "reported inside the call";
        shares.push_back(share);
    };
    auto item = VxFileModel::make();
    item->videoFilePath = film;
    item->volumeEffectItem->volume = 1;
    Outcome out;
    tools->composeVideo(item, {clip(sound)}, std::nullopt, "t", "mp4",
                        [&](int code, const std::string& text, VxFileModelPtr) {
                            ++out.calls;
                            out.code = code;
                            out.text = text;
                            // At completion the last share must already be exactly 1. With no
                            // share reported at all the comparison uses 0 and fails.
                            EXPECT_EQ(shares.empty() ? 0 : shares.back(), 1);
                        });
    returned = true;
    fnd::RunLoop::main().runUntil([&] { return out.calls > 0; }, 60);
    ASSERT_EQ(out.code, 200) << out.text;
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    // A sorted list could also consist of nothing but a final 1. This asks for at least one share
    // from the part below 0.7.
    EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](double s) {
        return s > 0 && s < 0.7;
    })) << "the mix reports its share";
}

// A Cancel handled by the main loop at any step of a composition (before it starts, while the
// film's sound is taken out or mixed, while the mix is converted, while the cover goes in, or
// while a film is encoded) ends it once with -6 and no file of it left in Documents.
TEST(VxVideoTools, CancelAtAnyStepEndsItWithNoFilesLeft)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    const std::string webm = (home.path / "film.webm").string();
    const std::string sound = (home.path / "b.mp3").string();
    const std::string cover = (home.path / "cover.png").string();
    ASSERT_TRUE(fixtures::video(film, 2));
    ASSERT_TRUE(fixtures::webmFilm(webm));
    ASSERT_TRUE(fixtures::tone(sound, 3, 44100, 2, {"-c:a", "libmp3lame"}));
    ASSERT_TRUE(fixtures::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x64:duration=0.04", "-frames:v", "1", cover}));
    const struct
    {
        const char* when;
        std::string film;
        double volume;
        // The threshold picks the step that gets cancelled: 0 reacts to the first share above
        // zero, 0.7 and 0.945 to later parts of the work. With -1 the cancel comes right after the
        // call, before the loop has turned.
        double share; // cancelled once the share done exceeds this; negative: at once
    } cases[] = {
        {"before the first step", film, 1, -1},   {"taking the film's sound out", film, 1, 0},
        {"mixing the added sound", film, 0, 0},   {"converting the mix", film, 1, 0.7},
        {"putting the cover in", film, 1, 0.945}, {"encoding the picture", webm, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        auto tools = std::make_shared<VxVideoTools>();
        // `tools` is captured by reference, so the object does not own itself through its own
        // callback. Later shares may call cancel() again, and the outcome must still be a single
        // report.
        tools->fractionDone = [&](double share) {
            if (share > c.share) tools->cancel();
        };
        auto item = VxFileModel::make();
        item->videoFilePath = c.film;
        item->volumeEffectItem->volume = c.volume;
        Outcome out;
        tools->composeVideo(item, {clip(sound)}, "file://" + cover, "t", "mov",
                            [&](int code, const std::string& text, VxFileModelPtr result) {
                                ++out.calls;
                                out.code = code;
                                out.text = text;
                                out.item = std::move(result);
                            });
        if (c.share < 0) tools->cancel();
        fnd::RunLoop::main().runUntil([&] { return out.calls > 0; }, 60);
        fnd::RunLoop::main().runUntil([] { return false; }, 0.5);
        EXPECT_EQ(out.calls, 1);
        EXPECT_EQ(out.code, -6);
        EXPECT_EQ(out.text, "cancelled");
        EXPECT_FALSE(out.item);
        // An empty list also means that the next case starts with clean Documents.
        EXPECT_EQ(documents(), std::vector<std::string>{});
    }
}
