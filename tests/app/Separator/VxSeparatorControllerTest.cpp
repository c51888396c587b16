/*
 * Runs the separation page against a fake server, from the tap on a row through upload, polling
 * and stem downloads to the mixer. A test first sets the server's answers, then opens the page and
 * taps a row, and judges the outcome by the requests received, the stored task id, the dialog and
 * the hint. Timers run in virtual time while answers arrive in real time, so waits on the server
 * go through other helpers than plain clock steps.
 */
#include "../Network/NetworkTestSupport.h"

#include "Engine/VxMediaDuration.h"
#include "Model/VxDataSource.h"
#include "Network/VxExtractManager.h"
#include "Separator/VxSeparatorController.h"
#include "Separator/VxSeparatorMixController.h"
#include "Separator/VxSeparatorPlayView.h"
#include "Separator/VxSeparatorTypeView.h"
#include "Separator/VxSeparatorWaitingView.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"

#include "Common/VxUserDefaultsMgr.h"
#include "Common/Widgets/VxCommonHud.h"
#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "ui/dialogs/ProgressHud.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using fake::Reply;
using ui::test::ControllerHarness;

namespace {

std::string fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data goes into the envelope as raw JSON, so a string must bring its own quotes: "ok" with
// quotes gives {"code":200,"data":"ok"}.
Reply queryReply(const std::string& data)
{
    return Reply::envelope(R"({"code":200,"data":)" + data + "}");
}

// The page on its own navigation screen, presented over a plain root as the home screen does,
// with the separation service on a fake server, in virtual time.
struct Page
{
    TempHome home;
    fake::Server server;
    ControllerHarness ui;
    std::shared_ptr<VxSeparatorController> page;
    VxFileModelPtr song;
    std::string stemBytes;

    // The settings and the song file are written before a page exists. Checks here are EXPECT,
    // because gtest's ASSERT macros return from the function and can't be used in a constructor.
    explicit Page(VxDataSource source = VxDataSource::dsImport)
    {
        writeSeparationSettings(server);
        const fs::path songPath = fnd::Paths::documents() / "song.wav";
        fs::create_directories(songPath.parent_path());
        EXPECT_TRUE(makeTone(songPath, 2.0));
        song = VxMediaDuration::makeFromFile(songPath.string(), "song", source);
        const fs::path stem = home.path / "stem.wav";
        EXPECT_TRUE(makeTone(stem, 0.5));
        stemBytes = fileBytes(stem);
        // The stems share one set of bytes, so a download of any of them can be compared with
        // stemBytes.
        for (const char* name :
             {"vocals", "accompaniment", "bass", "drums", "piano", "guitar", "other"})
            server.respond(std::string("/stems/") + name + ".wav",
                           Reply::text(200, stemBytes, "audio/wav"));
        server.respond("/saved", queryReply(R"("ok")"));
    }

    void open()
    {
        ui.setRoot(std::make_shared<ui::ViewController>());
        page = std::make_shared<VxSeparatorController>();
        page->fileModel = song;
        auto nav = std::make_shared<ui::NavigationController>(page);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        ui.top()->present(nav, false);
        ui.settle();
    }

    // Builds the JSON object that maps stem names to addresses on the fake server. The size is 1
    // while only the brace is there, so the first entry gets no comma before it and later ones do.
    std::string stemsData(const std::vector<std::string>& names)
    {
        std::string data = "{";
        for (const auto& n : names)
            data += (data.size() > 1 ? "," : "") +
                    ("\"" + n + "\":\"" + server.url("/stems/" + n + ".wav") + "\"");
        return data + "}";
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == path;
        return n;
    }

    // A number that matches no row taps nothing and reports nothing; the test then fails at its
    // next check.
    void tapRow(int trackNum)
    {
        for (const auto& row : page->typeViews)
            if (row->tag() == trackNum) ui.tap(*row);
    }

    bool dialogShown() const
    {
        return page->separatorWaitingView && !page->separatorWaitingView->isHidden();
    }

    // Null unless the top screen of the navigation stack is a mixer. The pointer doesn't own the
    // screen, so ask again after a pop or a push.
    VxSeparatorMixController* mixer()
    {
        auto* nav = page->navigationController();
        return nav ? dynamic_cast<VxSeparatorMixController*>(nav->viewControllers().back().get())
                   : nullptr;
    }

    std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        return hud && hud->superview() ? hud->detailsLabel().text() : "";
    }

    // Runs until the condition holds or the virtual seconds have passed, a little at a time.
    bool runUntil(const std::function<bool()>& done, double seconds)
    {
        // The condition is tested before each step, so one that already holds costs no virtual
        // time.
        for (double t = 0; t < seconds && !done(); t += 0.1)
            ui.runClock(0.1);
        return done();
    }

    // Virtual seconds until the condition holds: virtual time runs to each due timer, and
    // stands still while a request is on the wire, whose answer is waited for in real time
    // (generously). Nothing when it did not come.
    std::optional<double> secondsUntil(const std::function<bool()>& done)
    {
        const double from = fnd::now();
        // An empty result means the wait ran out. A condition that already holds gives 0 seconds,
        // which still counts as a value when the optional is tested.
        if (!fnd::RunLoop::main().runUntil(done, 60)) return std::nullopt;
        return fnd::now() - from;
    }
};

// Where the page's pictures go, to be looked at.
fs::path shotsDir()
{
    auto dir = fs::temp_directory_path() / "tembrix-separator-screens";
    fs::create_directories(dir);
    return dir;
}

} // namespace

// Brackets the timer from both sides. No poll may come in the first 15.8 seconds after the task id
// is stored, and one must follow within 0.5, which fits 16. After a poll, 7.5 quiet seconds and
// then at most 0.5 more fit the interval of 8.
TEST(VxSeparatorController, PollsFrom16SecondsEvery8AndKeepsTheDialogWhileRunning)
{
    Page p;
    p.server.respond("/two", Reply::envelope(R"({"code":200,"data":"task-7"})"));
    p.server.respond("/query", queryReply(R"("")"));
    p.open();
    p.ui.runClock(0.5);
    EXPECT_TRUE(p.ui.savePng(shotsDir() / "page.png"));
    p.tapRow(2);
    EXPECT_TRUE(p.dialogShown());
    const auto uploaded =
        p.secondsUntil([&] { return VxUserDefaultsMgr::extractTaskId().has_value(); });
    ASSERT_TRUE(uploaded);
    EXPECT_LE(*uploaded, 1);
    EXPECT_TRUE(p.ui.savePng(shotsDir() / "dialog.png"));
    EXPECT_EQ(VxUserDefaultsMgr::extractTaskId(), "task-7");
    p.ui.runClock(15.8);
    EXPECT_EQ(p.requestsTo("/query"), 0u);
    for (std::size_t polls = 1; polls <= 3; ++polls) {
        const auto asked = p.secondsUntil([&] { return p.requestsTo("/query") == polls; });
        ASSERT_TRUE(asked) << polls;
        EXPECT_LE(*asked, 0.5) << polls;
        p.ui.runClock(7.5);
        EXPECT_EQ(p.requestsTo("/query"), polls);
        EXPECT_TRUE(p.dialogShown());
    }
    EXPECT_EQ(p.server.requests().back().vxParam, R"({"taskId":"task-7"})");
    EXPECT_EQ(p.hint(), "");
}

// The first answer leaves the task running and the second brings the links, so the mixer is due
// after two polls, at about 16 + 8 = 24 virtual seconds, well inside the limit of 40.
TEST(VxSeparatorController, AResultDownloadsEveryStemAndPushesTheMixer)
{
    Page p;
    const std::vector<std::string> six = {"vocals", "bass", "drums", "piano", "guitar", "other"};
    p.server.respond("/six", Reply::envelope(R"({"code":200,"data":"task-6"})"));
    p.server.respondInTurn("/query", {queryReply(R"("")"), queryReply(p.stemsData(six))});
    p.open();
    p.tapRow(6);
    ASSERT_TRUE(p.runUntil([&] { return p.mixer() != nullptr; }, 40));
    EXPECT_EQ(p.requestsTo("/query"), 2u);
    EXPECT_FALSE(p.dialogShown());
    auto* mixer = p.mixer();
    EXPECT_EQ(mixer->trackNum, 6);
    ASSERT_EQ(mixer->dataArray.size(), 6u);
    for (std::size_t i = 0; i < six.size(); ++i) {
        const auto& stem = *mixer->dataArray[i];
        EXPECT_EQ(stem.title, six[i]);
        ASSERT_TRUE(stem.filePath);
        EXPECT_EQ(fs::path(*stem.filePath).parent_path(), fnd::Paths::documents());
        EXPECT_TRUE(fs::path(*stem.filePath).filename().string().starts_with(six[i] + "_"));
        // The underscore and what follows it, extension included, take 15 characters: a file for
        // "vocals" has a name of 6 + 15 = 21.
        EXPECT_EQ(fs::path(*stem.filePath).filename().string().size(), six[i].size() + 15);
        EXPECT_EQ(fileBytes(*stem.filePath), p.stemBytes);
        EXPECT_NEAR(stem.endTime.value_or(0), 0.5, 0.05);
    }

    // Back on the page, the four-stem row opens the mixer at once with the same stems.
    p.page->navigationController()->popViewController(false);
    p.ui.settle();
    // Counted before the tap, so that equality afterwards proves the second mixer was opened
    // without asking the server.
    const std::size_t requests = p.server.requests().size();
    p.tapRow(4);
    p.ui.settle();
    ASSERT_NE(p.mixer(), nullptr);
    EXPECT_EQ(p.mixer()->trackNum, 4);
    EXPECT_EQ(p.mixer()->dataArray.size(), 6u);
    EXPECT_EQ(p.server.requests().size(), requests);
}

// One stem of two can't be fetched. The whole result is then dropped: no mixer opens, the page's
// list is empty and no vocals file stays in Documents, although that stem could be had.
TEST(VxSeparatorController, AFailedDownloadShowsTheHintAndEmptiesTheList)
{
    Page p;
    p.server.respond("/two", Reply::envelope(R"({"code":200,"data":"t"})"));
    p.server.respond("/stems/accompaniment.wav", Reply::text(404, "gone"));
    p.server.respond("/query", queryReply(p.stemsData({"vocals", "accompaniment"})));
    p.open();
    p.tapRow(2);
    ASSERT_TRUE(p.runUntil([&] { return !p.hint().empty(); }, 30));
    EXPECT_EQ(p.hint(), "音频下载失败，请稍后重试");
    EXPECT_FALSE(p.dialogShown());
    EXPECT_TRUE(p.page->dataArray_2.empty());
    EXPECT_EQ(p.mixer(), nullptr);
    for (const auto& e : fs::directory_iterator(fnd::Paths::documents()))
        EXPECT_FALSE(e.path().filename().string().starts_with("vocals_")) << e.path();
    // The next tap starts a new separation.
    const std::size_t uploads = p.requestsTo("/two");
    p.ui.runClock(3);
    p.tapRow(2);
    ASSERT_TRUE(p.secondsUntil([&] { return p.requestsTo("/two") == uploads + 1; }));
}

// Text in the data that isn't a set of links ends the task, and the page shows it unchanged as the
// hint.
TEST(VxSeparatorController, TaskFailureTextStopsPollingAndForgetsTheTask)
{
    Page p;
    p.server.respond("/two", Reply::envelope(R"({"code":200,"data":"t"})"));
    p.server.respond("/query", queryReply(R"("The song could not be separated")"));
    p.open();
    p.tapRow(2);
    ASSERT_TRUE(p.runUntil([&] { return !p.hint().empty(); }, 20));
    EXPECT_EQ(p.hint(), "The song could not be separated");
    EXPECT_FALSE(p.dialogShown());
    EXPECT_FALSE(VxUserDefaultsMgr::extractTaskId());
    // With polls 8 seconds apart, 30 seconds would have brought three more, at 8, 16 and 24.
    p.ui.runClock(30);
    EXPECT_EQ(p.requestsTo("/query"), 1u);
}

// An error code in the envelope is a failed request, not a failed task: the hint shows its
// message, the id is kept and polling goes on. Two more polls need 2 * 8 = 16 seconds, so 17 are
// allowed.
TEST(VxSeparatorController, RequestFailuresShowTheHintAndPollAgain)
{
    Page p;
    p.server.respond("/two", Reply::envelope(R"({"code":200,"data":"t"})"));
    p.server.respond("/query", Reply::envelope(R"({"code":500,"msg":"busy"})"));
    p.open();
    p.tapRow(2);
    ASSERT_TRUE(p.runUntil([&] { return !p.hint().empty(); }, 20));
    EXPECT_EQ(p.hint(), "busy");
    ASSERT_TRUE(p.runUntil([&] { return p.requestsTo("/query") == 3; }, 17));
    EXPECT_EQ(VxUserDefaultsMgr::extractTaskId(), "t");
}

TEST(VxSeparatorController, BackDuringTheUploadCancelsItAndStoresNothing)
{
    Page p;
    p.server.respond("/two", Reply::stall());
    p.open();
    p.tapRow(2);
    // Waits until the upload has reached the server, so that going back interrupts a request that
    // is really under way.
    ASSERT_TRUE(p.server.waitForRequests(1));
    auto page = p.page;
    page->backAction();
    p.ui.settle();
    // Longer than the 16 seconds to a first poll, so a timer left running would show up as a
    // query.
    p.ui.runClock(20);
    EXPECT_FALSE(VxUserDefaultsMgr::extractTaskId());
    EXPECT_EQ(p.requestsTo("/query"), 0u);
    EXPECT_EQ(p.hint(), "");
    EXPECT_EQ(p.ui.top(), p.ui.presentationStack().front());
}

TEST(VxSeparatorController, ASavedTaskIsReportedOnceAndNotPolled)
{
    Page p;
    p.server.respond("/query", queryReply(R"("")"));
    // The id must be stored before the page opens, because it stands for a task left from an
    // earlier visit.
    VxExtractManager::saveTaskId("left-over");
    p.open();
    ASSERT_TRUE(p.secondsUntil([&] { return !VxUserDefaultsMgr::extractTaskId(); }));
    // Past the first poll time of 16 seconds and several intervals of 8, so the check for no
    // queries has weight.
    p.ui.runClock(40);
    EXPECT_EQ(p.requestsTo("/saved"), 1u);
    EXPECT_EQ(p.requestsTo("/query"), 0u);
    EXPECT_FALSE(p.dialogShown());
}

TEST(VxSeparatorController, LeavingDeletesTheSongOnlyWhenTheFileSelectorMadeIt)
{
    for (const auto source : {VxDataSource::FileSelector, VxDataSource::dsImport}) {
        Page p(source);
        // Copied before the page closes, so the check on disk doesn't depend on the model
        // afterwards.
        const std::string path = *p.song->filePath;
        p.open();
        p.page->backAction();
        p.ui.settle();
        EXPECT_EQ(fs::exists(path), source != VxDataSource::FileSelector);
        EXPECT_EQ(p.page->fileModel, nullptr);
    }
}

// Calls the timer's method by hand while the first poll hangs, which stands in for three firings
// without waiting out their intervals.
TEST(VxSeparatorController, AFiringWhileAPollIsUnansweredSendsNothing)
{
    Page p;
    p.server.respond("/two", Reply::envelope(R"({"code":200,"data":"t"})"));
    p.server.respond("/query", Reply::stall());
    p.open();
    p.tapRow(2);
    ASSERT_TRUE(p.runUntil([&] { return p.requestsTo("/query") == 1; }, 17));
    for (int i = 0; i < 3; ++i)
        p.page->forTimer();
    // Gives a request sent by mistake time to reach the server before the count is checked.
    pumpBriefly();
    EXPECT_EQ(p.requestsTo("/query"), 1u);
    p.page->backAction(); // cancels the unanswered poll
    p.ui.settle();
}
