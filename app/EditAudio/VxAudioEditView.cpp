#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxEditTopToolbar.h"
#include "EditAudio/VxFeatureView.h"

#include "Common/SystemUtils.h"
#include "Common/UtilityTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Settings/VxAnalyseTools.h"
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
        copy->posOnTrack = playLineTime();
        copy->initPosOnTrack = copy->posOnTrack;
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
        dataArray[size_t(k)].push_back(copy);
        part = lane->addPart(copy);
        if (lane->focusAudioPart) unfocus(*lane->focusAudioPart);
        if (!replayed && part)
            shiftPartsRightOf(*lane, playLineView()->frame().midX(), part->frame().width(),
                              {part.get()});
        cmd->parentIndex = k;
        cmd->newParent = false;
        relayoutTrackParts(*lane);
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
        copy->posOnTrack = playLineTime();
    }
    auto cmd = VxEditCmd::make(EditCmdType::add, copy);
    // FIXME: the clip under the play line is cut in two once splitting exists; until then
    // the new clip goes after it.
    dataArray[size_t(k)].push_back(copy);
    lane.addPart(copy);
    cmd->parentIndex = k;
    cmd->newParent = false;
    relayoutTrackParts(lane);
    trackScrollView()->setNeedsDisplay();
    trackScrollView()->setNeedsLayout();
    finishAdd(cmd, replayed);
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
