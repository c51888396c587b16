#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/ClipRate.h"
#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxEditTopToolbar.h"
#include "EditAudio/VxFeatureView.h"

#include "Common/SystemUtils.h"
#include "Common/UtilityTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "ui/Deferred.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/gestures/PanGestureRecognizer.h"
#include "ui/gestures/PinchGestureRecognizer.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>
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
    trackScrollView()->setContentSize({0, trackContentHeight()});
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
    pinchGes = std::make_shared<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock())
            s->pinchGestureAction(static_cast<ui::PinchGestureRecognizer&>(g));
    });
    addGestureRecognizer(pinchGes);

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
    for (auto& lane : audioTrackArray)
        lane->removeAllParts();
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
        // Where the finger went down, so that the head follows it exactly.
        gesInitX = p.x - g.translationIn(horizonScrollView.get()).x;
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

// --- Play-line placement and zoom --------------------------------------------------------

void VxAudioEditView::centrePlayLineAt(double x)
{
    Rect h = playLineDragHeadView()->frame();
    h.origin.x = x - h.width() / 2;
    playLineDragHeadView()->setFrame(h);
    Rect l = playLineView()->frame();
    l.origin.x = x - l.width() / 2;
    playLineView()->setFrame(l);
}

void VxAudioEditView::placePlayLine()
{
    centrePlayLineAt(oneSecondWidth() * curSecond + rulerView()->frame().minX());
    updatePlayLineTime();
}

void VxAudioEditView::movePlayLine(double second)
{
    curSecond = second;
    placePlayLine();
    const Rect head = playLineDragHeadView()->frame();
    const ui::Point o = horizonScrollView->contentOffset();
    if (head.maxX() > o.x + horizonScrollView->frame().width() || head.minX() < o.x)
        horizonScrollView->setContentOffset({head.minX(), o.y});
}

void VxAudioEditView::resetPlayLine()
{
    ui::runLater<VxAudioEditView>(
        std::static_pointer_cast<VxAudioEditView>(sharedFromThis()), [](VxAudioEditView& v) {
            v.horizonScrollView->setContentOffset({0, v.horizonScrollView->contentOffset().y});
            v.centrePlayLineAt(v.rulerView()->frame().minX());
            v.updatePlayLineTime();
        });
}

void VxAudioEditView::pinchGestureAction(ui::PinchGestureRecognizer& g)
{
    const double scale = g.scale();
    switch (g.state()) {
    case ui::GestureState::Began:
        pinchInitTimeStep = rulerView()->time_step();
        lastPinchScale = scale;
        break;
    case ui::GestureState::Changed: {
        // Steps still queued count as taken, so one event never moves more than one step.
        const double step = queuedTimeStep();
        const double target = pinchInitTimeStep - (scale - 1) / 0.2;
        if (target < step && lastPinchScale < scale)
            zoomOut();
        else if (target > step && scale < lastPinchScale)
            zoomIn();
        lastPinchScale = scale;
        break;
    }
    default:
        fnd::log("pinchGestureAction state=" + std::to_string(int(g.state())));
        break;
    }
}

double VxAudioEditView::queuedTimeStep()
{
    return pendingZooms > 0 ? pendingTimeStep : rulerView()->time_step();
}

void VxAudioEditView::zoomIn()
{
    if (queuedTimeStep() >= ScaleRulerView::maxTimeStep) return;
    stepZoom([](double step) { return step < 1 ? 1.0 : std::min(step + 1, 10.0); });
}

void VxAudioEditView::zoomOut()
{
    stepZoom([](double step) { return step > 1.5 ? step - 1 : 0.5; });
}

void VxAudioEditView::stepZoom(double (*next)(double step))
{
    // Each step follows the one queued before it, and the relayout measures from the step
    // shown when it runs: quick steps neither skip a value nor lose the play line's second.
    const double to = std::clamp(next(queuedTimeStep()), ScaleRulerView::minTimeStep,
                                 ScaleRulerView::maxTimeStep);
    pendingTimeStep = to;
    ++pendingZooms;
    ui::runLater<VxAudioEditView>(std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
                                  [to](VxAudioEditView& v) {
                                      --v.pendingZooms;
                                      const double oldWidth = v.oneSecondWidth();
                                      v.rulerView()->setTime_step(to);
                                      v.rulerView()->setNeedsDisplay();
                                      v.relayoutAfterZoom(oldWidth);
                                  });
}

void VxAudioEditView::relayoutAfterZoom(double oldOneSecondWidth)
{
    const double w = oneSecondWidth();
    const double left = rulerView()->frame().minX();
    const double seconds = (playLineDragHeadView()->frame().midX() - left) / oldOneSecondWidth;
    centrePlayLineAt(seconds * w + left);
    for (auto& lane : audioTrackArray) {
        lane->oneSecondWidth = w;
        double right = 0;
        for (auto& part : lane->audioParts) {
            part->oneSecondWidth = w;
            part->relayoutViews();
            if (part == lane->focusAudioPart) lane->showFocus(part);
            right = std::max(right, part->frame().maxX());
        }
        // The lane keeps its minimum width and room after its last clip, so that it can still
        // be tapped and its clips dragged on.
        Rect f = lane->frame();
        f.size.width = std::max(VxAudioTrack::kMinimumWidth, right + VxAudioTrack::kTrailingMargin);
        lane->setFrame(f);
    }
    updatePlayLineTime();
}

// --- Scroll synchronisation --------------------------------------------------------------

void VxAudioEditView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    auto& head = *playLineDragHeadView();
    if (&scrollView == horizonScrollView.get()) {
        const double ox = scrollView.contentOffset().x, width = scrollView.frame().width();
        const Rect h = head.frame();
        // The head stays inside the visible part, carried along by its nearer edge.
        if (ox >= h.minX())
            centrePlayLineAt(ox + h.width() / 2);
        else if (ox + width < h.maxX())
            centrePlayLineAt(ox + width - h.width() / 2);
    } else {
        const double oy = scrollView.contentOffset().y;
        for (ui::View* v : std::initializer_list<ui::View*>{rulerView().get(), &head}) {
            Rect f = v->frame();
            f.origin.y = oy;
            v->setFrame(f);
        }
        Rect l = playLineView()->frame();
        l.origin.y = oy + 5;
        playLineView()->setFrame(l);
    }
    updatePlayLineTime();
}

void VxAudioEditView::takeScrollRestTime()
{
    const double t = horizonScrollView->contentOffset().x / oneSecondWidth();
    curSecond = t;
    timeCount = t;
}

void VxAudioEditView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView)
{
    if (&scrollView == horizonScrollView.get()) takeScrollRestTime();
}

void VxAudioEditView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate)
{
    if (&scrollView == horizonScrollView.get() && !willDecelerate) takeScrollRestTime();
}

// --- Lanes -------------------------------------------------------------------------------

void VxAudioEditView::loadProject(const VxProjectModelPtr& project)
{
    if (!project) return;
    dataArray = project->trackDataArray;
    for (size_t i = 0; i < dataArray.size(); ++i) {
        auto lane = makeTrack(i);
        for (auto& clip : dataArray[i]) {
            if (!clip) continue;
            if (!clip->initPosOnTrack) clip->initPosOnTrack = clip->posOnTrack;
            fnd::log("partData endTime = " + fnd::shortestText(clip->endTime.value_or(0)) +
                     ", totalTime = " + fnd::shortestText(clip->totalTime) +
                     ", duration = " + clip->duration.value_or("") +
                     ", oneSecondWidth = " + fnd::shortestText(lane->oneSecondWidth.value_or(0)) +
                     ", width = " + fnd::shortestText(lane->frame().width()));
            lane->addPart(clip);
        }
    }
    const auto& q = *project->cmdQueue;
    if (q.curIndex >= 0 && q.curIndex < int64_t(q.cmdArray.size()) &&
        q.cmdArray[size_t(q.curIndex)])
        applySoloMuteLists(*q.cmdArray[size_t(q.curIndex)]);
}

std::shared_ptr<VxAudioTrack> VxAudioEditView::newLane(double y)
{
    auto lane = ui::make<VxAudioTrack>(
        Rect(0, y, std::trunc(trackScrollView()->frame().width()), trackHeight()));
    lane->delegate = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    lane->oneSecondWidth = oneSecondWidth();
    horizonScrollView->addSubview(lane);
    audioTrackArray.push_back(lane);
    return lane;
}

std::shared_ptr<VxAudioTrack> VxAudioEditView::makeTrack(size_t row)
{
    auto lane = newLane(kRulerHeight + double(row) * (trackHeight() + trackMargin()));
    Rect f = trackScrollView()->frame();
    trackScrollView()->setFrame({f.x(), 0, f.width(), bounds().height()});
    trackScrollView()->setContentSize({0, trackContentHeight()});
    addTrackToolbars(*lane);
    updatePlayLineHeight();
    fitTimelineToPlayLine();
    return lane;
}

int64_t VxAudioEditView::selectedTrackIndex() const
{
    for (size_t i = 0; i < audioTrackArray.size(); ++i)
        if (audioTrackArray[i]->isSelected()) return int64_t(i);
    return -1;
}

std::shared_ptr<VxAudioPart> VxAudioEditView::focusedPart() const
{
    for (auto& lane : audioTrackArray) {
        if (!lane->isSelected()) continue;
        for (auto& part : lane->audioParts)
            if (part->isFocus) return part;
    }
    return nullptr;
}

VxFileModelPtr VxAudioEditView::focusedClip() const
{
    auto part = focusedPart();
    return part ? part->fileItem : nullptr;
}

void VxAudioEditView::unfocus(VxAudioPart& part)
{
    part.isFocus = false;
    part.updateFadeBlocks();
    part.setNeedsLayout();
}

void VxAudioEditView::shiftPartsRightOf(VxAudioTrack& lane, double x, double width,
                                        const std::vector<const VxAudioPart*>& except)
{
    // The model moves by the seconds the view moves, so both stay in step at any rate.
    const double seconds = width / oneSecondWidth();
    for (auto& part : lane.audioParts) {
        if (std::find(except.begin(), except.end(), part.get()) != except.end()) continue;
        if (part->frame().minX() <= x || !part->fileItem) continue;
        auto& clip = *part->fileItem;
        clip.posOnTrack = clip.posOnTrack.value_or(0) + seconds;
        clip.initPosOnTrack = clip.initPosOnTrack.value_or(0) + seconds;
        Rect f = part->frame();
        f.origin.x += width;
        part->setFrame(f);
    }
}

void VxAudioEditView::addFileToTrack(const VxFileModelPtr& clip, bool newTrack,
                                     const VxEditCmdPtr& replayed)
{
    if (!clip) return;
    auto copy = clip->deepCopy();
    if (!replayed) {
        // A clip enters the project with an id of its own, so that the history never
        // confuses it with another clip made from the same item.
        copy->id = IdGenerater::shared().next();
        placeAt(*copy, playLineTime());
    }
    auto cmd = VxEditCmd::make(EditCmdType::add, copy);
    for (auto& lane : audioTrackArray)
        fnd::log("isSelected minY=" + fnd::shortestText(lane->frame().minY()) +
                 ",selected=" + boolText(lane->isSelected()));
    int64_t k = replayed ? replayed->parentIndex.value_or(-1) : selectedTrackIndex();
    if (k >= int64_t(audioTrackArray.size())) k = -1;

    std::shared_ptr<VxAudioTrack> lane;
    std::shared_ptr<VxAudioPart> part;
    if (newTrack || k < 0) {
        dataArray.push_back({copy});
        cmd->parentIndex = int64_t(dataArray.size()) - 1;
        cmd->newParent = true;
        double y = kRulerHeight + (trackHeight() + trackMargin()) * double(dataArray.size() - 1);
        if (dataArray.size() > 1 && !audioTrackArray.empty())
            y = audioTrackArray.back()->frame().maxY() + trackMargin();
        lane = newLane(y);
        part = lane->addPart(copy);
        Rect f = trackScrollView()->frame();
        trackScrollView()->setFrame({f.x(), 0, f.width(), bounds().height()});
        trackScrollView()->setContentSize({0, trackContentHeight()});
        for (auto& other : audioTrackArray) {
            if (other == lane || !other->isSelected()) continue;
            if (other->focusAudioPart) unfocus(*other->focusAudioPart);
            other->clearFocus();
            break;
        }
        if (part) {
            part->isFocus = true;
            part->updateFadeBlocks();
            lane->showFocus(part);
        }
        trackSelectWithTrack(lane, true);
        addTrackToolbars(*lane);
        updatePlayLineHeight();
        fitTimelineToPlayLine();
    } else {
        lane = audioTrackArray[size_t(k)];
        const VxFileModelList before = rowCopies(size_t(k));
        dataArray[size_t(k)].push_back(copy);
        part = lane->addPart(copy);
        if (lane->focusAudioPart) unfocus(*lane->focusAudioPart);
        // From the clip's own place, so that a replay pushes the same clips.
        if (part)
            shiftPartsRightOf(*lane, xAtTime(copy->posOnTrack.value_or(0)), part->frame().width(),
                              {part.get()});
        cmd->parentIndex = k;
        cmd->newParent = false;
        relayoutTrackParts(*lane);
        noteShifted(*cmd, size_t(k), before);
        if (part) {
            part->isFocus = true;
            part->updateFadeBlocks();
            lane->showFocus(part);
        }
    }
    trackScrollView()->setNeedsDisplay();
    trackScrollView()->setNeedsLayout();
    finishAdd(cmd, replayed);
    updateToolbarHighlight();
}

void VxAudioEditView::insertPartAtPlayLine(const VxFileModelPtr& clip, bool newTrack,
                                           const VxEditCmdPtr& replayed)
{
    if (!clip) return;
    int64_t k = replayed ? replayed->parentIndex.value_or(-1) : selectedTrackIndex();
    if (newTrack || k < 0 || k >= int64_t(audioTrackArray.size())) {
        addFileToTrack(clip, newTrack, replayed);
        showHideToolBar(true);
        return;
    }
    auto& lane = *audioTrackArray[size_t(k)];
    const double x = playLineView()->frame().midX();
    std::shared_ptr<VxAudioPart> target;
    for (auto& part : lane.audioParts)
        if (part->frame().minX() < x && x < part->frame().maxX()) {
            target = part;
            break;
        }
    if (replayed) {
        if (!replayed->fileModelArray || replayed->fileModelArray->empty()) {
            addFileToTrack(clip, false, replayed);
            return;
        }
        target = lane.partForClip(replayed->fileModelArray->front()->id);
    } else if (!target) {
        addFileToTrack(clip, false);
        return;
    }
    if (lane.audioParts.empty() || !target) return;

    auto copy = clip->deepCopy();
    if (!replayed) {
        copy->id = IdGenerater::shared().next();
        placeAt(*copy, playLineTime());
    }
    auto cmd = VxEditCmd::make(EditCmdType::add, copy);
    const VxFileModelList before = rowCopies(size_t(k));
    const double t = copy->posOnTrack.value_or(0), at = xAtTime(t);
    const bool split = replayed ? replayed->fileModelArray->size() > 1
                                : target->frame().minX() < at && at < target->frame().maxX();
    if (split && target->fileItem) {
        auto left = target->fileItem;
        cmd->initFileModel = left->deepCopy();
        const auto index =
            size_t(std::find(lane.audioParts.begin(), lane.audioParts.end(), target) -
                   lane.audioParts.begin());
        auto right = splitPart(size_t(k), index, lane, true, t);
        if (right && right->fileItem && replayed && replayed->fileModelArray->size() > 1)
            right->fileItem->id = (*replayed->fileModelArray)[1]->id;
        dataArray[size_t(k)].push_back(copy);
        auto part = lane.addPart(copy);
        if (part && right && right->fileItem) {
            auto& r = *right->fileItem;
            r.posOnTrack = r.initPosOnTrack =
                t +
                (copy->endTime.value_or(0) - copy->startTime.value_or(0)) / effectiveRate(*copy);
            refitPart(lane, right->fileItem);
            part->isFocus = true;
            part->updateFadeBlocks();
            lane.showFocus(part);
            shiftPartsRightOf(lane, at, part->frame().width(),
                              {target.get(), right.get(), part.get()});
            cmd->fileModelArray.emplace();
            cmd->appendFileModel(*left);
            cmd->appendFileModel(r);
        }
    } else {
        dataArray[size_t(k)].push_back(copy);
        lane.addPart(copy);
    }
    cmd->parentIndex = k;
    cmd->newParent = false;
    relayoutTrackParts(lane);
    noteShifted(*cmd, size_t(k), before);
    trackScrollView()->setNeedsDisplay();
    trackScrollView()->setNeedsLayout();
    finishAdd(cmd, replayed);
    showHideToolBar(true);
}

VxFileModelList VxAudioEditView::rowCopies(size_t k) const
{
    VxFileModelList copies;
    if (k < dataArray.size())
        for (auto& clip : dataArray[k])
            if (clip) copies.push_back(clip->deepCopy());
    return copies;
}

void VxAudioEditView::finishAdd(const VxEditCmdPtr& cmd, const VxEditCmdPtr& replayed)
{
    VxEditCmdPtr saved = replayed;
    if (!replayed) {
        cmd->fileModel = cmd->fileModel->deepCopy();
        setCmdSoloAndMute(*cmd);
        if (parentProject) parentProject->cmdQueue->pushCmd(cmd);
        saved = cmd;
    }
    saveAfterCmd(saved);
    showHideToolBar(true);
    if (auto controller = parentController.lock()) controller->refreshPlayback();
}

void VxAudioEditView::relayoutTrackParts(VxAudioTrack& lane)
{
    auto parts = lane.audioParts;
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
        return a->frame().minX() < b->frame().minX();
    });
    const double osw = oneSecondWidth();
    const VxAudioPart* previous = nullptr;
    for (auto& part : parts) {
        fnd::log("relayoutTrackParts part.x=" + fnd::shortestText(part->frame().minX()));
        if (previous && part->frame().minX() < previous->frame().maxX()) {
            const double d = previous->frame().maxX() - part->frame().minX();
            Rect f = part->frame();
            f.origin.x += d;
            part->setFrame(f);
            if (auto& clip = part->fileItem) {
                clip->posOnTrack = clip->posOnTrack.value_or(0) + d / osw;
                clip->initPosOnTrack = clip->initPosOnTrack.value_or(0) + d / osw;
            }
        }
        previous = part.get();
    }
}

// --- Lane reports ------------------------------------------------------------------------

void VxAudioEditView::trackSelectWithTrack(const std::shared_ptr<ui::View>& track, bool selected)
{
    for (auto& lane : audioTrackArray) {
        if (lane.get() == track.get()) {
            lane->setSelected(selected);
            if (!selected) {
                clearTrackSelection();
            } else {
                Rect f = selectedTrackFlagView->frame();
                f.origin.y = lane->frame().minY();
                f.size.height = trackHeight();
                selectedTrackFlagView->setFrame(f);
                selectedTrackFlagView->setHidden(false);
                updateToolbarHighlight();
            }
        } else if (selected) {
            lane->setSelected(false);
        }
    }
    showHideToolBar(true);
}

void VxAudioEditView::itemFocusedWithFileMode(const VxFileModelPtr& fileModel, bool focused)
{
    if (!focused) {
        showHideToolBar(false);
        clearTrackSelection();
        showHideToolBar(false);
        return;
    }
    for (auto& lane : audioTrackArray) {
        if (lane->audioParts.empty()) {
            if (lane->isSelected()) {
                lane->setSelected(false);
                lane->clearFocus();
            }
            continue;
        }
        bool matched = false;
        for (auto& part : lane->audioParts) {
            if (!part->isFocus) continue;
            const bool same = part->fileItem == fileModel;
            if (!same) {
                unfocus(*part);
                continue;
            }
            matched = true;
            Rect f = selectedTrackFlagView->frame();
            f.origin.y = lane->frame().minY();
            selectedTrackFlagView->setFrame(f);
            selectedTrackFlagView->setHidden(false);
            updateToolbarHighlight();
        }
        if (matched) {
            if (!lane->isSelected()) lane->setSelected(true);
        } else if (lane->isSelected()) {
            lane->setSelected(false);
            lane->clearFocus();
        }
    }
    showHideToolBar(true);
}

void VxAudioEditView::stopPlay()
{
    if (auto d = delegate.lock()) d->stopPlayback(false);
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
    const bool focused = focusedClip() != nullptr;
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
    for (auto& lane : audioTrackArray) {
        if (!lane->isSelected()) continue;
        for (auto& part : lane->audioParts)
            if (part->isFocus) unfocus(*part);
        lane->clearFocus();
        lane->setSelected(false);
        lane->layer().setShadowOffset({0, 0});
        lane->layer().setShadowOpacity(0);
        lane->layer().setShadowRadius(0);
        lane->setClipsToBounds(true);
        clearTrackSelection();
        showHideToolBar(false);
    }
}

void VxAudioEditView::clearTrackSelection()
{
    selectedTrackFlagView->setHidden(true);
    for (auto& lane : audioTrackArray)
        lane->setBackgroundColor(ui::Color::clear());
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

// --- Clip edits, splitting, removal and the history --------------------------------------

namespace {

// The edited state of a clip: trim, position, fades, speed and volume. The file's length is
// the file's own (a stored project does not keep it), so it is never copied.
void copyClipState(VxFileModel& to, const VxFileModel& from)
{
    to.startTime = from.startTime;
    to.endTime = from.endTime;
    to.initStartTime = from.initStartTime;
    to.initEndTime = from.initEndTime;
    to.posOnTrack = from.posOnTrack;
    to.initPosOnTrack = from.initPosOnTrack;
    *to.fadeInEffectItem = *from.fadeInEffectItem;
    *to.fadeOutEffectItem = *from.fadeOutEffectItem;
    *to.rateEffectItem = *from.rateEffectItem;
    *to.volumeEffectItem = *from.volumeEffectItem;
}

std::string cmdName(const VxEditCmd& cmd)
{
    return cmd.cmdType ? std::to_string(int(*cmd.cmdType)) : "nil";
}

bool hasModels(const std::optional<VxFileModelList>& list)
{
    return list && !list->empty();
}

} // namespace

double VxAudioEditView::timeAtX(double x)
{
    return (x - rulerView()->frame().minX()) / oneSecondWidth();
}

double VxAudioEditView::xAtTime(double t)
{
    return rulerView()->frame().minX() + t * oneSecondWidth();
}

std::shared_ptr<VxAudioTrack> VxAudioEditView::laneAt(std::optional<int64_t> k) const
{
    if (!k || *k < 0 || *k >= int64_t(audioTrackArray.size()) || *k >= int64_t(dataArray.size()))
        return nullptr;
    return audioTrackArray[size_t(*k)];
}

void VxAudioEditView::placeAt(VxFileModel& clip, double t)
{
    // The views keep startTime = initStartTime + (posOnTrack - initPosOnTrack) x rate.
    const double trimmed = clip.startTime.value_or(0) - clip.initStartTime.value_or(0);
    clip.posOnTrack = t;
    clip.initPosOnTrack = t - trimmed / effectiveRate(clip);
}

void VxAudioEditView::refitPart(VxAudioTrack& lane, const VxFileModelPtr& clip)
{
    if (!clip) return;
    auto part = lane.partForClip(clip->id);
    if (!part) return;
    part->oneSecondWidth = oneSecondWidth();
    part->relayoutViews();
    part->updateFadeViews();
    part->updateFadeBlocks();
    if (part->isFocus) lane.showFocus(part);
}

void VxAudioEditView::removePart(size_t k, const std::shared_ptr<VxAudioPart>& part)
{
    auto& lane = *audioTrackArray[k];
    if (part->isFocused() || lane.focusAudioPart == part) lane.clearFocus();
    auto& row = dataArray[k];
    row.erase(std::remove(row.begin(), row.end(), part->fileItem), row.end());
    part->removeFromSuperview();
    part->clearViews();
    lane.audioParts.erase(std::remove(lane.audioParts.begin(), lane.audioParts.end(), part),
                          lane.audioParts.end());
}

void VxAudioEditView::noteShifted(VxEditCmd& cmd, size_t k, const VxFileModelList& before) const
{
    for (const auto& was : before)
        for (const auto& now : dataArray[k])
            if (now->id == was->id && (now->posOnTrack != was->posOnTrack ||
                                       now->initPosOnTrack != was->initPosOnTrack)) {
                if (!cmd.shiftedFileModelArray) cmd.shiftedFileModelArray.emplace();
                cmd.shiftedFileModelArray->push_back(was);
            }
}

void VxAudioEditView::restoreShifted(const VxEditCmd& cmd)
{
    auto lane = laneAt(cmd.parentIndex);
    if (!lane || !cmd.shiftedFileModelArray) return;
    for (const auto& was : *cmd.shiftedFileModelArray) {
        auto part = lane->partForClip(was->id);
        if (!part || !part->fileItem) continue;
        copyClipState(*part->fileItem, *was);
        refitPart(*lane, part->fileItem);
    }
}

VxEditCmdPtr VxAudioEditView::previousCmd(const VxEditCmd& cmd) const
{
    if (!parentProject) return nullptr;
    const auto& a = parentProject->cmdQueue->cmdArray;
    for (size_t i = 1; i < a.size(); ++i)
        if (a[i].get() == &cmd) return a[i - 1];
    return nullptr;
}

void VxAudioEditView::recordClipEdit(EditCmdType type, const VxFileModelPtr& clip,
                                     const VxFileModelPtr& before, std::optional<int64_t> laneIndex)
{
    auto cmd = VxEditCmd::make(type, clip->deepCopy());
    if (before) cmd->initFileModel = before->deepCopy();
    cmd->parentIndex = laneIndex;
    recordCmd(cmd);
}

void VxAudioEditView::resizeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (!clip) {
        fnd::log("resize cmd, fileMode is nil");
        return;
    }
    recordClipEdit(EditCmdType::resize, clip, before, selectedTrackIndex());
    fnd::log("resize cmd");
}

void VxAudioEditView::moveWithTrack(const std::shared_ptr<ui::View>& track,
                                    const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (!clip) {
        fnd::log("move cmd, fileMode is nil");
        return;
    }
    std::optional<int64_t> k;
    for (size_t i = 0; i < audioTrackArray.size(); ++i)
        if (audioTrackArray[i].get() == track.get()) {
            k = int64_t(i);
            break;
        }
    recordClipEdit(EditCmdType::move, clip, before, k);
    fnd::log("move cmd");
}

void VxAudioEditView::fadeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (!clip) return;
    std::optional<int64_t> k;
    for (size_t i = 0; i < audioTrackArray.size() && !k; ++i)
        for (auto& part : audioTrackArray[i]->audioParts)
            if (part->fileItem == clip) k = int64_t(i);
    recordClipEdit(EditCmdType::fade, clip, before, k);
}

// Lanes

void VxAudioEditView::relayoutTracks()
{
    const double h = trackHeight(), m = trackMargin();
    Rect sf = trackScrollView()->frame();
    trackScrollView()->setFrame({sf.x(), sf.y(), sf.width(), bounds().height()});
    trackScrollView()->setContentSize({bounds().width(), trackContentHeight()});
    for (size_t i = 0; i < audioTrackArray.size(); ++i) {
        auto& lane = *audioTrackArray[i];
        Rect f = lane.frame();
        f.origin.y = kRulerHeight + double(i) * (h + m);
        lane.setFrame(f);
        lane.relayoutTrack();
        if (lane.isSelected()) {
            Rect flag = selectedTrackFlagView->frame();
            flag.origin.y = f.y();
            flag.size.height = h;
            selectedTrackFlagView->setFrame(flag);
        }
    }
    for (size_t i = 0; i < leftToolbarViewArray.size() && i < audioTrackArray.size(); ++i)
        for (auto* bar : {leftToolbarViewArray[i].get(), rightToolbarViewArray[i].get()}) {
            Rect f = bar->frame();
            f.origin.y = audioTrackArray[i]->frame().minY() - kRulerHeight;
            f.size.height = h;
            bar->setFrame(f);
            bar->setNeedsLayout();
        }
    updatePlayLineHeight();
    fitTimelineToPlayLine();
    for (auto* column : {leftToolbarBgView().get(), rightToolbarBgView().get()}) {
        Rect f = column->frame();
        f.size.height = trackScrollView()->contentSize().height;
        column->setFrame(f);
    }
    showHideToolBar(false);
}

void VxAudioEditView::applyTrackHeight()
{
    ui::runLater<VxAudioEditView>(std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
                                  [](VxAudioEditView& v) { v.relayoutTracks(); });
}

void VxAudioEditView::restoreTrack(const VxEditCmd& cmd)
{
    if (!cmd.parentIndex) return;
    const int64_t k = *cmd.parentIndex;
    if (k < 0 || k > int64_t(audioTrackArray.size()) || k > int64_t(dataArray.size())) return;
    VxFileModelList row;
    if (hasModels(cmd.fileModelArray)) {
        for (auto& clip : *cmd.fileModelArray)
            if (clip) row.push_back(clip->deepCopy());
    } else if (cmd.fileModel) {
        row.push_back(cmd.fileModel->deepCopy());
    }
    for (auto& clip : row)
        if (!clip->initPosOnTrack) clip->initPosOnTrack = clip->posOnTrack;
    dataArray.insert(dataArray.begin() + k, row);

    auto lane = newLane(kRulerHeight + double(k) * (trackHeight() + trackMargin()));
    std::rotate(audioTrackArray.begin() + k, audioTrackArray.end() - 1, audioTrackArray.end());
    Rect f = trackScrollView()->frame();
    trackScrollView()->setFrame({f.x(), 0, f.width(), bounds().height()});
    trackScrollView()->setContentSize({0, trackContentHeight()});
    addTrackToolbars(*lane);
    for (auto* bars : {&leftToolbarViewArray, &rightToolbarViewArray})
        std::rotate(bars->begin() + k, bars->end() - 1, bars->end());
    updatePlayLineHeight();
    relayoutTracks();
    fitTimelineToPlayLine();
    for (auto& clip : row)
        lane->addPart(clip);
    trackScrollView()->setNeedsDisplay();
    trackScrollView()->setNeedsLayout();
}

// Splitting

std::shared_ptr<VxAudioTrack> VxAudioEditView::selectedTrack() const
{
    for (auto& lane : audioTrackArray)
        if (lane->isSelected()) return lane;
    return nullptr;
}

void VxAudioEditView::splitAtPlayLine()
{
    for (size_t k = 0; k < audioTrackArray.size(); ++k) {
        auto lane = audioTrackArray[k];
        if (!lane->isSelected()) continue;
        auto& parts = lane->audioParts;
        auto it = std::find_if(parts.begin(), parts.end(), [](auto& p) { return p->isFocus; });
        if (it == parts.end()) continue;
        const double t = playLineTime();
        const double from = timeAtX((*it)->frame().minX()), to = timeAtX((*it)->frame().maxX());
        if (t >= from + 1 && t <= to - 1)
            splitPart(k, size_t(it - parts.begin()), *lane, false, t);
        else
            VxCommonHud::showTipsHint("请滑动播放线到音频有效区域");
    }
    showHideToolBar(true);
}

std::shared_ptr<VxAudioPart> VxAudioEditView::splitPart(size_t laneIndex, size_t partIndex,
                                                        VxAudioTrack& lane, bool replaying,
                                                        double t)
{
    if (laneIndex >= dataArray.size() || partIndex >= lane.audioParts.size()) return nullptr;
    auto oldPart = lane.audioParts[partIndex];
    VxFileModelPtr c = oldPart->fileItem;
    if (!c) return nullptr;
    auto cmd = VxEditCmd::make(EditCmdType::split, nullptr);
    cmd->parentIndex = int64_t(laneIndex);
    auto before = c->deepCopy();
    const double r = effectiveRate(*c), e = c->endTime.value_or(0);
    const double h = (t - c->posOnTrack.value_or(0)) * r;
    const double o = c->startTime.value_or(0) + h;

    // A copy keeps every effect of the clip; only the times, fades and id are its own.
    auto d = c->deepCopy();
    d->id = IdGenerater::shared().next();
    d->startTime = d->initStartTime = o;
    d->endTime = e;
    d->posOnTrack = d->initPosOnTrack = t + 0.3;
    d->fadeInEffectItem->duration = 0;
    d->fadeOutEffectItem->duration = 0;
    c->endTime = c->initEndTime = o;
    oldPart->updateWidth(c);
    lane.clearFocus();

    const double osw = oneSecondWidth();
    auto part = ui::make<VxAudioPart>(
        Rect(xAtTime(*d->posOnTrack), 0, (e - o) / r * osw, trackHeight()), osw);
    part->isFocus = false;
    part->updateFadeBlocks();
    lane.insertPart(part, d, long(partIndex + 1));

    if (c->fadeInEffectItem->duration > 0 && h < c->fadeInEffectItem->duration) {
        c->fadeInEffectItem->duration = 0;
        oldPart->updateFadeViews();
    }
    if (const double fade = c->fadeOutEffectItem->duration; fade > 0) {
        d->fadeOutEffectItem->duration = fade <= e - o ? fade : 0;
        c->fadeOutEffectItem->duration = 0;
        oldPart->updateFadeViews();
        part->updateFadeViews();
    }
    auto& row = dataArray[laneIndex];
    auto at = std::find(row.begin(), row.end(), c);
    row.insert(at == row.end() ? row.end() : at + 1, d);

    if (!replaying) {
        cmd->fileModel = c->deepCopy();
        cmd->initFileModel = before;
        cmd->appendFileModel(*c);
        cmd->appendFileModel(*d);
        setCmdSoloAndMute(*cmd);
        if (parentProject) parentProject->cmdQueue->pushCmd(cmd);
        saveAfterCmd(cmd);
    }
    lane.setNeedsDisplay();
    lane.setNeedsLayout();
    return part;
}

void VxAudioEditView::undoSplit(const VxEditCmd& cmd)
{
    if (!cmd.fileModelArray || cmd.fileModelArray->size() < 2) {
        fnd::log("error, fileModelArray");
        return;
    }
    auto lane = laneAt(cmd.parentIndex);
    if (!lane) return;
    const auto& left = (*cmd.fileModelArray)[0];
    const auto& right = (*cmd.fileModelArray)[1];
    if (auto part = lane->partForClip(right->id)) removePart(size_t(*cmd.parentIndex), part);
    if (auto part = lane->partForClip(left->id); part && part->fileItem) {
        if (cmd.initFileModel && cmd.initFileModel->id == left->id) {
            copyClipState(*part->fileItem, *cmd.initFileModel);
        } else {
            part->fileItem->endTime = right->endTime;
            part->fileItem->initEndTime = right->initEndTime;
        }
        refitPart(*lane, part->fileItem);
    }
    lane->setNeedsDisplay();
    lane->setNeedsLayout();
}

void VxAudioEditView::redoSplit(const VxEditCmd& cmd)
{
    auto lane = laneAt(cmd.parentIndex);
    if (!lane || !cmd.fileModel || !cmd.fileModelArray || cmd.fileModelArray->size() < 2) return;
    const auto& left = (*cmd.fileModelArray)[0];
    const auto& right = (*cmd.fileModelArray)[1];
    auto& parts = lane->audioParts;
    auto it = std::find_if(parts.begin(), parts.end(), [&](auto& p) {
        return p->fileItem && p->fileItem->id == cmd.fileModel->id;
    });
    if (it == parts.end()) return;
    auto leftPart = *it;
    auto rightPart = splitPart(size_t(*cmd.parentIndex), size_t(it - parts.begin()), *lane, true,
                               right->posOnTrack.value_or(0) - 0.3);
    if (!rightPart || !rightPart->fileItem) return;
    rightPart->fileItem->id = right->id;
    // The recorded halves, exactly as the split left them.
    copyClipState(*leftPart->fileItem, *left);
    copyClipState(*rightPart->fileItem, *right);
    refitPart(*lane, leftPart->fileItem);
    refitPart(*lane, rightPart->fileItem);
}

// Removal

void VxAudioEditView::removeFileModelFromData(const VxFileModelPtr& clip)
{
    for (size_t i = dataArray.size(); i-- > 0;) {
        auto& row = dataArray[i];
        auto it = std::find(row.begin(), row.end(), clip);
        if (it == row.end()) continue;
        row.erase(it);
        if (row.empty()) dataArray.erase(dataArray.begin() + long(i));
        return;
    }
}

void VxAudioEditView::deletePartById(int64_t laneIndex, int64_t id)
{
    if (laneIndex < 0 || laneIndex >= int64_t(audioTrackArray.size())) {
        fnd::log("deletePartById track index error");
        return;
    }
    auto lane = audioTrackArray[size_t(laneIndex)];
    for (auto part : std::vector(lane->audioParts)) {
        if (!part->fileItem || part->fileItem->id != id) continue;
        if (part->isFocused()) lane->clearFocus();
        removeFileModelFromData(part->fileItem);
        part->removeFromSuperview();
        part->clearViews();
        lane->audioParts.erase(std::find(lane->audioParts.begin(), lane->audioParts.end(), part));
    }
    if (!lane->audioParts.empty()) {
        showHideToolBar(false);
        return;
    }
    if (lane->isSelected()) clearTrackSelection();
    const auto i = size_t(laneIndex);
    audioTrackArray.erase(audioTrackArray.begin() + long(i));
    if (i < leftToolbarViewArray.size()) {
        leftToolbarViewArray[i]->removeFromSuperview();
        rightToolbarViewArray[i]->removeFromSuperview();
        leftToolbarViewArray.erase(leftToolbarViewArray.begin() + long(i));
        rightToolbarViewArray.erase(rightToolbarViewArray.begin() + long(i));
    }
    lane->removeFromSuperview();
    showHideToolBar(false);
    relayoutTracks();
}

void VxAudioEditView::deleteTrack(int64_t index)
{
    if (index < 0 || index >= int64_t(audioTrackArray.size())) return;
    const auto i = size_t(index);
    auto lane = audioTrackArray[i];
    if (lane->isSelected()) clearTrackSelection();
    lane->removeFromSuperview();
    lane->removeAllParts();
    if (i < leftToolbarViewArray.size()) {
        leftToolbarViewArray[i]->removeFromSuperview();
        rightToolbarViewArray[i]->removeFromSuperview();
        leftToolbarViewArray.erase(leftToolbarViewArray.begin() + long(i));
        rightToolbarViewArray.erase(rightToolbarViewArray.begin() + long(i));
    }
    if (i < dataArray.size()) dataArray.erase(dataArray.begin() + long(i));
    audioTrackArray.erase(audioTrackArray.begin() + long(i));
    relayoutTracks();
}

void VxAudioEditView::deleteFocusedParts()
{
    auto cmd = VxEditCmd::make(EditCmdType::del, nullptr);
    bool laneRemoved = false;
    for (size_t k = audioTrackArray.size(); k-- > 0;) {
        auto lane = audioTrackArray[k];
        if (!lane->isSelected()) continue;
        for (auto part : std::vector(lane->audioParts)) {
            if (!part->isFocus) continue;
            cmd->fileModel = part->fileItem;
            cmd->parentIndex = int64_t(k);
            if (k < dataArray.size()) {
                auto& row = dataArray[k];
                if (auto at = std::find(row.begin(), row.end(), part->fileItem); at != row.end())
                    cmd->clipIndex = int64_t(at - row.begin());
            }
            removeFileModelFromData(part->fileItem);
            part->removeFromSuperview();
            part->clearViews();
            lane->audioParts.erase(
                std::find(lane->audioParts.begin(), lane->audioParts.end(), part));
            lane->clearFocus();
        }
        if (!lane->audioParts.empty()) continue;
        audioTrackArray.erase(audioTrackArray.begin() + long(k));
        if (k < leftToolbarViewArray.size()) {
            leftToolbarViewArray[k]->removeFromSuperview();
            rightToolbarViewArray[k]->removeFromSuperview();
            leftToolbarViewArray.erase(leftToolbarViewArray.begin() + long(k));
            rightToolbarViewArray.erase(rightToolbarViewArray.begin() + long(k));
        }
        lane->removeFromSuperview();
        lane->removeAllParts();
        cmd->parentIndex = int64_t(k);
        cmd->delParent = true;
        laneRemoved = true;
        clearTrackSelection();
    }
    if (laneRemoved) relayoutTracks();
    if (cmd->fileModel) cmd->fileModel = cmd->fileModel->deepCopy();
    setCmdSoloAndMute(*cmd);
    if (parentProject) parentProject->cmdQueue->pushCmd(cmd);
    showHideToolBar(false); // after the push: undo and redo follow the queue
    saveAfterCmd(cmd);
}

void VxAudioEditView::deleteTrackWithCmd(int64_t index)
{
    if (!laneAt(index)) return;
    auto cmd = VxEditCmd::make(EditCmdType::del, nullptr);
    cmd->parentIndex = index;
    cmd->delParent = true;
    for (auto& clip : dataArray[size_t(index)])
        cmd->appendFileModel(*clip);
    deleteTrack(index);
    recordCmd(cmd);
}

// Feature events of the lanes

void VxAudioEditView::transfer(const std::any& event)
{
    const auto* type = std::any_cast<VxEditType>(&event);
    fnd::log("transfer " + (type ? std::to_string(int(*type)) : std::string("?")));
    if (!type) return;
    auto self = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    switch (*type) {
    case VxEditType::split:
        ui::runAfter<VxAudioEditView>(0.1, self, [](VxAudioEditView& v) { v.splitAtPlayLine(); });
        break;
    case VxEditType::delete_:
        deleteFocusedParts();
        if (auto controller = parentController.lock()) controller->refreshPlayback();
        break;
    default:
        fnd::log("default");
        break;
    }
}

// History

void VxAudioEditView::replayLater(const VxEditCmdPtr& cmd, bool forwards)
{
    // The command is the one chosen now; the clips and the autosave follow together.
    ui::runAfter<VxAudioEditView>(0.1, std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
                                  [cmd, forwards](VxAudioEditView& v) {
                                      if (forwards)
                                          v.redoCmd(*cmd);
                                      else
                                          v.undoCmd(*cmd);
                                      v.saveAfterCmd(cmd);
                                      if (auto controller = v.parentController.lock())
                                          controller->refreshPlayback();
                                  });
}

void VxAudioEditView::undo()
{
    if (!parentProject) return;
    auto& q = *parentProject->cmdQueue;
    const int64_t k = q.curIndex;
    if (k < 0 || k >= int64_t(q.cmdArray.size()) || !q.cmdArray[size_t(k)]) return;
    auto cmd = q.cmdArray[size_t(k)];
    q.curIndex = k - 1;
    fnd::log("undo cmd = " + cmdName(*cmd));
    showHideToolBar(true);
    replayLater(cmd, false);
}

void VxAudioEditView::redo()
{
    if (!parentProject) return;
    auto cmd = parentProject->cmdQueue->redoCmd();
    if (!cmd) return;
    fnd::log("redo cmd = " + cmdName(*cmd));
    showHideToolBar(true);
    replayLater(cmd, true);
}

void VxAudioEditView::undoCmd(const VxEditCmd& cmd)
{
    switch (cmd.cmdType.value_or(EditCmdType::initState)) {
    case EditCmdType::add:
        if (cmd.newParent) {
            deleteTrack(cmd.parentIndex.value_or(-1));
        } else if (cmd.fileModel) {
            if (laneAt(cmd.parentIndex)) deletePartById(*cmd.parentIndex, cmd.fileModel->id);
            if (cmd.fileModelArray && cmd.fileModelArray->size() > 1) undoSplit(cmd);
            restoreShifted(cmd);
        } else if (hasModels(cmd.fileModelArray) && laneAt(cmd.parentIndex)) {
            deletePartById(*cmd.parentIndex, cmd.fileModelArray->front()->id);
        }
        break;
    case EditCmdType::resize:
    case EditCmdType::fade:
    case EditCmdType::rate:
    case EditCmdType::volume:
    case EditCmdType::reduceNoise:
    case EditCmdType::solo:
    case EditCmdType::mute:
    case EditCmdType::move:
    case EditCmdType::reverse:
        applyCmdState(cmd, false);
        break;
    case EditCmdType::del:
        if (cmd.delParent) {
            restoreTrack(cmd);
        } else if (auto lane = laneAt(cmd.parentIndex); lane && cmd.fileModel) {
            auto clip = cmd.fileModel->deepCopy();
            auto& row = dataArray[size_t(*cmd.parentIndex)];
            const size_t at =
                std::min(size_t(std::max<int64_t>(cmd.clipIndex.value_or(int64_t(row.size())), 0)),
                         row.size());
            row.insert(row.begin() + long(at), clip);
            if (auto part = lane->addPart(clip)) {
                lane->audioParts.pop_back();
                lane->audioParts.insert(lane->audioParts.begin() + long(at), part);
            }
        }
        break;
    case EditCmdType::split:
        undoSplit(cmd);
        break;
    default:
        break;
    }
    showHideToolBar(true);
}

void VxAudioEditView::redoCmd(const VxEditCmd& cmd)
{
    auto replayed = std::make_shared<VxEditCmd>(cmd);
    switch (cmd.cmdType.value_or(EditCmdType::initState)) {
    case EditCmdType::add:
        if (cmd.newParent)
            restoreTrack(cmd);
        else if (cmd.fileModel && laneAt(cmd.parentIndex))
            insertPartAtPlayLine(cmd.fileModel, false, replayed);
        break;
    case EditCmdType::resize:
    case EditCmdType::fade:
    case EditCmdType::rate:
    case EditCmdType::volume:
    case EditCmdType::reduceNoise:
    case EditCmdType::solo:
    case EditCmdType::mute:
    case EditCmdType::move:
    case EditCmdType::reverse:
        applyCmdState(cmd, true);
        break;
    case EditCmdType::del:
        if (cmd.delParent) {
            deleteTrack(cmd.parentIndex.value_or(-1));
        } else if (laneAt(cmd.parentIndex)) {
            if (cmd.fileModel)
                deletePartById(*cmd.parentIndex, cmd.fileModel->id);
            else if (hasModels(cmd.fileModelArray))
                deletePartById(*cmd.parentIndex, cmd.fileModelArray->front()->id);
        }
        break;
    case EditCmdType::split:
        redoSplit(cmd);
        break;
    default:
        break;
    }
    showHideToolBar(true);
}

void VxAudioEditView::applyCmdState(const VxEditCmd& cmd, bool forwards)
{
    const auto type = cmd.cmdType.value_or(EditCmdType::initState);
    if (type == EditCmdType::solo || type == EditCmdType::mute) {
        if (forwards)
            applySoloMuteLists(cmd);
        else if (auto previous = previousCmd(cmd))
            applySoloMuteLists(*previous);
        return;
    }
    auto lane = laneAt(cmd.parentIndex);
    VxFileModelPtr model = cmd.fileModel;
    if (!model && hasModels(cmd.fileModelArray)) model = cmd.fileModelArray->front();
    if (!lane || !model) return;
    auto part = lane->partForClip(model->id);
    if (!part || !part->fileItem) return;
    VxFileModelPtr source = forwards ? model : cmd.initFileModel;
    if (!source) {
        // Older histories keep no state before the edit: the latest earlier state of the
        // same clip stands in for it.
        for (auto previous = previousCmd(cmd); previous && !source;
             previous = previousCmd(*previous))
            if (previous->fileModel && previous->fileModel->id == model->id)
                source = previous->fileModel;
    }
    if (!source || source->id != model->id) return;
    copyClipState(*part->fileItem, *source);
    const bool fileEdit = type == EditCmdType::reduceNoise || type == EditCmdType::reverse;
    if (fileEdit && source->filePath && part->fileItem->filePath != source->filePath) {
        part->fileItem->filePath = source->filePath;
        part->reloadWaveform();
    }
    refitPart(*lane, part->fileItem);
    // The other clips of the edit: those a speed change pushed, a lane's volume.
    if (!forwards) {
        restoreShifted(cmd);
    } else if (type == EditCmdType::rate && cmd.shiftedFileModelArray) {
        relayoutTrackParts(*lane);
    } else if (hasModels(cmd.fileModelArray) && type == EditCmdType::volume) {
        for (const auto& after : *cmd.fileModelArray)
            if (auto p = lane->partForClip(after->id); p && p->fileItem) {
                copyClipState(*p->fileItem, *after);
                refitPart(*lane, p->fileItem);
            }
    }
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

// --- Effects dialog ----------------------------------------------------------------------

void VxAudioEditView::openFxSetting(const std::vector<VxFileModelList>& tracks, int64_t trackIndex)
{
    auto screen = parentController.lock();
    if (!screen) return;
    if (fxSettingView) {
        fxSettingView->stopPreview();
        fxSettingView->removeFromSuperview();
        fxSettingView.reset();
    }
    auto& host = screen->view();
    fxSettingView = ui::make<VxFxSettingView>(
        Rect(0, 0, host.bounds().width(), host.bounds().height()), playLineTime());
    fxSettingView->parentController = screen;
    std::weak_ptr<VxAudioEditController> weak = screen;
    fxSettingView->confirmed = [weak] {
        if (auto s = weak.lock()) s->saveAfterEffects();
    };
    host.addSubview(fxSettingView);
    if (auto d = delegate.lock()) d->stopPlayback(false);
    fxSettingView->setTrackData(tracks, trackIndex);
    fxSettingView->setHidden(false);
}

void VxAudioEditView::showTrackFxSetting(const Rect& toolbarFrame)
{
    if (fxSettingView && !fxSettingView->isHidden()) return;
    int64_t lane = -1;
    for (size_t i = 0; i < leftToolbarViewArray.size() || i < rightToolbarViewArray.size(); ++i) {
        const bool left = i < leftToolbarViewArray.size() &&
                          leftToolbarViewArray[i]->frame() == toolbarFrame;
        const bool right = i < rightToolbarViewArray.size() &&
                           rightToolbarViewArray[i]->frame() == toolbarFrame;
        if (left || right) {
            lane = static_cast<int64_t>(i);
            break;
        }
    }
    currentTrackIndex = lane;
    openFxSetting(dataArray, lane);
}

void VxAudioEditView::showClipFx()
{
    if (fxSettingView && !fxSettingView->isHidden()) return;
    if (selectedTrackIndex() < 0) return;
    auto clip = focusedClip();
    if (!clip) return;
    openFxSetting({{clip}}, 0);
}
