#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxEditTopToolbar.h"
#include "EditAudio/VxFeatureView.h"

#include "Common/SystemUtils.h"
#include "Common/UtilityTools.h"
#include "Common/VxDarkUtils.h"
#include "Main/AppConstants.h"
#include "Settings/VxAnalyseTools.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "ui/Deferred.h"
#include "ui/Image.h"
#include "ui/TapGestureRecognizer.h"
#include "ui/Text.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <cmath>

using ui::Rect;

namespace {

const EditPageProperty& geometry()
{
    return *SystemUtils::shared().editPageProperty;
}

bool isDark()
{
    return VxDarkUtils::shared().isDark();
}

std::string boolText(bool b)
{
    return b ? "true" : "false";
}

} // namespace

VxAudioEditView::VxAudioEditView(const Rect& frame, std::weak_ptr<MixAudioDelegate> delegate)
    : View(frame), delegate(std::move(delegate))
{
}

void VxAudioEditView::setupViews()
{
    selectedTrackFlagView = ui::make<ui::View>();
    selectedTrackFlagView->setHidden(true);
    horizonScrollView = ui::make<ui::ScrollView>();
    horizonScrollView->showsHorizontalScrollIndicator = false;
    horizonScrollView->showsVerticalScrollIndicator = false;
    horizonScrollView->bounces = false;
    setThemeBackgroundColor(*this, "FFFFFF", "000000");
    setupCanvas();
}

double VxAudioEditView::trackHeight() const
{
    return double(geometry().trackHeight);
}

double VxAudioEditView::trackMargin() const
{
    return double(geometry().trackMargin);
}

double VxAudioEditView::trackContentHeight() const
{
    return (trackHeight() + trackMargin()) * double(dataArray.size() + 1);
}

double VxAudioEditView::oneSecondWidth()
{
    return 10 / rulerView()->time_step();
}

void VxAudioEditView::setupCanvas()
{
    const double w = bounds().width(), h = bounds().height();
    const auto& g = geometry();
    auto self = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    horizonScrollView->setDelegate(self);
    trackScrollView()->setDelegate(self);

    horizonScrollView->setBackgroundColor(colorFromHex(isDark() ? "#232323" : "ffffff"));
    layoutHorizonScrollView();
    horizonScrollView->setContentSize({kTimelineWidth, horizonScrollView->frame().height()});

    horizonScrollView->addSubview(rulerView());
    rulerView()->setFrame({double(g.rulerLeftMargin), 0, kTimelineWidth, kRulerHeight});
    rulerView()->setTime_step(1);
    rulerView()->setNeedsDisplay();
    // FIXME: pinch zoom comes with the zoom operations.

    selectedTrackFlagView->setFrame({3, 0, 2, trackHeight()});
    selectedTrackFlagView->setBackgroundColor(colorFromHex("#CDF4FB"));
    selectedTrackFlagView->layer().setZPosition(988);
    trackScrollView()->addSubview(selectedTrackFlagView);
    trackScrollView()->addSubview(leftToolbarBgView());
    trackScrollView()->addSubview(rightToolbarBgView());
    for (auto* column : {leftToolbarBgView().get(), rightToolbarBgView().get()}) {
        Rect f = column->frame();
        f.origin.y = kRulerHeight;
        column->setFrame(f);
    }
    setupHeaderBackgrounds();
    if (!SystemUtils::shared().systemSetting->showSideBar) {
        leftToolbarBgView()->setHidden(true);
        rightToolbarBgView()->setHidden(true);
    }

    horizonScrollView->addSubview(playLineView());
    horizonScrollView->addSubview(playLineDragHeadView());
    horizonScrollView->addSubview(playLineTimeView());
    const double startX = double(g.rulerLeftMargin);
    playLineView()->setFrame({startX - kPlayLineWidth / 2, kPlayLineTop, kPlayLineWidth,
                              horizonScrollView->frame().height() - 100});
    playLineDragHeadView()->setFrame({startX - kHeadSize / 2, 0, kHeadSize, kHeadSize});
    updatePlayLineTime();

    trackScrollView()->setFrame({0, 0, kTimelineWidth, h});
    addSubview(trackScrollView());
    trackScrollView()->addSubview(horizonScrollView);
    // The right column lies over the timeline's right end, so it stays above it.
    trackScrollView()->bringSubviewToFront(rightHeaderBlock.get());
    trackScrollView()->bringSubviewToFront(rightToolbarBgView().get());

    std::weak_ptr<VxAudioEditView> weak = self;
    horizonScrollView->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto s = weak.lock()) s->tapGestureAction(g);
        }));

    addSubview(addView());
    addView()->setCenter({w / 2, addView()->center().y});
    bringSubviewToFront(addView().get());

    rulerView()->layer().setZPosition(900);
    playLineView()->layer().setZPosition(901);
    playLineDragHeadView()->layer().setZPosition(901);
}

void VxAudioEditView::setupHeaderBackgrounds()
{
    const auto& g = geometry();
    const double w = bounds().width();
    const ui::Color black = colorFromHex("#0D0D0D");
    auto left = ui::make<ui::View>(Rect(0, 0, double(g.leftToolBarWidth), kRulerHeight));
    rightHeaderBlock = ui::make<ui::View>(Rect(
        w - double(g.rightToolBarWidth), 0, rightToolbarBgView()->frame().width(), kRulerHeight));
    auto margin = ui::make<ui::View>(Rect(0, 0, double(g.rulerLeftMargin), kRulerHeight));
    for (auto* v : {left.get(), rightHeaderBlock.get(), margin.get()})
        v->setBackgroundColor(black);
    trackScrollView()->addSubview(left);
    trackScrollView()->addSubview(rightHeaderBlock);
    horizonScrollView->addSubview(margin);
}

void VxAudioEditView::resetCanvas()
{
    parentController.reset();
    dataArray.clear();
    leftToolbarViewArray.clear();
    rightToolbarViewArray.clear();
}

void VxAudioEditView::layoutHorizonScrollView()
{
    const double w = bounds().width(), h = bounds().height();
    if (SystemUtils::shared().systemSetting->showSideBar)
        horizonScrollView->setFrame(
            {double(geometry().leftToolBarWidth), 0, w - double(geometry().leftToolBarWidth), h});
    else
        horizonScrollView->setFrame({5, 0, w - 10, h});
}

void VxAudioEditView::updateSideBarVisible()
{
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), [](VxAudioEditView& v) {
            const bool show = SystemUtils::shared().systemSetting->showSideBar;
            fnd::log("updateSideBarVisible showSideBar=" + boolText(show));
            v.leftToolbarBgView()->setHidden(!show);
            v.rightToolbarBgView()->setHidden(!show);
            v.layoutHorizonScrollView();
            if (!show) return;
            auto& head = *v.playLineDragHeadView();
            const double offset = v.horizonScrollView->contentOffset().x;
            const double width = v.horizonScrollView->frame().width();
            Rect f = head.frame();
            if (offset >= f.minX()) {
                f.origin.x = offset;
            } else if (f.maxX() > offset + width) {
                f.origin.x = offset + width - kHeadSize;
            }
            head.setFrame(f);
            v.centreLineOnHead();
            v.updatePlayLineTime();
        });
}

// --- Play line ---------------------------------------------------------------------------

double VxAudioEditView::playLineTime()
{
    return (playLineDragHeadView()->frame().midX() - rulerView()->frame().minX()) /
           oneSecondWidth();
}

void VxAudioEditView::centreLineOnHead()
{
    Rect f = playLineView()->frame();
    f.origin.x = playLineDragHeadView()->frame().minX() + (kHeadSize - kPlayLineWidth) / 2;
    playLineView()->setFrame(f);
}

void VxAudioEditView::updatePlayLineTime()
{
    const Rect head = playLineDragHeadView()->frame();
    Rect f = playLineTimeView()->frame();
    f.origin.x = head.midX() - f.width() / 2;
    f.origin.y = head.maxY();
    playLineTimeView()->setFrame(f);
    scrollTimeLabel()->setText(UtilityTools::durationText(playLineTime()));
}

void VxAudioEditView::playLineDragHeadSlide(ui::PanGestureRecognizer& g)
{
    const ui::Point p = g.locationIn(horizonScrollView.get());
    auto controller = parentController.lock();
    auto& head = *playLineDragHeadView();
    switch (g.state()) {
    case ui::GestureState::Began:
        if (controller && controller->audioGraphCtrl &&
            controller->audioGraphCtrl->getInProgressing()) {
            controller->stopPlayback(false);
            pauseByDrag = true;
        }
        playLineHeadInitX = head.frame().minX();
        gesInitX = p.x;
        break;
    case ui::GestureState::Changed: {
        Rect h = head.frame();
        h.origin.x = playLineHeadInitX + (p.x - gesInitX);
        const double lineX = h.origin.x + (kHeadSize - kPlayLineWidth) / 2;
        const double o = horizonScrollView->contentOffset().x;
        const double lo = rulerView()->frame().minX() + o;
        const double hi = horizonScrollView->frame().width() + o - 15;
        if (lineX < lo)
            h.origin.x = lo - kHeadSize / 2;
        else if (lineX > hi)
            h.origin.x = horizonScrollView->frame().width() + o - kHeadSize;
        head.setFrame(h);
        centreLineOnHead();
        updatePlayLineTime();
        break;
    }
    case ui::GestureState::Ended:
        fnd::log("changed location=(" + fnd::shortestText(p.x) + ", " + fnd::shortestText(p.y) +
                 ")");
        if (pauseByDrag) {
            pauseByDrag = false;
            if (controller) controller->togglePlay();
        }
        break;
    default:
        break;
    }
}

void VxAudioEditView::updatePlayLineHeight()
{
    const double n = double(dataArray.size());
    const double h = trackHeight(), m = trackMargin();
    Rect f = playLineView()->frame();
    f.size.height = n > 0 ? kRulerHeight + (n + 1) * h + (n - 1) * m : kRulerHeight + h;
    playLineView()->setFrame(f);
}

void VxAudioEditView::fitTimelineToPlayLine()
{
    Rect f = horizonScrollView->frame();
    const double bottom = playLineView()->frame().maxY();
    if (f.height() >= bottom) return;
    f.size.height = bottom;
    horizonScrollView->setFrame(f);
}

// --- Toolbars and tool states ------------------------------------------------------------

void VxAudioEditView::addTrackToolbars(const ui::View& lane)
{
    const auto& g = geometry();
    const double y = std::trunc(lane.frame().minY() - kRulerHeight);
    auto self = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    auto make = [&](bool left, double width) {
        auto bar = std::make_shared<VxTrackToolbar>(Rect(0, y, width, trackHeight()));
        bar->isLeft = left;
        bar->setupButtons();
        bar->delegate = self;
        auto& column = left ? leftToolbarBgView() : rightToolbarBgView();
        column->addSubview(bar);
        Rect f = column->frame();
        f.size.height = bar->frame().maxY();
        column->setFrame(f);
        return bar;
    };
    leftToolbarViewArray.push_back(make(true, double(g.leftToolBarWidth)));
    rightToolbarViewArray.push_back(make(false, double(g.rightToolBarWidth)));
}

void VxAudioEditView::setFeatureEnabled(VxEditType type, bool enabled)
{
    auto controller = parentController.lock();
    if (!controller || !controller->editToolbar || !controller->editToolbar->featureViewBtns)
        return;
    for (auto& b : controller->editToolbar->featureViewBtns->btnsViews)
        if (b->tag() == long(type)) {
            b->isSelected = enabled;
            b->refreshState();
        }
}

void VxAudioEditView::showHideToolBar(bool isShow)
{
    auto controller = parentController.lock();
    if (!controller) return;
    fnd::log("showHideToolBar isShow=" + boolText(isShow));
    const bool focused = false;
    if (controller->editToolbar && controller->editToolbar->featureViewBtns)
        for (auto& b : controller->editToolbar->featureViewBtns->btnsViews) {
            b->isSelected = focused;
            b->refreshState();
        }
    const bool clipboard = controller->clipBoard != nullptr;
    if (!focused && !selectedTrackFlagView->isHidden()) {
        setFeatureEnabled(VxEditType::insert, true);
        if (clipboard) setFeatureEnabled(VxEditType::paste, true);
    } else if (focused && !clipboard) {
        setFeatureEnabled(VxEditType::paste, false);
    }
    if (auto& top = controller->editTopToolbar) {
        const bool firstHasClip = !dataArray.empty() && !dataArray.front().empty();
        top->playBtn().setImage(ui::Image::named(firstHasClip ? "tb_play" : "tb_play_invalid"),
                                ui::StateNormal);
        const auto* q = parentProject ? parentProject->cmdQueue.get() : nullptr;
        top->redoBtn().setSelected(q && int64_t(q->cmdArray.size()) - q->curIndex - 1 >= 1);
        top->undoBtn().setSelected(q && q->curIndex != -1);
    }
}

void VxAudioEditView::tapGestureAction(ui::GestureRecognizer&)
{
    fnd::log("tapGestureAction");
    clearTrackSelection();
    showHideToolBar(false);
}

void VxAudioEditView::clearTrackSelection()
{
    selectedTrackFlagView->setHidden(true);
    for (auto& bar : leftToolbarViewArray)
        bar->setBackgroundColor(ui::Color::clear());
}

void VxAudioEditView::updateToolbarHighlight()
{
    const double flagY = selectedTrackFlagView->frame().minY();
    for (auto& bar : leftToolbarViewArray) {
        const double top = bar->frame().minY();
        fnd::log("toolbar.frame.minY=" + fnd::shortestText(top) +
                 ",selectedTrackFlagView.frame.origin.y=" + fnd::shortestText(flagY));
        bar->setBackgroundColor(top + kRulerHeight == flagY ? colorFromHex("#343436")
                                                            : ui::Color::clear());
    }
}

// --- The add-track button ----------------------------------------------------------------

void VxAudioEditView::addViewAction()
{
    addTrackAction();
}

void VxAudioEditView::addTrackAction()
{
    fnd::log("添加点击");
    if (auto d = delegate.lock()) d->showAddMenu();
    VxAnalyseTools::eventTrace("edit_add_track");
}

void VxAudioEditView::saveProjectAction()
{
    if (auto d = delegate.lock()) d->saveProject();
}

// --- Commands ----------------------------------------------------------------------------

void VxAudioEditView::setCmdSoloAndMute(VxEditCmd& cmd)
{
    for (const auto& row : dataArray) {
        if (row.empty() || !row.front()) continue;
        cmd.soloList.push_back(row.front()->solo);
        cmd.muteList.push_back(row.front()->mute);
        fnd::log("setCmdSoloAndMute solo=" + std::to_string(row.front()->solo) +
                 ",mute=" + std::to_string(row.front()->mute));
    }
}

void VxAudioEditView::applySoloMuteLists(const VxEditCmd& cmd)
{
    const size_t n = std::min(
        {cmd.soloList.size(), cmd.muteList.size(), leftToolbarViewArray.size(), dataArray.size()});
    for (size_t i = 0; i < n; ++i) {
        const int64_t solo = cmd.soloList[i], mute = cmd.muteList[i];
        if (auto* b = leftToolbarViewArray[i]->buttonForType(TrackToolbarType::solo))
            b->setSelected(solo == 1);
        if (auto* b = leftToolbarViewArray[i]->buttonForType(TrackToolbarType::mute))
            b->setSelected(mute == 1);
        for (auto& clip : dataArray[i]) {
            clip->solo = solo;
            clip->mute = mute;
        }
    }
}

void VxAudioEditView::recordCmd(const VxEditCmdPtr& cmd)
{
    setCmdSoloAndMute(*cmd);
    if (parentProject) parentProject->cmdQueue->pushCmd(cmd);
    showHideToolBar(true);
    saveAfterCmd(cmd);
}

void VxAudioEditView::saveAfterCmd(const VxEditCmdPtr& cmd)
{
    const auto firstRow = dataArray.empty() ? VxFileModelList{} : dataArray.front();
    fnd::log("cmd=" + (cmd && cmd->cmdType ? std::to_string(int(*cmd->cmdType)) : "nil") +
             ",count=" + std::to_string(firstRow.size()));
    for (const auto& clip : firstRow)
        fnd::log("audioParts index=" + std::to_string(clip->id));
    fnd::log(std::string(27, '-'));
    if (!parentProject) return;
    parentProject->trackDataArray = dataArray;
    VxCacheManager::shared().saveTempProject(parentProject);
}

// --- Lazily made views -------------------------------------------------------------------

const std::shared_ptr<ui::View>& VxAudioEditView::playLineView()
{
    if (!lineView) {
        lineView = ui::make<ui::View>();
        lineView->setBackgroundColor(colorFromHex("#3E688C"));
    }
    return lineView;
}

const std::shared_ptr<ui::ImageView>& VxAudioEditView::playLineDragHeadView()
{
    if (!headView) {
        headView = ui::make<ui::ImageView>(Rect(0, 0, kHeadSize, kHeadSize));
        headView->setImage(ui::Image::named("play_line_head"));
        headView->setBackgroundColor(ui::Color::clear());
        headView->setUserInteractionEnabled(true);
        std::weak_ptr<View> weak = sharedFromThis();
        playLinePanGes =
            std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (auto s = weak.lock())
                    static_cast<VxAudioEditView&>(*s).playLineDragHeadSlide(
                        static_cast<ui::PanGestureRecognizer&>(g));
            });
        headView->addGestureRecognizer(playLinePanGes);
    }
    return headView;
}

const std::shared_ptr<ui::ImageView>& VxAudioEditView::playLineTimeView()
{
    if (!bubbleView) {
        bubbleView = ui::make<ui::ImageView>(Rect(0, 0, 30, 20));
        bubbleView->setImage(ui::Image::named("bg_play_time"));
        bubbleView->setBackgroundColor(ui::Color::clear());
        bubbleView->layer().setZPosition(1000);
        bubbleView->addSubview(scrollTimeLabel());
    }
    return bubbleView;
}

const std::shared_ptr<ui::Label>& VxAudioEditView::scrollTimeLabel()
{
    if (!bubbleLabel) {
        bubbleLabel = ui::make<ui::Label>(Rect(0, 0, 30, 20));
        bubbleLabel->setTextAlignment(ui::TextAlignment::Center);
        bubbleLabel->setTextColor(ui::Color::white());
        bubbleLabel->setFont(ui::Font::named("PingFangSC-Regular", 8));
        bubbleLabel->layer().setZPosition(100);
    }
    return bubbleLabel;
}

const std::shared_ptr<ui::View>& VxAudioEditView::leftToolbarBgView()
{
    if (!leftColumn) {
        leftColumn =
            ui::make<ui::View>(Rect(0, kRulerHeight, double(geometry().leftToolBarWidth), 0));
        leftColumn->setBackgroundColor(ui::Color::clear());
    }
    return leftColumn;
}

const std::shared_ptr<ui::View>& VxAudioEditView::rightToolbarBgView()
{
    if (!rightColumn) {
        const double rw = double(geometry().rightToolBarWidth);
        rightColumn = ui::make<ui::View>(Rect(std::trunc(screenWidth()) - rw, kRulerHeight, rw, 0));
        rightColumn->setBackgroundColor(ui::Color::clear());
    }
    return rightColumn;
}

const std::shared_ptr<ui::Label>& VxAudioEditView::timeLabel()
{
    if (!positionLabel) {
        positionLabel = ui::make<ui::Label>();
        positionLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
        setThemeTextColor(*positionLabel, "000000", "ffffff");
        positionLabel->setText("00:00/00:00");
    }
    return positionLabel;
}

const std::shared_ptr<ui::Button>& VxAudioEditView::addView()
{
    if (!addButton) {
        constexpr double width = 176, height = 35;
        addButton = ui::make<ui::Button>(Rect(0, bounds().height() - 50, width, height));
        for (unsigned state : {ui::StateNormal, ui::StateSelected})
            addButton->setBackgroundImage(ui::Image::named("bg_add_audio"), state);
        const ui::Font font = ui::Font::named("PingFangSC-Regular", 13);
        const std::string title = "添加音频";
        addButton->setTitle(title);
        addButton->titleLabel().setFont(font);
        addButton->setTitleColor(colorFromHex("#000000"));
        ui::TextStyle style;
        style.font = font;
        style.width = screenWidth();
        const double titleWidth = ui::measureText(localizedString(title), style).width;
        auto plus = ui::make<ui::ImageView>(Rect((width - titleWidth) / 2 - 15, 12.5, 10, 10));
        plus->setImage(ui::Image::named("add_audio_plus_icon"));
        addButton->addSubview(plus);
        std::weak_ptr<View> weak = sharedFromThis();
        addButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto s = weak.lock()) static_cast<VxAudioEditView&>(*s).addViewAction();
        });
    }
    return addButton;
}

const std::shared_ptr<ScaleRulerView>& VxAudioEditView::rulerView()
{
    if (!ruler) {
        ruler = ui::make<ScaleRulerView>();
        ruler->setBackgroundColor(colorFromHex("#F7F7F7"));
    }
    return ruler;
}

const std::shared_ptr<ui::ScrollView>& VxAudioEditView::trackScrollView()
{
    if (!trackScroller) {
        trackScroller = ui::make<ui::ScrollView>();
        trackScroller->showsHorizontalScrollIndicator = false;
        trackScroller->showsVerticalScrollIndicator = false;
        trackScroller->setBackgroundColor(colorFromHex(isDark() ? "#232323" : "ffffff"));
    }
    return trackScroller;
}
