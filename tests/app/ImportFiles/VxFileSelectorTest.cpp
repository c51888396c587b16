/*
 * Answers the selector's pickers with fixture files and checks what reaches the delegate and what
 * is left in Documents. An accepted pick is copied, or has its sound extracted, and is reported
 * once as a model; a refused pick reports nothing and leaves the folder as it was. Fixtures are
 * made in a folder outside Documents so that new files there can only come from the selector. The
 * order in each test is to present by code, settle, answer the picker and then run the main loop
 * until a report or hint appears.
 */
#include "ScreenBase/VxFileSelector.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/FileManager.h"
#include "foundation/RunLoop.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"
#include "support/media/FakeUser.h"
#include "support/media/MediaFixtures.h"
#include "support/ui/ControllerHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using ui::test::ControllerHarness;

namespace {

// A screen that keeps what the selector reports.
class Receiver : public ui::ViewController, public VxFileSelectortDelegate
{
public:
    void fileSelected(const VxFileModelPtr& m) override { single.push_back(m); }
    void multiFileSelected(const VxFileModelList& l) override { multi.push_back(l); }
    void imageSelected(const VxFileModelPtr& m) override { images.push_back(m); }
    VxFileModelList single;
    std::vector<VxFileModelList> multi;
    VxFileModelList images;
    // Adds up all three callbacks, so a total of one next to one single pick proves that the other
    // two stayed silent.
    size_t reports() const { return single.size() + multi.size() + images.size(); }
};

// Counts regular files only, so a folder created in Documents does not affect the comparisons.
std::set<std::string> documentFiles()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(VxFilePathManager::documentsDir(), ec))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
}

// The path for outside is derived from home, so home has to stay declared before it.
struct Selector
{
    TempHome home;
    fixtures::FakeUser user{home.path / "user"};
    std::filesystem::path outside = home.path / "outside";
    ControllerHarness ui;
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
    std::shared_ptr<VxFileSelector> selector;

    explicit Selector(bool multiple = false)
    {
        std::filesystem::create_directories(outside);
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        ui.setRoot(receiver);
        ui.settle();
        // The receiver is passed twice, once as the screen to present on and once as the delegate.
        selector = VxFileSelector::init(receiver, receiver, multiple);
    }
    std::string fixture(const std::string& name) { return (outside / name).string(); }
    // Runs the main queue until a report arrives or the time is up.
    void waitForReport()
    {
        fnd::RunLoop::main().runUntil([&] { return receiver->reports() > 0; }, 20);
        ui.settle();
    }
};

struct PickCase
{
    const char* name;
    int64_t code;
    VxFileType type;
    const char* file;
    bool film;
    const char* keptExtension;
    bool keptFilm;
};

} // namespace

TEST(VxFileSelectorTest, PicksBecomeCopiesInDocumentsWithTheirDuration)
{
    // The requested type decides the result: the same clip.mp4 picked with code 32 stays an mp4
    // with its picture for video, but becomes an m4a without one for audio.
    const PickCase cases[] = {
        {"tone through documents", 34, VxFileType::Audio, "Tone one.mp3", false, "mp3", false},
        {"film kept for video", 32, VxFileType::Video, "clip.mp4", true, "mp4", true},
        {"film's sound for audio", 32, VxFileType::Audio, "clip.mp4", true, "m4a", false},
        {"film through documents for video", 42, VxFileType::Video, "clip.mp4", true, "mp4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Selector s;
        const std::string source = s.fixture(c.file);
        ASSERT_TRUE(c.film ? fixtures::video(source, 2) : fixtures::tone(source, 2));
        const auto before = documentFiles();
        s.selector->fileType = c.type;
        s.selector->presentPicker(c.code);
        s.ui.settle();
        // Among these codes only 32 opens the photo picker; 34 and 42 both open the document
        // picker.
        if (c.code == 32)
            ASSERT_TRUE(s.ui.answerPhotoPicker(source));
        else
            ASSERT_TRUE(s.ui.answerDocumentPicker({source}));
        s.waitForReport();
        ASSERT_EQ(s.receiver->single.size(), 1u);
        EXPECT_EQ(s.receiver->reports(), 1u);
        const auto& m = *s.receiver->single.front();
        EXPECT_EQ(m.dataSource, VxDataSource::FileSelector);
        ASSERT_TRUE(m.filePath);
        const std::filesystem::path kept = *m.filePath;
        EXPECT_EQ(kept.parent_path(), std::filesystem::path(VxFilePathManager::documentsDir()));
        EXPECT_EQ(kept.extension().string(), std::string(".") + c.keptExtension);
        EXPECT_EQ(m.title, std::filesystem::path(c.file).stem().string());
        // The fixtures last two seconds; the tolerance leaves room for encoder padding and frame
        // rounding.
        EXPECT_NEAR(m.totalTime, 2.0, 0.15);
        // The end time starts at the full length, so a fresh pick covers the whole recording.
        EXPECT_NEAR(m.endTime.value_or(0), m.totalTime, 1e-9);
        auto info = media::probe(kept.string());
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->firstAudio());
        EXPECT_EQ(info->firstVideo() != nullptr, c.keptFilm);
        // Only the kept file is new in Documents; the source is untouched.
        auto after = documentFiles();
        // Taking the earlier names away leaves just the additions, which must be exactly the kept
        // file.
        for (const auto& n : before)
            after.erase(n);
        EXPECT_EQ(after, std::set<std::string>{kept.filename().string()});
        EXPECT_TRUE(std::filesystem::exists(source));
    }
}

TEST(VxFileSelectorTest, ACopyNeverReplacesAFileOfTheSameName)
{
    Selector s;
    const std::string source = s.fixture("song.wav");
    ASSERT_TRUE(fixtures::tone(source, 1));
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // picker is shown.
    std::ofstream(VxFilePathManager::documentsDir() + "/song.wav") << "mine";
    s.selector->presentPicker(34);
    s.ui.settle();
    ASSERT_TRUE(s.ui.answerDocumentPicker({source}));
    s.waitForReport();
    ASSERT_EQ(s.receiver->single.size(), 1u);
    // The taken name gets a number before its extension, so song.wav becomes song(1).wav.
    EXPECT_EQ(std::filesystem::path(*s.receiver->single.front()->filePath).filename(), "song(1).wav");
    std::ifstream mine(VxFilePathManager::documentsDir() + "/song.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
}

TEST(VxFileSelectorTest, ThreeMusicPicksAreReportedOnceTogether)
{
    Selector s(true);
    std::vector<std::string> songs;
    for (const char* name : {"a.mp3", "b.m4a", "c.wav"}) {
        songs.push_back(s.fixture(name));
        ASSERT_TRUE(fixtures::tone(songs.back(), 1));
    }
    s.selector->presentPicker(41);
    s.ui.settle();
    ASSERT_TRUE(s.ui.answerMusicPicker(songs));
    s.waitForReport();
    ASSERT_EQ(s.receiver->multi.size(), 1u);
    EXPECT_EQ(s.receiver->reports(), 1u);
    const auto& list = s.receiver->multi.front();
    ASSERT_EQ(list.size(), 3u);
    // Titles are gathered in a set because the test does not require the list to follow the order
    // of picking.
    std::set<std::string> titles;
    for (const auto& m : list) {
        EXPECT_EQ(m->dataSource, VxDataSource::FileSelector);
        EXPECT_TRUE(std::filesystem::exists(*m->filePath));
        titles.insert(m->title.value_or(""));
    }
    EXPECT_EQ(titles, (std::set<std::string>{"a", "b", "c"}));
}

TEST(VxFileSelectorTest, RefusedPicksReportNothingAndLeaveNothing)
{
    // Each case builds its own file through make, which needs the selector's temporary folder and
    // so can run only once the fixture exists.
    struct Case
    {
        const char* name;
        int64_t code;
        std::function<std::string(Selector&)> make; // the path to pick, empty for a cancel
        bool hint;
    };
    // The file type is left at its default, which has to mean sound for the silent film to be
    // refused. The link case points at a valid tone, so it is the link itself that is turned down.
    const Case cases[] = {
        {"text named .mp3", 34,
         [](Selector& s) {
             const std::string p = s.fixture("notes.mp3");
             std::ofstream(p) << "not a sound at all\n";
             return p;
         },
         true},
        {"silent film for sound", 32,
         [](Selector& s) {
             const std::string p = s.fixture("silent.mp4");
             fixtures::video(p, 1, false);
             return p;
         },
         true},
        {"link to a tone", 34,
         [](Selector& s) {
             const std::string real = s.fixture("real.wav");
             fixtures::tone(real, 1);
             const std::string link = s.fixture("link.wav");
             std::filesystem::create_symlink(real, link);
             return link;
         },
         true},
        {"cancel", 34, [](Selector&) { return std::string(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Selector s;
        const std::string path = c.make(s);
        const auto before = documentFiles();
        s.selector->presentPicker(c.code);
        s.ui.settle();
        if (path.empty())
            ASSERT_TRUE(s.ui.cancelPicker());
        else if (c.code == 32)
            ASSERT_TRUE(s.ui.answerPhotoPicker(path));
        else
            ASSERT_TRUE(s.ui.answerDocumentPicker({path}));
        // Returns as soon as a hint is up. After a cancel none should come, so the wait runs to
        // its limit and gives a wrong hint time to appear.
        fnd::RunLoop::main().runUntil(
            [] { return VxCommonHud::hintHud() && VxCommonHud::hintHud()->superview(); }, 10);
        s.ui.settle();
        EXPECT_EQ(s.receiver->reports(), 0u);
        EXPECT_EQ(documentFiles(), before);
        EXPECT_EQ(VxCommonHud::hintHud() != nullptr && VxCommonHud::hintHud()->superview(), c.hint);
        s.ui.runClock(5);
    }
}

TEST(VxFileSelectorTest, UnknownCodesPresentNothing)
{
    Selector s;
    // Codes 30, 33 and 44 are row tags in the import menu, yet the selector must ignore them too,
    // leaving the receiver on top.
    for (int64_t code : {0, 30, 33, 40, 44, 99}) {
        s.selector->presentPicker(code);
        s.ui.settle();
        EXPECT_EQ(s.ui.top(), s.receiver.get()) << code;
    }
}
