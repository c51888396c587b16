/*
 * Lists the sound sources of one tag, previews the selected one through the shared network player
 * and announces the one to add by a notification. viewDidLoad builds the views and, after a short
 * delay, calls loadSourceData; stored sources and a server reply both go through appendSources,
 * which makes the rows and selects the first. The view accessors create their view on the first
 * call and take positions from one another, so calling one may create others. selectedIndex and
 * the play button's selected state are what the row, play and add actions share.
 */
#include "EffectsSounds/EffectsSoundsListController.h"

#include "Common/Widgets/VxCommonEmptyView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "EffectsSounds/NetworkAudioPlayer.h"
#include "Network/BGMService.h"
#include "Network/VxServerEndpoints.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/DbManager.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>

using audio::StreamState;
using ui::Rect;

namespace {

constexpr double minPlaySize = 36;

// Hides the loading display in a later turn of the main queue, so the callback that asks for it
// finishes first.
void hideLoadingLater()
{
    fnd::mainQueue().async([] { VxCommonHud::hideLoading(); });
}

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, const char* font, double size)
{
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::Font::named(font, size));
    label->setTextColor(ui::Color::white());
    return label;
}

} // namespace

EffectsSoundsListController::EffectsSoundsListController()
    : musicScrollView(ui::make<ui::ScrollView>(Rect()))
{
}

void EffectsSoundsListController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupViews();
    // The weak pointer means that a page closed within the 0.2 s is neither kept alive nor loaded.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        auto self = std::static_pointer_cast<EffectsSoundsListController>(weak.lock());
        if (!self) return;
        self->loadSourceData();
        VxAnalyseTools::eventTrace("EffectsSounds_enter_list_page");
    });
}

void EffectsSoundsListController::applyTheme(const std::string&, const std::string&)
{
    // The colours passed in are ignored; both themes get the same one.
    VxBaseViewController::applyTheme("232323", "232323");
}

void EffectsSoundsListController::setupViews()
{
    setTitle("");
    setBackButton(ui::Image::named("cm_back"));
    setBackButtonTitle("Back", "#6FD1FF", ui::Font::named("Roboto-Black", 16));
    view().setBackgroundColor(ui::Color::fromHex("#232323"));
    view().addSubview(tagIconIv().sharedFromThis());
    view().addSubview(tagNameLabel().sharedFromThis());
    view().addSubview(playBarView().sharedFromThis());
    // Hidden while the sources load; appendSources reveals it.
    playBarView().setHidden(true);
    playBarView().addSubview(playBtn().sharedFromThis());
    playBarView().addSubview(addBtn().sharedFromThis());
    playBarView().addSubview(selectedTitleLabel().sharedFromThis());
    playBarView().addSubview(selectedArtistLabel().sharedFromThis());
    musicScrollView = ui::make<ui::ScrollView>(Rect());
    // The list fills the space between the tag name and the bar. On a page 812 high with the name
    // ending at 100, it starts at 116 and ends at 624, where the bar begins.
    const double top = tagNameLabel().frame().maxY() + 16;
    musicScrollView->setFrame(
        Rect(0, top, view().frame().width(), playBarView().frame().minY() - top));
    view().addSubview(musicScrollView);
}

ui::ImageView& EffectsSoundsListController::tagIconIv()
{
    if (iconView) return *iconView;
    auto image = ui::Image::named(
        musicTagModel && musicTagModel->coverImageName ? *musicTagModel->coverImageName : "");
    // Without an image the icon is 0 by 0 at y 8, and the name label below it then starts at 18.
    const ui::Size size = image ? image->size() : ui::Size();
    iconView = ui::make<ui::ImageView>(
        Rect((view().frame().width() - size.width) / 2, 8, size.width, size.height));
    iconView->setImage(image);
    return *iconView;
}

ui::Label& EffectsSoundsListController::tagNameLabel()
{
    if (nameLabel) return *nameLabel;
    // Asking for the icon's frame creates the icon if need be, so the label can be requested
    // first.
    nameLabel = makeLabel(Rect(0, tagIconIv().frame().maxY() + 10, view().frame().width(), 34),
                          "Roboto-Black", 28);
    nameLabel->setTextAlignment(ui::TextAlignment::Center);
    nameLabel->setText(musicTagModel ? musicTagModel->tagName.value_or("") : "");
    return *nameLabel;
}

ui::View& EffectsSoundsListController::playBarView()
{
    if (barView) return *barView;
    const ui::Size size = view().frame().size;
    barView = ui::make<ui::View>(Rect(0, size.height - 188, size.width, 188));
    barView->setBackgroundColor(ui::Color::fromHex("#000000"));
    return *barView;
}

ui::Button& EffectsSoundsListController::playBtn()
{
    if (playButton) return *playButton;
    auto play = ui::Image::named("tb_play");
    ui::Size size = play ? play->size() : ui::Size();
    // At least as tall as the title and artist lines beside it, which it spans.
    size.width = std::max(size.width, minPlaySize);
    size.height = std::max(size.height, minPlaySize);
    playButton = ui::make<ui::Button>(Rect(16, 26, size.width, size.height));
    playButton->setImage(play, ui::StateNormal);
    playButton->setImage(ui::Image::named("tb_pause"), ui::StateSelected);
    // The page owns the button, so a strong pointer in its action would keep both alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    playButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<EffectsSoundsListController>(weak.lock()))
            self->playAction();
    });
    return *playButton;
}

ui::Button& EffectsSoundsListController::addBtn()
{
    if (addButton) return *addButton;
    // Set 16 in from the right: in a bar 375 wide it starts at 289. The title label takes its
    // width from this edge.
    addButton = ui::make<ui::Button>(Rect(playBarView().frame().width() - 16 - 70, 26, 70, 36));
    addButton->setBackgroundColor(ui::Color::fromHex("#2B2B2C"));
    addButton->layer().setCornerRadius(18);
    addButton->setTitle("Add");
    addButton->setTitleColor(ui::Color::white());
    addButton->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    addButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<EffectsSoundsListController>(weak.lock()))
            self->addAction();
    });
    return *addButton;
}

ui::Label& EffectsSoundsListController::selectedTitleLabel()
{
    if (titleLabelOfBar) return *titleLabelOfBar;
    const Rect play = playBtn().frame();
    // With a play button 36 wide the title starts at 16 + 36 + 16 = 68 and reaches to the add
    // button, so it is 221 wide in a bar of 375.
    const double left = play.maxX() + 16;
    titleLabelOfBar = makeLabel(Rect(left, play.minY(), addBtn().frame().minX() - left, 21),
                                "PingFangSC-Medium", 14);
    return *titleLabelOfBar;
}

ui::Label& EffectsSoundsListController::selectedArtistLabel()
{
    if (artistLabel) return *artistLabel;
    const Rect title = selectedTitleLabel().frame();
    // Aligned to the bottom of the play button. With a button from 26 to 62 the title takes 26 to
    // 47 and the artist 47 to 62.
    artistLabel = makeLabel(Rect(title.minX(), playBtn().frame().maxY() - 15, title.width(), 15),
                            "PingFangSC-Regular", 12);
    return *artistLabel;
}

void EffectsSoundsListController::loadSourceData()
{
    // Without a tag id there is nothing to read or ask for.
    if (!musicTagModel || !musicTagModel->id) return;
    const int64_t tagId = *musicTagModel->id;
    DbManager& db = DbManager::shared();
    auto stored = db.dbOperator->selectMusicSourceByTagId(*db.db, tagId);
    // Stored sources end the load here, before the loading display is shown, so this path has
    // nothing to hide.
    if (!stored.empty()) {
        appendSources(std::move(stored));
        return;
    }
    VxCommonHud::showLoading("");
    // A strong pointer, unlike the one in viewDidLoad: the page lives until the request is done,
    // so a reply is stored even if the user has left meanwhile.
    auto self = std::static_pointer_cast<EffectsSoundsListController>(shared_from_this());
    fnd::mainQueue().asyncAfter(0.2, [self, tagId] {
        // The tag is held apart from the page's public member, so the reply is labelled with the
        // tag it was requested for even if that member changes.
        auto tag = self->musicTagModel;
        BGMService::readMusicSourceListUrl(
            musicSourceListUrl(tagId, 1, 100), "POST", VxJson::object(),
            [self, tag, tagId](std::vector<MusicModelPtr> sources) {
                // The sources get the tag's id and name before the insert below, so that the
                // models handed to the database carry them.
                for (const auto& s : sources) {
                    s->tagId = tag->id;
                    s->tagName = tag->tagName;
                }
                // The tag's old rows are deleted before the insert so they don't remain beside the
                // new ones. Both results are dropped on purpose: a failed write does not keep the
                // sources from being shown. The insert comes before the move below, which gives
                // the vector away.
                DbManager& db = DbManager::shared();
                (void)db.dbOperator->deleteOneTagAllSource(*db.db, tagId);
                (void)db.dbOperator->insertMusicSource(*db.db, sources);
                self->appendSources(std::move(sources));
                hideLoadingLater();
            },
            [weak = std::weak_ptr<EffectsSoundsListController>(self)](const std::string& text) {
                fnd::log("BGMService.readMusicSourceListUrl error=" + text);
                hideLoadingLater();
                if (auto page = weak.lock()) page->showLoadFailure(text);
            });
    });
}

void EffectsSoundsListController::showLoadFailure(const std::string& text)
{
    // A retry runs the whole load again, database first, and loadSourceData shows the loading
    // display itself when it turns to the server.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    VxCommonEmptyView::showFailure(view(), text, [weak] {
        if (auto page = std::static_pointer_cast<EffectsSoundsListController>(weak.lock()))
            page->loadSourceData();
    });
}

void EffectsSoundsListController::appendSources(std::vector<MusicModelPtr> sources)
{
    // Adds to the list instead of replacing it; showMusicSources then makes rows just for the
    // models that have none yet.
    allMusicModel.insert(allMusicModel.end(), sources.begin(), sources.end());
    showMusicSources();
    playBarView().setHidden(false);
}

void EffectsSoundsListController::showMusicSources()
{
    const double width = view().frame().width();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Row i stands for model i, so the loop starts at the number of existing rows. With 3 rows and
    // 5 models it makes rows 3 and 4, at y 126 and 168.
    for (size_t i = allMusicBtn.size(); i < allMusicModel.size(); ++i) {
        auto row = ui::make<ui::Button>(Rect(0, rowHeight * double(i), width, rowHeight));
        // itemAction reads the index back from this tag.
        row->setTag(long(i));
        row->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<EffectsSoundsListController>(weak.lock()))
                self->itemAction(static_cast<ui::Button&>(c));
        });
        auto label = makeLabel(Rect(16, 0, width - 32, rowHeight), "Roboto-Black", 15);
        // The models must not be null; a missing name gives a blank row.
        label->setText(allMusicModel[i]->sourceName.value_or(""));
        row->addSubview(label);
        allMusicBtn.push_back(row);
        musicScrollView->addSubview(row);
    }
    if (allMusicBtn.empty()) return;
    ui::Size content = musicScrollView->contentSize();
    // Five rows end at 210, so the content is 230 high.
    content.height = allMusicBtn.back()->frame().maxY() + 20;
    musicScrollView->setContentSize(content);
    // Every append that leaves rows on the page moves the selection back to the first one.
    selectItem(0);
}

void EffectsSoundsListController::selectItem(long index)
{
    // Kept before the overwrite to tell a new selection from a second tap on the same row.
    const long old = selectedIndex;
    selectedIndex = index;
    for (size_t i = 0; i < allMusicBtn.size(); ++i) {
        // The other rows are cleared too, so an index that matches no row leaves none highlighted.
        if (long(i) != index) {
            allMusicBtn[i]->setBackgroundColor(ui::Color::clear());
            continue;
        }
        allMusicBtn[i]->setBackgroundColor(ui::Color::fromHex("#151E2F"));
        if (i < allMusicModel.size()) {
            selectedTitleLabel().setText(allMusicModel[i]->sourceName.value_or(""));
            selectedArtistLabel().setText(allMusicModel[i]->author.value_or(""));
        }
    }
    // A preview follows the selection only while one is on and the index has changed. Tapping row
    // 2 while row 0 plays switches the sound; tapping row 0 again lets it run on.
    if (index == old || !playBtn().isSelected()) return;
    if (index < 0 || size_t(index) >= allMusicModel.size()) return;
    NetworkAudioPlayer::shared().stop();
    NetworkAudioPlayer::shared().play(allMusicModel[size_t(index)], listener());
}

void EffectsSoundsListController::itemAction(ui::Button& row)
{
    selectItem(row.tag());
}

void EffectsSoundsListController::playAction()
{
    // Without rows there is no source to play.
    if (selectedIndex < 0 || size_t(selectedIndex) >= allMusicModel.size()) return;
    if (playBtn().isSelected()) {
        NetworkAudioPlayer::shared().stop();
        playBtn().setSelected(false);
        return;
    }
    // Marked before play is called, so that a Stopped report arriving during the call is not
    // overwritten afterwards.
    playBtn().setSelected(true);
    NetworkAudioPlayer::shared().play(allMusicModel[size_t(selectedIndex)], listener());
    VxAnalyseTools::eventTrace("EffectsSounds_play_sound");
}

std::function<void(const MusicModelPtr&, StreamState, StreamState)>
EffectsSoundsListController::listener()
{
    // The shared player can outlive the page, so the listener must not keep the page alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    return [weak](const MusicModelPtr& model, StreamState previous, StreamState state) {
        if (auto self = std::static_pointer_cast<EffectsSoundsListController>(weak.lock()))
            self->previewStateChanged(model, previous, state);
    };
}

void EffectsSoundsListController::previewStateChanged(const MusicModelPtr&, StreamState previous,
                                                      StreamState state)
{
    ui::Button& play = playBtn();
    // Buffering has ended: the loading animation stops and both images are set again, since the
    // animation ran in the button's own image view.
    if (state == StreamState::Playing && previous == StreamState::Buffering) {
        play.imageView().stopAnimating();
        play.setImage(ui::Image::named("tb_play"), ui::StateNormal);
        play.setImage(ui::Image::named("tb_pause"), ui::StateSelected);
    } else if (state == StreamState::Buffering &&
               (previous == StreamState::Playing || previous == StreamState::Ready)) {
        VxMediaViewTools::playBundleGif(play.imageView(), "loading.gif");
    } else if (state == StreamState::Stopped) {
        // Brings the button back to its play image when the sound ends by itself, so the next tap
        // starts it instead of stopping it.
        play.setSelected(false);
    }
}

void EffectsSoundsListController::emptyLists()
{
    // selectedIndex keeps its value, so playAction and addAction compare it with the list size
    // before they use it.
    allMusicModel.clear();
    allMusicBtn.clear();
}

void EffectsSoundsListController::addAction()
{
    // The preview stops even when there turns out to be nothing to add.
    NetworkAudioPlayer::shared().stop();
    // Without rows there is no source to add.
    if (selectedIndex < 0 || size_t(selectedIndex) >= allMusicModel.size()) return;
    // Held separately because the list is emptied before the notification is posted.
    MusicModelPtr chosen = allMusicModel[size_t(selectedIndex)];
    // A strong pointer keeps the page alive until the dismissal has finished and the block has
    // run.
    auto self = std::static_pointer_cast<EffectsSoundsListController>(shared_from_this());
    dismiss(false, [self, chosen] {
        self->emptyLists();
        fnd::NotificationCenter::defaultCenter().post("VxEffectsSoundsAddedNotification", chosen);
        VxAnalyseTools::eventTrace("EffectsSounds_add_sound");
    });
}

void EffectsSoundsListController::backAction()
{
    // The player is shared and would not stop just because the page closes, so it is stopped
    // before the base class leaves the page.
    NetworkAudioPlayer::shared().stop();
    emptyLists();
    VxBaseViewController::backAction();
}
