/*
 * Shows the sound tags as two columns of tiles and opens a source list for the tapped one.
 * viewDidLoad puts up the loading display and, after a short delay, calls loadTagData, whose
 * stored tags or server reply end up in loadMusicTagDatas, where the tiles are laid out. A tile
 * carries its index into allMusicTags, and itemAction looks the tag up by it, so the order of that
 * list must not change while its tiles are shown.
 */
#include "EffectsSounds/EffectsSoundsTypeController.h"

#include "Common/Widgets/VxCommonEmptyView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "EffectsSounds/EffectsSoundsListController.h"
#include "EffectsSounds/MediaTagButton.h"
#include "Network/BGMService.h"
#include "Network/VxServerEndpoints.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/DbManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Image.h"
#include "ui/controllers/NavigationController.h"
#include "ui/scroll/ScrollView.h"

namespace {

void hideLoadingLater()
{
    fnd::mainQueue().async([] { VxCommonHud::hideLoading(); });
}

// Makes a log text such as "(3 Rain, 7 Wind)". The opening bracket makes the size 1, so a larger
// size means an entry is already there and a comma is due. A missing id is written as 0.
std::string describe(const std::vector<MusicTagModelPtr>& tags)
{
    std::string text = "(";
    for (const auto& t : tags)
        text += (text.size() > 1 ? ", " : "") + std::to_string(t->id.value_or(0)) + " " +
                t->tagName.value_or("");
    return text + ")";
}

} // namespace

EffectsSoundsTypeController::EffectsSoundsTypeController()
    : musicScrollView(ui::make<ui::ScrollView>(ui::Rect()))
{
}

std::shared_ptr<ui::NavigationController>
EffectsSoundsTypeController::presentLibrary(ui::ViewController& host)
{
    auto nav =
        std::make_shared<ui::NavigationController>(std::make_shared<EffectsSoundsTypeController>());
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    host.present(nav, false);
    return nav;
}

void EffectsSoundsTypeController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupViews();
    // Shown before the delay so that it covers the wait as well; loadTagData has it hidden on its
    // stored, success and error paths.
    VxCommonHud::showLoading("");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        auto self = std::static_pointer_cast<EffectsSoundsTypeController>(weak.lock());
        if (!self) return;
        self->loadTagData();
        VxAnalyseTools::eventTrace("EffectsSounds_enter_type_page");
    });
}

void EffectsSoundsTypeController::applyTheme(const std::string&, const std::string&)
{
    // The colours passed in are ignored in favour of one for both themes.
    VxBaseViewController::applyTheme("1F1F1F", "1F1F1F");
}

void EffectsSoundsTypeController::setupViews()
{
    setTitle("Add Sounds");
    setBackButton(ui::Image::named("cm_back"));
    setBackButtonTitle("Cancel", "#6FD1FF", ui::Font::named("Roboto-Black", 16));
    view().setBackgroundColor(ui::Color::fromHex("#1F1F1F"));
    const ui::Size size = view().frame().size;
    musicScrollView->setFrame(ui::Rect(0, 0, size.width, size.height));
    view().addSubview(musicScrollView);
}

void EffectsSoundsTypeController::loadTagData()
{
    DbManager& db = DbManager::shared();
    auto stored = db.dbOperator->selectAllMusicTag(*db.db);
    if (!stored.empty()) {
        loadMusicTagDatas(std::move(stored));
        hideLoadingLater();
        return;
    }
    // The reply is stored even when the page has closed meanwhile.
    auto self = std::static_pointer_cast<EffectsSoundsTypeController>(shared_from_this());
    BGMService::loadMusicTags(
        musicTagsUrl(2), "POST", VxJson::object(),
        [self](std::vector<MusicTagModelPtr> tags) {
            // Logging and storing come first because the tags are moved away below.
            fnd::log("BGMService.loadMusicTags success=" + describe(tags));
            // The old tags are deleted before the insert so the two sets don't mix. The results
            // are dropped: a failed write does not stop the page from showing the tags.
            DbManager& db = DbManager::shared();
            (void)db.dbOperator->deleteAllTags(*db.db);
            (void)db.dbOperator->insertTags(*db.db, tags);
            // Tiles are added to those already there, so a second reply after a retry would double
            // the grid without this check.
            if (self->allMusicTags.empty()) self->loadMusicTagDatas(std::move(tags));
            hideLoadingLater();
        },
        [weak = std::weak_ptr<EffectsSoundsTypeController>(self)](const std::string& text) {
            fnd::log("BGMService.loadMusicTags error=" + text);
            hideLoadingLater();
            if (auto page = weak.lock()) page->showLoadFailure(text);
        });
}

void EffectsSoundsTypeController::showLoadFailure(const std::string& text)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    VxCommonEmptyView::showFailure(view(), text, [weak] {
        auto page = std::static_pointer_cast<EffectsSoundsTypeController>(weak.lock());
        if (!page) return;
        // The first load gets its loading display from viewDidLoad; a retry has to show it itself.
        VxCommonHud::showLoading("");
        page->loadTagData();
    });
}

void EffectsSoundsTypeController::loadMusicTagDatas(std::vector<MusicTagModelPtr> tags)
{
    allMusicTags = std::move(tags);
    const double width = view().frame().width();
    // Takes off 16 at either side and 18 between the columns: a page 375 wide gives tiles of
    // 162.5.
    const double tileWidth = (width - 32 - 18) / 2;
    double x = 16;
    double y = 16;
    for (size_t i = 0; i < allMusicTags.size(); ++i) {
        makeTagButton(allMusicTags[i], long(i), ui::Rect(x, y, tileWidth, tileHeight));
        x += tileWidth + 18;
        // Two tiles bring x to width + 2, so a row ends after the second: at 375, x goes 16,
        // 196.5, 377 and back to 16, while y goes from 16 to 166.
        if (width < x) {
            x = 16;
            y += tileHeight + 16;
        }
    }
    ui::Size content = musicScrollView->contentSize();
    // With three tiles y is 166, so the last tile ends at 300 and the content is 320 high.
    content.height = y + tileHeight + 20;
    musicScrollView->setContentSize(content);
}

void EffectsSoundsTypeController::makeTagButton(const MusicTagModelPtr& tag, long index,
                                                const ui::Rect& frame)
{
    auto tile = ui::make<MediaTagButton>(tag, index, frame);
    tile->setTag(index);
    // Written into the shared tag object, from which the list page reads the name for its own
    // icon.
    tag->coverImageName = tile->iconName;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    tile->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
        if (auto self = std::static_pointer_cast<EffectsSoundsTypeController>(weak.lock()))
            self->itemAction(static_cast<MediaTagButton&>(c));
    });
    allMediaTagView.push_back(tile);
    musicScrollView->addSubview(tile);
}

void EffectsSoundsTypeController::itemAction(MediaTagButton& tile)
{
    const long i = tile.tag();
    // An index outside the list opens nothing.
    if (i < 0 || size_t(i) >= allMusicTags.size()) return;
    auto list = std::make_shared<EffectsSoundsListController>();
    // Set before the page is presented, because it reads the tag while building its views and
    // again to load the sources.
    list->musicTagModel = allMusicTags[size_t(i)];
    auto nav = std::make_shared<ui::NavigationController>(list);
    nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(nav, false);
}
