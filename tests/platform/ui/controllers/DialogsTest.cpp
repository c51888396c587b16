/*
 * Drives alerts, share sheets, file, photo and music pickers, overlays and the web view with
 * simulated taps, keys and clock time. Most dialogs are presented over a plain root controller,
 * answered through the harness, and then checked for what their callbacks received and for the
 * presentation stack, where a size of one means that just the root is left. Tests that need files
 * work in a temporary user home. Those that open something outside the app swap the shared
 * Application's launcher for a recorder, so no real program starts.
 */
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "media/FileUrl.h"
#include "media/AudioFileWriter.h"
#include "support/TempHome.h"
#include "support/media/FakeUser.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Clipboard.h"
#include "ui/app/Application.h"
#include "ui/dialogs/StatusHud.h"
#include "ui/dialogs/WebView.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ui;
using ui::test::ControllerHarness;
namespace fs = std::filesystem;

namespace {

// A user home of its own inside the test's folder, with files made on demand.
struct UserHome
{
    // Writes a file at a path relative to the user's root, making the folders on the way, and
    // returns the full path. The temporary stream is closed at the end of its statement, so the
    // bytes are on disk when this returns. An existing file is overwritten.
    fs::path file(const fs::path& rel, const std::string& bytes = "x")
    {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << bytes;
        return root / rel;
    }
    // The order of the three members matters: root is built from home and env from root, and
    // members are initialised as declared. They are destroyed in reverse, so env goes before the
    // temporary folder.
    TempHome home;
    fs::path root = home.path / "user";
    fixtures::FakeUser env{root};
};

// Installs an empty controller as root, to serve as the presenter.
std::shared_ptr<ViewController> rootIn(ControllerHarness& h)
{
    auto root = std::make_shared<ViewController>();
    h.setRoot(root);
    return root;
}

// Records the command lines that the app would have started. The launcher holds this object's
// address, so an instance must stay where it was built for as long as it is installed.
struct Launches
{
    std::vector<std::vector<std::string>> argv;
    Launches()
    {
        Application::shared().setLauncher([this](const std::vector<std::string>& a) {
            argv.push_back(a);
            // Reports success, so callers go on as if the program had started.
            return true;
        });
    }
    // Takes the launcher out again. Otherwise the shared Application would keep a callback into a
    // destroyed object.
    ~Launches() { Application::shared().reset(); }
};

} // namespace

TEST(Alert, ButtonsArePlacedAsThePlatformPlacesThem)
{
    using S = AlertActionStyle;
    struct Case
    {
        AlertStyle style;
        std::vector<std::pair<std::string, S>> added;
        // The expected titles from left to right, or from top to bottom when stacked, whatever
        // order the actions were added in.
        std::vector<std::string> placed;
        bool sideBySide;
    };
    // An alert with two buttons sets them side by side with Cancel first. With three it stacks
    // them and Cancel goes last. An action sheet stacks even two and keeps Cancel at the bottom.
    // The other buttons stay in the order in which they were added.
    const Case cases[] = {
        {AlertStyle::Alert, {{"OK", S::Default}, {"Cancel", S::Cancel}}, {"Cancel", "OK"}, true},
        {AlertStyle::Alert,
         {{"Cancel", S::Cancel}, {"Delete", S::Destructive}},
         {"Cancel", "Delete"},
         true},
        {AlertStyle::Alert,
         {{"Save & Exit", S::Default}, {"Discard", S::Default}, {"Cancel", S::Cancel}},
         {"Save & Exit", "Discard", "Cancel"},
         false},
        {AlertStyle::Alert,
         {{"Cancel", S::Cancel}, {"A", S::Default}, {"B", S::Default}},
         {"A", "B", "Cancel"},
         false},
        {AlertStyle::ActionSheet,
         {{"Cancel", S::Cancel}, {"Camera", S::Default}, {"Files", S::Default}},
         {"Camera", "Files", "Cancel"},
         false},
        {AlertStyle::ActionSheet,
         {{"Cancel", S::Cancel}, {"Two", S::Default}},
         {"Two", "Cancel"},
         false},
    };
    for (const auto& c : cases) {
        ControllerHarness h;
        auto root = rootIn(h);
        auto a = std::make_shared<AlertController>("Title", "Message", c.style);
        for (auto& [t, s] : c.added)
            a->addAction(AlertAction::make(t, s));
        root->present(a, true);
        h.settle();
        ASSERT_EQ(h.alertButtonTitles(), c.placed);
        const auto& b = a->buttons();
        // With a null target the rect comes out in window coordinates, so buttons can be compared
        // whatever view each of them sits in.
        Rect first = b[0]->convertRectTo(b[0]->bounds(), nullptr);
        Rect second = b[1]->convertRectTo(b[1]->bounds(), nullptr);
        if (c.sideBySide) {
            EXPECT_EQ(first.y(), second.y());
            // The extra point lets neighbours share an edge or overlap by less than one point, and
            // still fails if they really cover each other.
            EXPECT_LT(first.maxX(), second.x() + 1);
        } else {
            EXPECT_LT(first.maxY(), second.y() + 1);
        }
        Rect last = b.back()->convertRectTo(b.back()->bounds(), nullptr);
        // The last button is the one most likely to be pushed off the screen, so its centre must
        // lie inside the window.
        EXPECT_TRUE(h.window().bounds().contains(last.center()));
        if (c.style == AlertStyle::ActionSheet) {
            const View& prev = *b[b.size() - 2];
            const Rect beforeLast = prev.convertRectTo(prev.bounds(), nullptr);
            EXPECT_GE(last.y() - beforeLast.maxY(), 8) << "cancel stands apart";
        }
    }
}

TEST(Alert, TappedButtonClosesAndRunsItsHandlerOnceWithTheTypedText)
{
    ControllerHarness h;
    auto root = rootIn(h);
    auto a = std::make_shared<AlertController>("重命名", "", AlertStyle::Alert);
    a->addTextField([](TextField& f) {
        f.setPlaceholder("name");
        f.setText("Take");
    });
    std::vector<std::string> got;
    // The alert holds its actions, and the actions hold their handlers. A handler with a strong
    // pointer back would close a cycle, and the expiry check at the end would fail.
    std::weak_ptr<AlertController> weak = a;
    a->addAction(AlertAction::make("取消", AlertActionStyle::Cancel,
                                   [&](auto&) { got.push_back("cancel"); }));
    a->addAction(AlertAction::make("确定", AlertActionStyle::Default, [&, weak](auto&) {
        got.push_back(weak.lock()->textFields()[0]->text());
        // A screen presented from the handler waits for the alert to go.
        root->present(std::make_shared<ViewController>(), true);
    }));
    root->present(a, true);
    // The text is added to what is there: "Take" becomes "Take 2é". Backspace must then remove the
    // é as one character although it takes two bytes in UTF-8, which leaves "Take 2".
    ASSERT_TRUE(h.typeIntoAlertField(0, " 2é"));
    h.key(Key::Backspace);
    ASSERT_TRUE(h.tapAlertButton("确定"));
    h.tap(Point{10, 10}); // a second tap changes nothing
    EXPECT_EQ(got, (std::vector<std::string>{"Take 2"}));
    auto stack = h.presentationStack();
    // Root and the controller presented by the handler. An ASSERT, because the next check reads
    // the second entry.
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(dynamic_cast<AlertController*>(stack[1]), nullptr)
        << "the alert went, the new screen came";
    // Drops the test's own reference, the last one expected once the alert has left the stack.
    a.reset();
    EXPECT_TRUE(weak.expired()) << "the handlers do not keep the alert alive";
}

// Return in an alert's one text field runs its default action, as a tap on it would; with two
// default actions it only ends editing and the alert stays.
TEST(Alert, ReturnInItsFieldRunsTheOneDefaultAction)
{
    using S = AlertActionStyle;
    struct Case
    {
        std::vector<std::pair<const char*, S>> actions;
        // The text expected from the handler, the button title followed by the field's content. It
        // is empty where Return must not run an action.
        const char* ran;
    };
    for (const auto& c : {
             Case{{{"确定", S::Default}, {"取消", S::Cancel}}, "确定 Take 2"},
             Case{{{"取消", S::Cancel}, {"OK", S::Default}}, "OK Take 2"},
             Case{{{"Save & Exit", S::Default}, {"Discard", S::Default}, {"Cancel", S::Cancel}},
                  ""},
         }) {
        ControllerHarness h;
        auto root = rootIn(h);
        auto a = std::make_shared<AlertController>("重命名", "", AlertStyle::Alert);
        a->addTextField([](TextField& f) { f.setText("Take"); });
        std::string ran;
        // A plain pointer for the handlers, which again avoids a cycle. It stays valid because a
        // lives until the end of the round.
        AlertController* alert = a.get();
        for (auto [title, style] : c.actions)
            a->addAction(AlertAction::make(title, style, [&, alert](const AlertAction& x) {
                ran += x.title + " " + alert->textFields()[0]->text();
            }));
        root->present(a, true);
        h.settle();
        ASSERT_TRUE(h.typeIntoAlertField(0, " 2"));
        h.key(Key::Return);
        h.settle();
        EXPECT_EQ(ran, c.ran);
        // An empty expectation means that the alert must still be up, making two entries with the
        // root. Otherwise it has closed and one is left.
        EXPECT_EQ(h.presentationStack().size(), *c.ran ? 1u : 2u) << c.actions.front().first;
    }
}

TEST(ShareSheet, OffersWhatIsNotExcludedAndCarriesItOut)
{
    UserHome user;
    Launches launches;
    ControllerHarness h;
    auto root = rootIn(h);
    fs::path take = user.file("Documents/take.m4a", "sound");
    fs::path target = user.root / "Music";
    fs::create_directories(target);
    // A file of the same name already waits in the target, so saving has to find a new name
    // instead of replacing it.
    user.file("Music/take.m4a", "older");

    // Presents a fresh sheet for the same file. A sheet closes once an activity has run, so each
    // activity below needs its own.
    auto share = [&](std::vector<std::string> excluded) {
        auto s =
            std::make_shared<ShareSheetController>(std::vector<ShareItem>{ShareItem::file(take)});
        s->excludedActivityTypes = std::move(excluded);
        root->present(s, true);
        h.settle();
        return s;
    };
    std::vector<std::pair<std::string, bool>> results;
    auto record = [&](const std::string& a, bool ok) { results.emplace_back(a, ok); };

    auto s = share({});
    EXPECT_EQ(s->offeredActivities(),
              (std::vector<std::string>{activity::saveToFolder, activity::openInDefaultApp,
                                        activity::copyToPasteboard}));
    s->completion = record;
    s->perform(activity::copyToPasteboard);
    h.settle();
    // Copying a file puts its path on the clipboard as text, not its content.
    EXPECT_EQ(Clipboard::text(), take.string());

    s = share({activity::copyToPasteboard, activity::airDrop, activity::mail});
    EXPECT_EQ(s->offeredActivities(),
              (std::vector<std::string>{activity::saveToFolder, activity::openInDefaultApp}));
    s->completion = record;
    s->perform(activity::copyToPasteboard); // excluded: nothing happens
    s->perform(activity::openInDefaultApp);
    h.settle();
    // The path travels as an argument of its own and not inside a shell command. One single entry
    // also shows that the excluded copy started nothing.
    EXPECT_EQ(launches.argv, (std::vector<std::vector<std::string>>{{"xdg-open", take.string()}}));

    s = share({});
    s->completion = record;
    s->perform(activity::saveToFolder);
    // Saving opens a folder picker above the sheet. The harness answers it with the target folder,
    // and that one answer must close both.
    ASSERT_TRUE(h.answerDocumentPicker({target.string()}));
    EXPECT_EQ(h.presentationStack().size(), 1u) << "picker and sheet both closed";
    // The number goes before the extension: take.m4a is taken, so the copy becomes "take 2.m4a".
    std::ifstream copy(target / "take 2.m4a");
    std::string bytes((std::istreambuf_iterator<char>(copy)), {});
    EXPECT_EQ(bytes, "sound") << "saved beside the file that was there";

    s = share({});
    s->completion = record;
    h.tap(*h.findAll<Button>(&s->view()).back()); // Cancel
    h.settle();
    // One result for each of the four sheets. The excluded activity left none, and cancelling
    // reports an empty activity name with false.
    EXPECT_EQ(results,
              (std::vector<std::pair<std::string, bool>>{{activity::copyToPasteboard, true},
                                                         {activity::openInDefaultApp, true},
                                                         {activity::saveToFolder, true},
                                                         {"", false}}));
}

TEST(ShareSheet, SavingACopyOfAFolderCopiesItWhole)
{
    UserHome user;
    ControllerHarness h;
    auto root = rootIn(h);
    user.file("Caches/Song.band/Media/ringtone.aiff", "tone");
    user.file("Caches/Song.band/ProjectInfo.plist", "info");
    fs::path target = user.root / "Music";
    fs::create_directories(target);
    // The names expected from two saves of the same folder. The first finds the target empty, the
    // second meets Song.band from the round before and must go to "Song 2.band".
    for (const char* name : {"Song.band", "Song 2.band"}) {
        auto s = std::make_shared<ShareSheetController>(
            std::vector<ShareItem>{ShareItem::file(user.root / "Caches/Song.band")});
        root->present(s, true);
        h.settle();
        s->perform(activity::saveToFolder);
        ASSERT_TRUE(h.answerDocumentPicker({target.string()}));
        // A nested file is read back, to show that the copy goes below the top level of the
        // folder.
        std::ifstream copy(target / name / "Media/ringtone.aiff");
        std::string bytes((std::istreambuf_iterator<char>(copy)), {});
        EXPECT_EQ(bytes, "tone") << name;
        EXPECT_TRUE(fs::exists(target / name / "ProjectInfo.plist")) << name;
    }
}

TEST(DocumentPicker, ListsFoldersAndFilesOfTheKindAndAnswersOnce)
{
    UserHome user;
    user.file("Documents/b.MP3");
    user.file("Documents/a.wav");
    user.file("Documents/notes.txt");
    user.file("Documents/.hidden.mp3");
    user.file("Documents/Takes/c.m4a");
    ControllerHarness h;
    auto root = rootIn(h);
    auto picker = std::make_shared<DocumentPickerController>(
        DocumentPickerController::openFiles({DocumentKind::Audio}));
    std::vector<std::vector<std::string>> picked;
    int cancels = 0;
    picker->onPick = [&](auto& p) { picked.push_back(p); };
    picker->onCancel = [&] { ++cancels; };
    root->present(picker, true);
    h.settle();
    std::vector<std::string> titles;
    for (auto& r : picker->rows())
        titles.push_back(r.title);
    // The row to the parent comes first, then folders, then files by name. Extensions match in
    // either case, so b.MP3 is listed, while the text file and the hidden one are left out.
    EXPECT_EQ(titles, (std::vector<std::string>{"..", "Takes", "a.wav", "b.MP3"}));

    h.tap(*picker->rowView(1)); // into Takes
    // The parent row and c.m4a. An ASSERT, because row 1 is read and tapped next.
    ASSERT_EQ(picker->rows().size(), 2u);
    EXPECT_EQ(picker->rows()[1].title, "c.m4a");
    // Tapping a file in this picker answers at once, with no need for a done button.
    h.tap(*picker->rowView(1));
    h.settle();
    EXPECT_EQ(picked, (std::vector<std::vector<std::string>>{
                          {(user.root / "Documents/Takes/c.m4a").string()}}));
    EXPECT_EQ(h.presentationStack().size(), 1u);
    EXPECT_EQ(cancels, 0);

    auto second = std::make_shared<DocumentPickerController>(
        DocumentPickerController::openExtensions({".TXT"}, true));
    // Adds to the counter that the first picker left at zero, so the final 1 is this picker's
    // single cancel.
    second->onCancel = [&] { ++cancels; };
    root->present(second, true);
    h.settle();
    // The filter was given as ".TXT" and still finds notes.txt, so case does not matter and the
    // leading dot is accepted.
    EXPECT_EQ(second->rows().back().title, "notes.txt");
    EXPECT_FALSE(second->doneButton().isEnabled()) << "nothing chosen yet";
    ASSERT_TRUE(h.cancelPicker());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(h.presentationStack().size(), 1u);
}

// The file sheets are light: their headings stay dark in a dark window.
TEST(Sheets, HeadingsStayDarkInADarkWindow)
{
    UserHome user;
    const fs::path take = user.file("Documents/a.wav");
    ControllerHarness h;
    h.window().setOverrideInterfaceStyle(InterfaceStyle::Dark);
    auto root = rootIn(h);
    struct Case
    {
        std::shared_ptr<ViewController> sheet;
        std::string heading;
    };
    for (const Case& c :
         {Case{std::make_shared<DocumentPickerController>(
                   DocumentPickerController::openFiles({DocumentKind::Audio})),
               "Documents"},
          Case{std::make_shared<ShareSheetController>(std::vector<ShareItem>{ShareItem::file(take)}),
               "a.wav"}}) {
        SCOPED_TRACE(c.heading);
        root->present(c.sheet, true);
        h.settle();
        // Counted because the colour check sits inside the loop and would pass unnoticed if no
        // label carried the heading.
        int headings = 0;
        for (Label* l : h.findAll<Label>(&c.sheet->view()))
            if (l->text() == c.heading) {
                ++headings;
                EXPECT_EQ(l->textColor(), Color::black());
            }
        EXPECT_EQ(headings, 1);
        // Root can present one controller at a time, so this sheet has to go before the next
        // round.
        c.sheet->dismiss(false);
        h.settle();
    }
}

TEST(PhotoPicker, ListsPicturesAndFilmsOfTheUsersFolders)
{
    UserHome user;
    // Points the pictures folder at Bilder, as a localised desktop would. There is no entry for
    // films, so those are still looked for in Videos.
    user.file("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    fs::path png = user.file("Bilder/cover.png");
    // Lies in a subfolder and has an upper-case extension, so the search must go down the tree and
    // ignore case.
    fs::path mp4 = user.file("Videos/Trip/clip.MP4");
    user.file("Bilder/readme.txt");
    user.file("Pictures/ignored.png"); // not the configured folder
    ControllerHarness h;
    auto root = rootIn(h);

    auto onlyFilms = std::make_shared<PhotoPickerController>(std::vector{PhotoKind::Video});
    // The items are there before the picker is presented. The picture does not count here, as
    // films alone were asked for.
    ASSERT_EQ(onlyFilms->items().size(), 1u);
    EXPECT_EQ(onlyFilms->items()[0].path, mp4.string());

    auto picker =
        std::make_shared<PhotoPickerController>(std::vector{PhotoKind::Image, PhotoKind::Video});
    // The cover and the clip. The text file in Bilder does not qualify.
    EXPECT_EQ(picker->items().size(), 2u);
    std::vector<std::string> got;
    picker->onPick = [&](const PhotoPickerController::Picked& p) {
        got.push_back(p.path + (p.kind == PhotoKind::Image ? " image" : " video"));
    };
    root->present(picker, true);
    ASSERT_TRUE(h.answerPhotoPicker(png.string()));
    EXPECT_EQ(got, (std::vector<std::string>{png.string() + " image"}));
    EXPECT_EQ(h.presentationStack().size(), 1u);
}

TEST(MusicPicker, ShowsTheSongsOfTheMusicFolderWithTheirTags)
{
    UserHome user;
    fs::create_directories(user.root / "Music");
    std::string song = (user.root / "Music/Morning.wav").string();
    {
        // At 8000 frames a second on one channel, the 8000 frames written below last exactly one
        // second, hence "0:01" and 1.0 further down. The inner block destroys the writer before
        // the picker looks at the folder.
        auto w = media::AudioFileWriter::create(song, 8000, 1);
        ASSERT_TRUE(w);
        std::vector<float> silence(8000, 0.f);
        ASSERT_TRUE((*w)->write(silence.data(), 8000).ok());
        ASSERT_TRUE((*w)->finish().ok());
    }
    ControllerHarness h;
    auto root = rootIn(h);
    auto picker = std::make_shared<MusicPickerController>(true);
    std::vector<media::MusicItem> got;
    picker->onPick = [&](auto& items) { got = items; };
    root->present(picker, true);
    // The songs are read in the background, so the main run loop is turned until they are in, for
    // ten seconds at most.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return picker->isLoaded(); }, 10));
    h.settle();
    ASSERT_EQ(picker->rows().size(), 1u);
    // The test wrote no tags, so the title is the file name without its extension.
    EXPECT_EQ(picker->rows()[0].title, "Morning");
    EXPECT_EQ(picker->rows()[0].subtitle, "0:01");
    // Unlike the single file picker, a tap here just selects the song, and the done button sends
    // the answer.
    h.tap(*picker->rowView(0));
    h.tap(picker->doneButton());
    h.settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, song);
    EXPECT_NEAR(got[0].playbackDuration, 1.0, 0.01);
    EXPECT_EQ(h.presentationStack().size(), 1u);
}

TEST(Overlays, HintsHideOnTimeAndMasksKeepTouches)
{
    ControllerHarness h;
    auto root = rootIn(h);
    // A button as large as the phone's screen, which counts the touches that get past whatever
    // lies above it.
    auto behind = make<Button>(Rect(0, 0, 375, 812));
    int taps = 0;
    behind->addTarget(TouchUpInside, [&](Control&) { ++taps; });
    root->view().addSubview(behind);

    // A progress overlay blocks touches and runs its completion once after hiding.
    int completions = 0;
    auto hud = ProgressHud::show(root->view(), true);
    hud->completion = [&] { ++completions; };
    EXPECT_TRUE(hud->spinner().isAnimating());
    h.tap(Point{100, 100});
    EXPECT_EQ(taps, 0);
    hud->hide(true, 3);
    // Just short of the 3 second delay the overlay must still be attached. The next 0.5 takes the
    // clock to 3.4, which leaves 0.4 for the animated hiding to finish.
    h.runClock(2.9);
    EXPECT_NE(hud->superview(), nullptr);
    h.runClock(0.5);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_FALSE(hud->spinner().isAnimating());
    EXPECT_EQ(completions, 1);

    // The status overlay: a long message stays no longer than the maximum time.
    StatusHud::setMaximumDismissTimeInterval(2.0);
    StatusHud::setDefaultMaskType(HudMask::Clear);
    StatusHud::showError(std::string(200, 'x'));
    ASSERT_TRUE(StatusHud::current());
    // A text of 200 characters would be shown for longer by its length, so the answer is exactly
    // the limit.
    EXPECT_EQ(StatusHud::displayDuration(std::string(200, 'x')), 2.0);
    h.tap(Point{100, 100});
    EXPECT_EQ(taps, 0) << "the clear mask keeps touches from the screen";
    // The 2 seconds of display plus half a second for the overlay to go.
    h.runClock(2.5);
    EXPECT_EQ(StatusHud::current(), nullptr);

    StatusHud::setDefaultMaskType(HudMask::None);
    StatusHud::show("Loading...");
    h.tap(Point{20, 20});
    // The count goes from 0 to 1, so this is the first tap of the test to reach the button.
    EXPECT_EQ(taps, 1) << "without a mask touches go through";
    StatusHud::dismiss();
    h.runClock(1);
    EXPECT_EQ(StatusHud::current(), nullptr);
    // An infinite maximum lifts the limit again for later users of the overlay.
    StatusHud::setMaximumDismissTimeInterval(std::numeric_limits<double>::infinity());
}

TEST(WebViewStandIn, OpensWebAddressesAndTheAppsOwnFilesOnly)
{
    Launches launches;
    auto web = make<WebView>();
    web->setFrame(Rect(0, 0, 375, 600));
    web->load("https://example.org/privacy");
    EXPECT_EQ(web->addressLabel().text(), "https://example.org/privacy");
    EXPECT_TRUE(web->openInBrowser());
    // Resolved in advance, because the path recorded by the launcher is compared as text, and a
    // symbolic link or a dot segment would make equal places look different.
    const auto resources = std::filesystem::weakly_canonical(fnd::Bundle::main().resourcesPath());
    const std::string bundled = (resources / "Info.plist").string();
    web->load(media::fileUrl(bundled));
    EXPECT_TRUE(web->openInBrowser());
    // One address for each reason to refuse: a file outside the app's resources, one inside that
    // does not exist, one that climbs out through "..", and a scheme that is neither web nor file.
    for (const std::string& refused :
         {std::string("file:///etc/passwd"), media::fileUrl((resources / "missing.pdf").string()),
          media::fileUrl((resources / ".." / "CMakeLists.txt").string()), std::string("ftp://x/y")}) {
        web->load(refused);
        EXPECT_FALSE(web->openButton().isEnabled()) << refused;
        EXPECT_FALSE(web->openInBrowser()) << refused;
    }
    // Holds just the two accepted addresses, so no refused one was started. The bundled file is
    // passed as a plain path, not as the URL that was loaded.
    EXPECT_EQ(launches.argv, (std::vector<std::vector<std::string>>{
                                 {"xdg-open", "https://example.org/privacy"}, {"xdg-open", bundled}}));
}

TEST(DocumentPicker, LongListScrollsToRowsBelowTheSheet)
{
    UserHome user;
    // Numbers from 10 to 39 all have two digits, so sorting by name is the same as sorting by
    // number and take39 is the last row.
    for (int i = 10; i < 40; ++i)
        user.file("Documents/take" + std::to_string(i) + ".wav");
    ControllerHarness h;
    auto root = rootIn(h);
    auto picker = std::make_shared<DocumentPickerController>(
        DocumentPickerController::openFiles({DocumentKind::Audio}));
    std::vector<std::string> picked;
    picker->onPick = [&](auto& p) { picked = p; };
    root->present(picker, true);
    h.settle();
    View& last = *picker->rowView(picker->rows().size() - 1);
    // Makes sure that the list really is too long for the window. If the last row were visible
    // from the start, the scrolling below would prove nothing.
    ASSERT_FALSE(h.window().bounds().contains(last.convertPointTo({10, 10}, nullptr)));
    // Each drag moves the finger up by 550 points. The loop ends once a point 50 below the row's
    // top is inside the window, so that the tap does not land on a sliver of the row, and it gives
    // up after four drags instead of running on.
    for (int i = 0; i < 4 && !h.window().bounds().contains(last.convertPointTo({10, 50}, nullptr));
         ++i) {
        h.drag(Point{187, 700}, Point{187, 150}, 20);
        h.settle();
    }
    h.tap(last);
    h.settle();
    EXPECT_EQ(picked, (std::vector<std::string>{(user.root / "Documents/take39.wav").string()}));
}
