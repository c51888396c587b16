/*
 * Builds a small tab bar app that shows off pushing, sheets, alerts, sharing and, when given a
 * film opener, video playback. makeDemoFlow puts the home screen in a navigation controller beside
 * two plain tabs, and the delegate installs the result as the window's root. Each button on the
 * home screen starts one kind of presentation. The opener travels from the delegate to the home
 * screen, which calls it with a picked path and pushes a player screen for the film it returns.
 */
#include "ui/app/DemoFlow.h"

#include "foundation/Paths.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"
#include "ui/controllers/PlayerViewController.h"
#include "ui/dialogs/AlertController.h"
#include "ui/dialogs/DocumentPicker.h"
#include "ui/dialogs/ShareSheet.h"

namespace ui {

namespace {

// Adds a button to the parent and returns it so that the caller can attach an action. At x 40 and
// 295 wide it ends at 335, which leaves equal margins on a 375-point screen.
std::shared_ptr<Button> demoButton(View& parent, const std::string& title, long tag, double y)
{
    auto b = make<Button>(Rect(40, y, 295, 48));
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->setBackgroundColor(Color::systemBlue());
    b->layer().setCornerRadius(10);
    b->setTag(tag);
    parent.addSubview(b);
    return b;
}

class DemoDetail : public ViewController
{
public:
    DemoDetail() { setTitle("Pushed screen"); }
    void viewDidLoad() override
    {
        // fromHex gives an optional that is dereferenced unchecked, so the literal must be a valid
        // colour. It is used here with and without a leading #.
        view().setBackgroundColor(*Color::fromHex("f2f2f6"));
        auto l = make<Label>(Rect(20, 40, 335, 60));
        l->setText("Tap the arrow to go back.");
        l->setTextAlignment(TextAlignment::Center);
        view().addSubview(l);
    }
};

class DemoPage : public ViewController
{
public:
    // Set in the constructor, so the style is in place before anyone presents the page.
    DemoPage() { modalPresentationStyle = PresentationStyle::PageSheet; }
    void viewDidLoad() override
    {
        view().setBackgroundColor(Color::white());
        auto l = make<Label>(Rect(20, 30, 335, 30));
        l->setText("A page sheet");
        l->setFont(Font::system(20, FontWeight::Semibold));
        l->setTextAlignment(TextAlignment::Center);
        view().addSubview(l);
        auto close = demoButton(view(), "Close", 0, 90);
        // Captures a plain this because the button sits in the page's own view; a shared pointer
        // would form a cycle and keep the page alive.
        close->addTarget(TouchUpInside, [this](Control&) { dismiss(true); });
    }
};

// A film shown as a child screen, 3/4 as high as wide, as the video pages show it.
class DemoFilmScreen : public ViewController
{
public:
    // The parameter hides the member of the same name: inside this constructor's body, film means
    // the parameter, which has already been moved from.
    DemoFilmScreen(std::string name, std::shared_ptr<media::VideoFrameSource> film)
        : film(std::move(film))
    {
        setTitle(name);
    }
    void viewDidLoad() override
    {
        view().setBackgroundColor(*Color::fromHex("#232323"));
        auto player = std::make_shared<PlayerViewController>();
        // The player is made a child as well as having its view added: the first ties it into the
        // screen hierarchy, the second makes it show.
        addChild(player);
        // The size is taken once, when the view loads: a width of 375 gives a height of 281.25.
        // Nothing here recomputes it if the width changes later.
        const double w = view().bounds().width();
        player->view().setFrame(Rect(0, 0, w, w * 3 / 4));
        player->view().setBackgroundColor(*Color::fromHex("#3D3D3D"));
        view().addSubview(player->viewPtr());
        player->setPlayer(film);
        player->setVideoGravity(VideoGravity::ResizeAspect);
    }

private:
    std::shared_ptr<media::VideoFrameSource> film;
};

// Must sit inside a navigation controller, since its actions push through navigationController()
// without a null check; makeDemoFlow provides one.
class DemoHome : public ViewController
{
public:
    explicit DemoHome(DemoFilmOpener openFilm) : openFilm(std::move(openFilm))
    {
        setTitle("Screens");
        tabBarItem().set("Home", Image::named("home"), Image::named("home_select"));
    }
    void viewDidLoad() override
    {
        view().setBackgroundColor(*Color::fromHex("f2f2f6"));
        // The buttons are 48 high and start 64 apart (40, 104, 168, 232, 296), which leaves gaps
        // of 16. A further one would go at 360.
        demoButton(view(), "Push a screen", DemoPush, 40)
            ->addTarget(TouchUpInside, [this](Control&) {
                navigationController()->pushViewController(std::make_shared<DemoDetail>(), true);
            });
        demoButton(view(), "Present a sheet", DemoSheet, 104)
            ->addTarget(TouchUpInside,
                        [this](Control&) { present(std::make_shared<DemoPage>(), true); });
        demoButton(view(), "Raise an alert", DemoAlert, 168)
            ->addTarget(TouchUpInside, [this](Control&) {
                auto a = std::make_shared<AlertController>("Rename", "Give the take a new name.",
                                                           AlertStyle::Alert);
                a->addTextField([](TextField& f) { f.setPlaceholder("Name"); });
                // Neither action has a handler, so the alert merely closes the demonstration and
                // the typed name is not read.
                a->addAction(AlertAction::make("OK", AlertActionStyle::Default));
                a->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel));
                present(a, true);
            });
        demoButton(view(), "Open the share sheet", DemoShare, 232)
            ->addTarget(TouchUpInside, [this](Control&) {
                auto s = std::make_shared<ShareSheetController>(std::vector<ShareItem>{
                    ShareItem::file((fnd::Paths::documents() / "Take 1.m4a").string())});
                present(s, true);
            });
        // Without an opener the screen ends at four buttons. Anything added below this line
        // appears only when films can be opened.
        if (!openFilm) return;
        demoButton(view(), "Play a film", DemoFilm, 296)
            ->addTarget(TouchUpInside, [this](Control&) {
                auto picker = std::make_shared<DocumentPickerController>(
                    DocumentPickerController::openFiles({DocumentKind::Video}));
                picker->onPick = [this](const std::vector<std::string>& paths) {
                    // An empty pick or a film that cannot be opened leaves the home screen as it
                    // was. Of several paths, only the first is used.
                    if (paths.empty()) return;
                    auto film = openFilm(paths.front());
                    if (!film) return;
                    const std::string name = std::filesystem::path(paths.front()).filename();
                    navigationController()->pushViewController(
                        std::make_shared<DemoFilmScreen>(name, film), true);
                };
                present(picker, true);
            });
    }

private:
    DemoFilmOpener openFilm;
};

// Makes a tab with a title and icons over a bare ViewController, enough to give the tab bar
// something to switch to.
std::shared_ptr<ViewController> plainTab(const std::string& title, const char* image,
                                         const char* selected)
{
    auto vc = std::make_shared<ViewController>();
    vc->tabBarItem().set(title, Image::named(image), Image::named(selected));
    return vc;
}

} // namespace

std::shared_ptr<TabBarController> makeDemoFlow(DemoFilmOpener openFilm)
{
    auto tabs = std::make_shared<TabBarController>();
    auto nav =
        std::make_shared<NavigationController>(std::make_shared<DemoHome>(std::move(openFilm)));
    // The tab bar controller holds the navigation controller, not the home screen inside it, so
    // the item is set here as well.
    nav->tabBarItem().set("Home", Image::named("home"), Image::named("home_select"));
    tabs->setViewControllers({nav, plainTab("Library", "library_icon", "library_icon_select"),
                              plainTab("More", "more", "more_select")});
    TabBarAppearance look;
    look.backgroundColor = *Color::fromHex("#252525");
    look.selectedTitleColor = Color::white();
    look.selectedIconColor = Color::white();
    look.normalTitleColor = *Color::fromHex("#838383");
    // Unselected icons are given no colour of their own, unlike the titles and the selected icons.
    look.normalIconColor = std::nullopt;
    tabs->tabBar().setAppearance(look);
    return tabs;
}

bool DemoDelegate::didFinishLaunching(Application&)
{
    // Application::launch sets the window before this call; without one no screens are built, yet
    // the launch still reports success. The opener is copied, so the delegate keeps its own.
    if (window) setRootViewController(*window, makeDemoFlow(openFilm));
    return true;
}

} // namespace ui
