/*
 * Checks how a link is found in free text and how the media behind it ends up as an audio file in
 * Documents. The parsing test calls the helpers directly, while the download tests use a fixture
 * with a temporary home, a screen and a fake server that serves real tone and film bytes. A
 * finished import must leave one sound-only file and an empty temporary folder; a failed or
 * cancelled one must still call its completion, with a null model, and leave no file behind.
 * Callbacks arrive through the main run loop, so the tests pump it.
 */
#include "ScreenBase/VxDownloadAudioTools.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"
#include "support/net/FakeServer.h"
#include "support/ui/ControllerHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

using ui::test::ControllerHarness;

namespace {

// A folder that is missing or cannot be opened gives an empty set, because the error code overload
// yields an end iterator instead of throwing.
std::set<std::string> filesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Link
{
    TempHome home;
    ControllerHarness ui;
    fake::Server server;
    std::string song;
    std::string film;

    Link()
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        ui.setRoot(std::make_shared<ui::ViewController>());
        ui.settle();
        const auto tone = home.path / "tone.mp3";
        const auto clip = home.path / "clip.mp4";
        fixtures::tone(tone.string(), 1);
        fixtures::video(clip.string(), 1);
        song = bytesOf(tone);
        film = bytesOf(clip);
        // The bytes now live in memory, so the source files are deleted to leave the home folder
        // holding only what an import creates; the test with the odd path compares that folder
        // exactly.
        std::filesystem::remove(tone);
        std::filesystem::remove(clip);
    }
    // Runs the import; the model it completed with (nullptr also when it never completed).
    VxFileModelPtr import(const std::string& text, bool* completed = nullptr)
    {
        // Kept apart from the result, since a null model can mean either a reported failure or a
        // callback that never came.
        bool done = false;
        VxFileModelPtr result;
        VxDownloadAudioTools::importFromLinkText(text, [&](const VxFileModelPtr& m) {
            done = true;
            result = m;
        });
        fnd::RunLoop::main().runUntil([&] { return done; }, 20);
        ui.settle();
        if (completed) *completed = done;
        return result;
    }
    bool hintShown() { return VxCommonHud::hintHud() && VxCommonHud::hintHud()->superview(); }
};

} // namespace

TEST(VxDownloadAudioToolsTest, FirstLinkIsTheFirstHttpAddressInTheText)
{
    // The second case shows that the scheme is lowered while host and path keep their case, and
    // that the newline is cut off. In the third the closing quote ends the link. Schemes other
    // than http and https give no link.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"listen: https://x.example/a.mp3 and http://y.example/b.mp3",
         "https://x.example/a.mp3"},
        {"HTTP://X.example/Song.MP3\n", "http://X.example/Song.MP3"},
        {"\"https://x.example/q?a=1&b=2\" quoted", "https://x.example/q?a=1&b=2"},
        {"ftp://x.example/a.mp3 file:///etc/passwd", std::nullopt},
        {"no link here", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, link] : cases)
        EXPECT_EQ(VxDownloadAudioTools::firstLink(text), link) << text;

    // The extension comes from the last path segment, after the query and fragment are dropped,
    // and is lowered: "Song.MP3?x=1.wav" gives "mp3". A long ending, one with a hyphen, or a dot
    // in a folder name gives an empty string.
    const std::pair<const char*, const char*> extensions[] = {
        {"https://x.example/a/Song.MP3?x=1.wav", "mp3"},
        {"https://x.example/a.flac#part.wav", "flac"},
        {"https://x.example/a.toolong", ""},
        {"https://x.example/a.m-4a", ""},
        {"https://x.example/", ""},
        {"https://x.example", ""},
        {"https://x.example/dir.mp3/file", ""},
    };
    for (const auto& [address, ext] : extensions)
        EXPECT_EQ(VxDownloadAudioTools::linkExtension(address), ext) << address;
}

TEST(VxDownloadAudioToolsTest, ALinkInsideOtherWordsIsKeptUnderAMillisecondName)
{
    Link l;
    l.server.respond("/files/My%20song.mp3", fake::Reply::text(200, l.song, "audio/mpeg"));
    l.server.respond("/shared/clip.mp4", fake::Reply::text(200, l.film, "video/mp4"));
    l.server.respond("/download", fake::Reply::text(200, l.song, "application/octet-stream"));
    const struct
    {
        std::string path;
        std::string title;
        std::string ext;
    } cases[] = {
        {"/files/My%20song.mp3", "My%20song", "mp3"},
        {"/shared/clip.mp4", "clip", "m4a"},
        {"/download", "download", "mp3"}, // from the probe
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto model = l.import("Hear this: " + l.server.url(c.path) + " — it's great");
        ASSERT_TRUE(model);
        EXPECT_EQ(model->dataSource, VxDataSource::FileSelector);
        EXPECT_EQ(model->title, c.title);
        const std::filesystem::path kept = *model->filePath;
        EXPECT_EQ(kept.parent_path(), std::filesystem::path(VxFilePathManager::documentsDir()));
        // The kept name is thirteen digits plus the extension, so nothing from the address but the
        // extension can reach the file system.
        EXPECT_TRUE(std::regex_match(kept.filename().string(), std::regex("[0-9]{13}\\." + c.ext)))
            << kept;
        // The fixture lasts one second, so half a second proves a real duration without depending
        // on encoder padding.
        EXPECT_GT(model->totalTime, 0.5);
        auto info = media::probe(kept.string());
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->firstAudio());
        EXPECT_FALSE(info->firstVideo());
        EXPECT_TRUE(filesIn(fnd::Paths::tmp()).empty());
    }
}

TEST(VxDownloadAudioToolsTest, AHostileNameStaysATitleAndTheFileStaysInDocuments)
{
    Link l;
    // Decoded, the segment would climb three folders and contain a null character, a semicolon and
    // a space.
    const std::string path = "/..%2F..%2F..%2Fevil%00;rm%20-rf.mp3";
    l.server.respond(path, fake::Reply::text(200, l.song, "audio/mpeg"));
    auto model = l.import(l.server.url(path));
    ASSERT_TRUE(model);
    const std::filesystem::path kept = *model->filePath;
    EXPECT_EQ(kept.parent_path(), std::filesystem::path(VxFilePathManager::documentsDir()));
    EXPECT_TRUE(std::regex_match(kept.filename().string(), std::regex("[0-9]{13}\\.mp3")));
    EXPECT_EQ(filesIn(l.home.path), (std::set<std::string>{"Documents", "tmp"}))
        << "nothing beside Documents";
}

TEST(VxDownloadAudioToolsTest, FailedOrSoundlessLinksKeepNothingAndShowAHint)
{
    Link l;
    // The status and the address both look like a good song, so the refusal has to come from the
    // reply's type or body.
    l.server.respond("/page.mp3", fake::Reply::text(200, "<html><body>hi</body></html>", "text/html"));
    l.server.respond("/to-file.mp3", fake::Reply::redirect("file:///etc/passwd"));
    l.server.respond("/reset.mp3", fake::Reply::reset());
    const std::pair<const char*, std::string> cases[] = {
        {"html page", l.server.url("/page.mp3")},
        {"redirect to a file address", l.server.url("/to-file.mp3")},
        {"404", l.server.url("/missing.mp3")},
        {"reset connection", l.server.url("/reset.mp3")},
        {"no link", "just words"},
        {"file address", "file:///etc/passwd"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // One fixture serves all cases, so the folder is listed afresh before each import and
        // compared with that state.
        const auto before = filesIn(VxFilePathManager::documentsDir());
        bool completed = false;
        EXPECT_FALSE(l.import(text, &completed));
        EXPECT_TRUE(completed);
        EXPECT_TRUE(l.hintShown());
        EXPECT_EQ(filesIn(VxFilePathManager::documentsDir()), before);
        EXPECT_TRUE(filesIn(fnd::Paths::tmp()).empty());
        // Advances the clock so that a hint from this case should not satisfy hintShown() in the
        // next one.
        l.ui.runClock(5);
    }
}

TEST(VxDownloadAudioToolsTest, TheProgressOverlayCancelsAStalledDownloadAndKeepsNothing)
{
    Link l;
    // Headers and a first byte, then nothing for as long as the test may take.
    fake::Reply stalled = fake::Reply::text(200, l.song, "audio/mpeg");
    stalled.delivery = fake::Reply::Delivery::Slow;
    stalled.pieceSize = 1;
    stalled.pause = std::chrono::milliseconds(0);
    stalled.holdAfter = 1;
    // Longer than the 20 allowed for completion below, so the download cannot finish by itself in
    // that time and only the cancel can end it.
    stalled.hold = std::chrono::seconds(50);
    l.server.respond("/song.mp3", stalled);
    const auto before = filesIn(VxFilePathManager::documentsDir());

    bool done = false;
    VxFileModelPtr result;
    // Called directly instead of through the fixture's import(), which would block until
    // completion and leave no chance to tap the button.
    VxDownloadAudioTools::importFromLinkText(l.server.url("/song.mp3"), [&](const VxFileModelPtr& m) {
        done = true;
        result = m;
    });
    // Waits until the request has reached the server, so the cancel hits a running download and
    // not one that is yet to start.
    ASSERT_TRUE(l.server.waitForRequests(1));
    l.ui.settle();
    // The pointer is held so the overlay can still be asked for its superview after it has been
    // dismissed.
    auto hud = VxCommonHud::loadingHud();
    ASSERT_TRUE(hud && hud->superview());
    ui::Button* cancel = hud->actionButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ui::test::UiHarness::labelText(cancel->titleLabel()), "Cancel");
    l.ui.tap(*cancel);
    fnd::RunLoop::main().runUntil([&] { return done; }, 20);
    l.ui.settle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(result);
    EXPECT_FALSE(hud->superview());
    EXPECT_FALSE(l.hintShown()) << "a cancel is no failure";
    EXPECT_EQ(filesIn(VxFilePathManager::documentsDir()), before);
    EXPECT_TRUE(filesIn(fnd::Paths::tmp()).empty());
}
