/*
 * Builds a column of tappable source tiles and routes the chosen file according to `pageType`. A
 * tap reaches the controller as a tile tag, which leads to a request to the file selector or, for
 * one audio row, to a media list opened directly. The selector answers through `fileSelected` or
 * `multiFileSelected`, while the list answers through its own callback. Audio results go to
 * `audioSelected` and then close the menu; a video result is stamped and handed to the composition
 * page. `pageType` has to be set before the view loads, because texts and rows are chosen then.
 */
#include "Video/VxVideoPageMenuController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VideoMenuItemTypeView.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Video/VxComposeVideoController.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/TapGestureRecognizer.h"

using ui::Rect;

namespace {

// The text is white because the page behind it is black in both themes. The frame is left to the
// caller.
std::shared_ptr<ui::Label> centredLabel(double size, const char* text)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::named("PingFangSC-Medium", size));
    label->setTextColor(colorFromHex("#FFFFFF"));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(text);
    return label;
}

// Used for logging; a value other than `import_audio` reads as "import_video".
const char* caseName(VideoMenuPageType type)
{
    return type == VideoMenuPageType::import_audio ? "import_audio" : "import_video";
}

} // namespace

// All four rows are prepared whatever the page, since `pageType` is still at its default during
// construction; `buildItems` picks the ones to show.
VxVideoPageMenuController::VxVideoPageMenuController()
    : item_video_camera_roll{"从相册选择", "video_camera_roll", "",
                             VideoMenuItemType::video_camera_roll},
      item_video_files_app{"从文件选择", "video_files_app", "", VideoMenuItemType::video_files_app},
      item_video_from_itune{"iTunes", "video_from_itune", "", VideoMenuItemType::video_from_itune},
      item_video_from_library{"媒体库", "video_from_library", "",
                              VideoMenuItemType::video_from_library}
{
}

void VxVideoPageMenuController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setTitle("");
    view().setBackgroundColor(colorFromHex("#000000"));
    // The selector gets this object twice, as presenter and as delegate. The delegate interface is
    // a separate base class, so reaching it takes a dynamic cast. `shared_from_this` needs an
    // owning shared_ptr, which is why this can't move into the constructor.
    fileSelector = VxFileSelector::init(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()),
        std::dynamic_pointer_cast<VxFileSelectortDelegate>(shared_from_this()), false);
    // The labels are created with the video wording, so only the audio page has to replace it.
    if (pageType == VideoMenuPageType::import_audio) {
        pageTitleLabel().setText("选择音频");
        subTitleLabel().setText("请选择参与配音文件");
    }
    view().addSubview(pageTitleLabel().sharedFromThis());
    view().addSubview(subTitleLabel().sharedFromThis());
    view().addSubview(cancelBtn().sharedFromThis());
    // Comes last because it adds the tiles and moves the cancel button, whose frame starts at y =
    // 0.
    buildItems();
}

// Only the navigation bar follows the dark setting; both colour arguments are ignored and the page
// stays black.
void VxVideoPageMenuController::applyTheme(const std::string&, const std::string&)
{
    const auto font = ui::Font::named("PingFangSC-Medium", 18);
    if (VxDarkUtils::shared().isDark())
        setNavigationBarStyle("FFFFFF", "1F1F1F", font);
    else
        setNavigationBarStyle("000000", "ffffff", font);
    view().setBackgroundColor(colorFromHex("000000"));
}

// Meant to run once per page: `items` is replaced, but tiles and subviews are only added. The
// order of `items` is the order on screen.
void VxVideoPageMenuController::buildItems()
{
    items = {item_video_camera_roll, item_video_files_app};
    if (pageType == VideoMenuPageType::import_audio) {
        items.push_back(item_video_from_itune);
        items.push_back(item_video_from_library);
    }
    const double top = subTitleLabel().frame().maxY() + 36;
    // The controller owns the tiles and they own their tap handlers, so a strong capture here
    // would form a cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    for (size_t k = 0; k < items.size(); ++k) {
        const VideoMenuItem& item = items[k];
        // Tiles are 75 high at a pitch of 91, which leaves a gap of 16.
        auto tile = ui::make<VideoMenuItemTypeView>(
            Rect(16, top + 91.0 * static_cast<double>(k), screenWidth() - 32, 75), item.iconName,
            item.title, item.subTitle);
        // The tag carries the enum value, so the handlers can switch on the type without knowing
        // the row's position.
        tile->setTag(static_cast<long>(item.type));
        tile->setUserInteractionEnabled(true);
        tile->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
                auto self = std::static_pointer_cast<VxVideoPageMenuController>(weak.lock());
                if (!self || !tap.view()) return;
                const long tag = tap.view()->tag();
                if (self->pageType == VideoMenuPageType::import_audio)
                    self->audioItemTapped(tag);
                else
                    self->videoItemTapped(tag);
            }));
        view().addSubview(tile);
        tiles.push_back(tile);
    }
    // Cancel sits 50 below the last tile. With two tiles the last spans top + 91 to top + 166, so
    // the button goes to top + 216; with four it goes to top + 398.
    Rect f = cancelBtn().frame();
    f.origin.y =
        tiles.empty() ? subTitleLabel().frame().maxY() + 36 : tiles.back()->frame().maxY() + 50;
    cancelBtn().setFrame(f);
}

void VxVideoPageMenuController::videoItemTapped(long tag)
{
    // `cleanup` drops the selector, so a tap arriving after it does nothing.
    if (!fileSelector) return;
    switch (static_cast<VideoMenuItemType>(tag)) {
    case VideoMenuItemType::video_camera_roll:
        VxAnalyseTools::eventTrace("compose_video_click_camera_roll");
        // The cast carries the page type's number over unchanged, so renumbering either enum
        // changes what the selector is asked for.
        fileSelector->fileType = static_cast<VxFileType>(static_cast<int>(pageType));
        fileSelector->presentPicker(photoLibraryCode);
        break;
    case VideoMenuItemType::video_files_app:
        VxAnalyseTools::eventTrace("compose_video_click_files_app");
        // The selector keeps only the sound of a film picked for any other type.
        fileSelector->fileType = VxFileType::Video;
        fileSelector->presentPicker(videoFilesCode);
        break;
    default:
        break;
    }
}

void VxVideoPageMenuController::audioItemTapped(long tag)
{
    if (!fileSelector) return;
    switch (static_cast<VideoMenuItemType>(tag)) {
    case VideoMenuItemType::video_camera_roll:
        VxAnalyseTools::eventTrace("compose_video_audio_click_camera_roll");
        fileSelector->fileType = static_cast<VxFileType>(static_cast<int>(pageType));
        fileSelector->presentPicker(photoLibraryCode);
        break;
    case VideoMenuItemType::video_files_app:
        VxAnalyseTools::eventTrace("compose_video_audio_click_files_app");
        fileSelector->presentPicker(audioFilesCode);
        break;
    case VideoMenuItemType::video_from_itune:
        VxAnalyseTools::eventTrace("compose_video_audio_click_itune");
        fileSelector->presentPicker(musicLibraryCode);
        break;
    // The braces are required: without them the later `default` label would jump past initialised
    // locals.
    case VideoMenuItemType::video_from_library: {
        VxAnalyseTools::eventTrace("compose_video_audio_choose_library");
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        auto list = navigator::open(route::MediaPicker{
            MediaPageType::Append, "AppendAudioFileForComposeVideoNotification",
            [weak](const VxFileModelPtr& model) {
                auto self = std::static_pointer_cast<VxVideoPageMenuController>(weak.lock());
                if (!self) return;
                if (self->audioSelected) self->audioSelected(model);
                self->closeLater();
            }});
        auto nav = std::make_shared<ui::NavigationController>(list);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        present(nav, true);
        break;
    }
    default:
        break;
    }
}

void VxVideoPageMenuController::fileSelected(const VxFileModelPtr& fileModel)
{
    fnd::log(std::string("pageType = ") + caseName(pageType));
    // A null model leaves the menu open for another choice.
    if (!fileModel) return;
    if (pageType == VideoMenuPageType::import_audio) {
        if (audioSelected) audioSelected(fileModel);
        closeLater();
        return;
    }
    VxAnalyseTools::eventTrace("compose_video_file_selected");
    // Stamped before the composition page receives the model; the audio branch above passes its
    // model on unstamped.
    fileModel->dataSource = VxDataSource::FileSelector;
    fileModel->createTime = VxTools::dateText();
    openComposeVideo(fileModel);
}

// Acts on the audio page only. Every non-null model is updated, but just the first is handed on;
// if that one is null, the menu still closes.
void VxVideoPageMenuController::multiFileSelected(const VxFileModelList& fileModelArray)
{
    fnd::log("multiFileSelected fileModelArray size=" + std::to_string(fileModelArray.size()));
    if (fileModelArray.empty() || pageType != VideoMenuPageType::import_audio) return;
    for (size_t k = 0; k < fileModelArray.size(); ++k) {
        const auto& model = fileModelArray[k];
        if (!model) continue;
        // Adds the list position to any index already set: indices of none, 5 and none become 0, 6
        // and 2. Skipped nulls still count as positions.
        model->index = model->index.value_or(0) + static_cast<int64_t>(k);
        model->createTime = VxTools::dateText();
    }
    if (audioSelected && fileModelArray.front()) audioSelected(fileModelArray.front());
    closeLater();
}

void VxVideoPageMenuController::openComposeVideo(const VxFileModelPtr& fileModel)
{
    // The strong capture keeps the menu alive until the block runs, since the menu is what
    // presents the page. The queued block is not owned by the menu, so no lasting cycle arises.
    auto self = std::static_pointer_cast<VxVideoPageMenuController>(shared_from_this());
    fnd::mainQueue().asyncAfter(0.3, [self, fileModel] {
        auto page = std::make_shared<VxComposeVideoController>();
        page->fileModel = fileModel;
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        self->present(page, true);
    });
}

void VxVideoPageMenuController::closeLater()
{
    auto self = std::static_pointer_cast<VxVideoPageMenuController>(shared_from_this());
    fnd::mainQueue().asyncAfter(0.3, [self] { self->closeMenu(); });
}

// Cancel comes here at once, the audio paths through `closeLater`. Cleanup waits for the dismissal
// to complete and is skipped if the controller is gone by then.
void VxVideoPageMenuController::closeMenu()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    dismiss(false, [weak] {
        if (auto self = std::static_pointer_cast<VxVideoPageMenuController>(weak.lock()))
            self->cleanup();
    });
}

void VxVideoPageMenuController::cancelBtnAction()
{
    closeMenu();
}

// Ends the page's use: the row definitions become blank, so `buildItems` could not produce a
// proper menu afterwards. Repeating it changes nothing. `audioSelected` and `tiles` are kept.
void VxVideoPageMenuController::cleanup()
{
    parentController.reset();
    item_video_camera_roll = {};
    item_video_files_app = {};
    item_video_from_itune = {};
    item_video_from_library = {};
    items.clear();
    fileSelector.reset();
}

// Created on first use, with the width read from the view at that moment. A status bar of 20 puts
// the title at y 40 to 70.
ui::Label& VxVideoPageMenuController::pageTitleLabel()
{
    if (!pageTitle) {
        pageTitle = centredLabel(18, "选择视频");
        pageTitle->setFrame(Rect(0, statusBarHeight() + 20, view().bounds().width(), 30));
    }
    return *pageTitle;
}

ui::Label& VxVideoPageMenuController::subTitleLabel()
{
    if (!subTitle) {
        subTitle = centredLabel(12, "请选择参与配音的视频文件");
        // Asking for the title's frame creates the title if needed, so the two accessors can be
        // called in either order. With the title ending at 70, this spans 80 to 110 and the first
        // tile starts at 146.
        subTitle->setFrame(
            Rect(0, pageTitleLabel().frame().maxY() + 10, view().bounds().width(), 30));
    }
    return *subTitle;
}

ui::Button& VxVideoPageMenuController::cancelBtn()
{
    if (!cancel) {
        // The y of 0 is a placeholder until `buildItems` knows where the last tile ends.
        cancel = ui::make<ui::Button>(Rect(16, 0, view().bounds().width() - 32, 60));
        cancel->setTitle("Cancel");
        cancel->setBackgroundColor(colorFromHex("#414141"));
        cancel->layer().setCornerRadius(6);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        cancel->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<VxVideoPageMenuController>(weak.lock()))
                self->cancelBtnAction();
        });
    }
    return *cancel;
}
