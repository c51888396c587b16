/*
 * Runs the render program as a separate process and compares the sound file it writes with the
 * clip it was given. Each render test writes a clip into a temporary home, saves a project that
 * plays it whole, and passes the home's path and an output path to the program. The project must
 * be saved before the program starts, since the home folder is all that links the two. The last
 * test asks the system's loader which libraries the program names.
 */
#include "Model/VxProjectModel.h"
#include "Storage/VxCacheManager.h"
#include "media/AudioFileReader.h"
#include "media/AudioFileWriter.h"
#include "media/CommandRunner.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

constexpr int kRate = 44100;

// Two seconds of a tone, a different one in each channel.
std::vector<float> tone()
{
    // Interleaved stereo: 2 * 44100 frames of two samples make 176400 floats. Pitch and loudness
    // differ between the channels, so swapped or mixed channels cannot compare equal.
    std::vector<float> s(size_t(2 * kRate) * 2);
    for (size_t i = 0; i < s.size() / 2; ++i) {
        const double t = double(i) / kRate;
        s[2 * i] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
        s[2 * i + 1] = float(0.25 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    return s;
}

void writeClip(const std::string& path, media::AudioFileFormat format)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto w = media::AudioFileWriter::create(path, kRate, 2, format);
    ASSERT_TRUE(w) << w.message();
    const std::vector<float> s = tone();
    // The writer counts frames, not floats: 176400 / 2 = 88200.
    ASSERT_TRUE((*w)->write(s.data(), int64_t(s.size() / 2)));
    ASSERT_TRUE((*w)->finish());
}

std::vector<float> decode(const std::string& path)
{
    auto r = media::AudioFileReader::open(path);
    EXPECT_TRUE(r) << r.message();
    // The EXPECT above has already failed the test, so two unreadable files cannot pass as equal
    // empty sounds.
    if (!r) return {};
    std::vector<float> s(size_t((*r)->frames()) * size_t((*r)->channels()));
    // Cut to the frames really read, which may be fewer than the reader announced; otherwise
    // trailing zeros would count as sound.
    s.resize(size_t((*r)->read(s.data(), (*r)->frames())) * size_t((*r)->channels()));
    return s;
}

// The home's project: one clip that plays the file whole from the start.
void saveProject(const std::string& clip, double seconds)
{
    auto p = VxProjectModel::make(ProjectType::draft, std::string("clip"));
    auto c =
        VxFileModel::make("clip", clip, std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    // Start and end select the part of the file to play, here all of it, and posOnTrack puts it at
    // the start of the only track.
    c->startTime = 0;
    c->endTime = seconds;
    c->posOnTrack = 0;
    c->totalTime = seconds;
    p->trackDataArray.push_back({c});
    ASSERT_TRUE(VxCacheManager::shared().saveTempProject(p));
}

std::string contents(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The outcome of one run; output holds the program's log, which the tests print when a render
// fails.
struct Render
{
    bool succeeded = false;
    std::string output;
};

// Runs the render program on the home's project.
Render renderHome(const TempHome& home, const std::string& out)
{
    const std::string log = (home.path / "render.log").string();
    const media::ProgramRun run =
        media::runProgram(TEMBRIX_RENDER_PROGRAM, {home.path.string(), out}, log);
    return {run.succeeded(), contents(log)};
}

} // namespace

TEST(RenderProgram, RendersWavClipsSampleForSample)
{
    TempHome home;
    const std::string clip = (fnd::Paths::documents() / "clip.wav").string();
    writeClip(clip, {media::AudioFileType::Wav, media::AudioEncoding::Int16});
    saveProject(clip, 2);
    const std::string out = (home.path / "out.wav").string();

    const Render r = renderHome(home, out);

    ASSERT_TRUE(r.succeeded) << r.output;
    // The reference is the decoded clip, not tone(), because storing as Int16 has already rounded
    // the samples.
    EXPECT_EQ(decode(out), decode(clip));
}

TEST(RenderProgram, RendersAnMp3ClipAsTheDecoderReadsIt)
{
    TempHome home;
    const std::string clip = (fnd::Paths::documents() / "clip.mp3").string();
    writeClip(clip, {media::AudioFileType::Mp3, media::AudioEncoding::Mp3});
    const std::vector<float> decoded = decode(clip);
    // 2 * kRate floats are one second of stereo, so this stops the test when the clip decoded to
    // nothing or to less than half its length.
    ASSERT_GT(decoded.size(), size_t(2 * kRate));
    // The length comes from the decoded frames, as MP3 coding can pad the sound beyond two
    // seconds. 88200 frames would give 2.0.
    saveProject(clip, double(decoded.size() / 2) / kRate);
    const std::string out = (home.path / "out.wav").string();

    const Render r = renderHome(home, out);

    ASSERT_TRUE(r.succeeded) << r.output;
    EXPECT_EQ(decode(out), decoded);
}

// The libraries the program uses are the loader's to find, as for any program: `ldd`, package
// tools and LD_PRELOAD see them.
TEST(RenderProgram, NamesEveryLibraryItUsesToTheLoader)
{
    TempHome home;
    const std::string log = (home.path / "loaded.txt").string();
    // With this variable set, the loader lists the libraries it would load and exits without
    // running the program. Going through env sets it for that one process.
    ASSERT_TRUE(media::runProgram("env", {"LD_TRACE_LOADED_OBJECTS=1", TEMBRIX_RENDER_PROGRAM}, log)
                    .succeeded());
    const std::string loaded = contents(log);
    for (const char* lib :
         {"libavformat", "libavcodec", "libavutil", "libswresample", "libSDL2", "libpulse",
          "libcurl", "libcrypto", "libglib", "librubberband", "libmp3lame"})
        EXPECT_NE(loaded.find(lib), std::string::npos) << lib << " in\n" << loaded;
}
