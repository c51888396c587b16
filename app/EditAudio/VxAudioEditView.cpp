/*
 * Lays out and drives the multi-track timeline: a ruler, lanes of clips, a draggable play line and
 * toolbar columns at both sides. A vertical scroll view holds the columns and a horizontal one,
 * which holds ruler, lanes and play line. Times and x positions are converted through the ruler's
 * left edge and its time step, so a zoom has to move the play line and clips again. Lanes,
 * toolbars and dataArray are matched by row index. Clip edits go to the session, while selection,
 * focus and tool states are kept here. setupViews must run once the view has a shared owner and
 * before other calls, because it makes the scroll view and flag they use.
 */
#include "EditAudio/VxAudioEditView.h"

#include "EditAudio/VxAudioEditController.h"
#include "EditAudio/VxEditToolbar.h"
#include "EditAudio/VxEditTopToolbar.h"
#include "EditAudio/VxFeatureView.h"
#include "EditAudio/VxToolbarColumn.h"

#include "Common/SystemUtils.h"
#include "Common/UtilityTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxFxSettingView.h"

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

// The page properties must exist before the first call, as the pointer is dereferenced unchecked.
// They are looked up on each call, so a changed track height is seen by the next layout.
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

// A null session is replaced by a new one, because the members after it are initialised from the
// session. Observers and delegates are left to setupViews: sharedFromThis needs an owner, which
// doesn't exist yet during construction.
VxAudioEditView::VxAudioEditView(const Rect& frame, std::weak_ptr<MixAudioDelegate> delegate,
                                 std::shared_ptr<VxEditorSession> shown)
    : View(frame), session(shown ? std::move(shown) : VxEditorSession::make()),
      dataArray(session->dataArray), parentProject(session->parentProject),
      delegate(std::move(delegate))
{
}

void VxAudioEditView::setupViews()
{
    // The flag and the horizontal scroll view aren't made on demand like the other views, so they
    // must exist before setupCanvas uses them.
    selectedTrackFlagView = ui::make<ui::View>();
    selectedTrackFlagView->setHidden(true);
    horizonScrollView = ui::make<ui::ScrollView>();
    horizonScrollView->showsHorizontalScrollIndicator = false;
    horizonScrollView->showsVerticalScrollIndicator = false;
    horizonScrollView->bounces = false;
    setThemeBackgroundColor(*this, "FFFFFF", "000000");
    setupCanvas();
    // Registered last, so that a report from the session finds the canvas built.
    session->addObserver(std::static_pointer_cast<VxAudioEditView>(sharedFromThis()));
}

double VxAudioEditView::trackHeight() const
{
    return double(geometry().trackHeight);
}

double VxAudioEditView::trackMargin() const
{
    return double(geometry().trackMargin);
}

// Counts one row more than there are tracks, which leaves free room below the last lane. With a
// height of 60, a margin of 10 and 3 tracks it gives 70 * 4 = 280.
double VxAudioEditView::trackContentHeight() const
{
    return (trackHeight() + trackMargin()) * double(dataArray.size() + 1);
}

// Points per second at the present zoom: step 1 gives 10, step 0.5 gives 20 and step 10 gives 1.
// The step must not be zero, which the clamp in stepZoom takes care of for zooming.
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
    // The columns start below the ruler strip, so toolbar positions inside them are lane positions
    // less kRulerHeight.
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
    // Second 0 lies at the ruler's left edge. Line and head are both shifted left by half their
    // own width, so their centres meet there although their widths differ.
    const double startX = double(g.rulerLeftMargin);
    playLineView()->setFrame({startX - kPlayLineWidth / 2, kPlayLineTop, kPlayLineWidth,
                              horizonScrollView->frame().height() - 100});
    playLineDragHeadView()->setFrame({startX - kHeadSize / 2, 0, kHeadSize, kHeadSize});
    updatePlayLineTime();

    trackScrollView()->setFrame({0, 0, kTimelineWidth, h});
    // A content width of 0 gives this scroll view nothing to scroll sideways; horizontal movement
    // belongs to the scroll view inside it.
    trackScrollView()->setContentSize({0, trackContentHeight()});
    addSubview(trackScrollView());
    trackScrollView()->addSubview(horizonScrollView);
    // The right column lies over the timeline's right end, so it stays above it.
    trackScrollView()->bringSubviewToFront(rightHeaderBlock.get());
    trackScrollView()->bringSubviewToFront(rightToolbarBgView().get());

    // This view owns the scroll view and the recognizers, so their handlers hold it weakly; a
    // strong reference would form a cycle that keeps it alive.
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

    // Ruler, line and head are siblings of the lanes. The ruler covers lanes that scroll up under
    // it, and the play line with its head is drawn over the ruler.
    rulerView()->layer().setZPosition(900);
    playLineView()->layer().setZPosition(901);
    playLineDragHeadView()->layer().setZPosition(901);
}

// Fills the ruler strip beside the ruler with black. The left and right blocks sit in the vertical
// scroll view, while the margin block sits in the horizontal one and moves sideways with the
// ruler. The right block is kept in a field because setupCanvas raises it again after adding the
// timeline.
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
    // Without the controller the tool state methods return early and afterAdd refreshes no
    // playback.
    parentController.reset();
    for (auto& lane : audioTrackArray)
        lane->removeAllParts();
    dataArray.clear();
    leftToolbarViewArray.clear();
    rightToolbarViewArray.clear();
}

// With the side bar the timeline starts right of the left column and runs on under the right one;
// without it, 5 points stay free at both sides. For a width of 400 and a left column of 60, that
// is x 60 and width 340, or x 5 and width 390.
void VxAudioEditView::layoutHorizonScrollView()
{
    const double w = bounds().width(), h = bounds().height();
    if (SystemUtils::shared().systemSetting->showSideBar)
        horizonScrollView->setFrame(
            {double(geometry().leftToolBarWidth), 0, w - double(geometry().leftToolBarWidth), h});
    else
        horizonScrollView->setFrame({5, 0, w - 10, h});
}

// Queued for later, and the setting is read when it runs, so the newest value counts. When the bar
// appears the timeline's frame changes, and a head outside the visible part is brought back to the
// nearer edge.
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
                // With offset 100 and width 340 the visible part ends at 440, so a head that
                // reaches 450 is moved until its right edge is at 440.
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
    // The head's centre, not its left edge, marks the time. With the ruler's left at 20, 10 points
    // per second and the centre at 120, the result is 10 seconds. placePlayLine does the reverse.
    return (playLineDragHeadView()->frame().midX() - rulerView()->frame().minX()) /
           oneSecondWidth();
}

// Follows the head in x and keeps the line's own y and height. Call it after the head has moved.
void VxAudioEditView::centreLineOnHead()
{
    Rect f = playLineView()->frame();
    f.origin.x = playLineDragHeadView()->frame().minX() + (kHeadSize - kPlayLineWidth) / 2;
    playLineView()->setFrame(f);
}

// Puts the bubble centred under the head and shows the head's time. Both are read from the head's
// frame, so this comes last after a move.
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
        // Running playback is stopped so that it doesn't pull the head away from the finger.
        // pauseByDrag remembers this, and the end of the drag starts playback again just in that
        // case.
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
        // The limits are checked for the thin line, not the wider head. On the left the head's
        // centre stops at the ruler's left edge plus the offset, which is second 0 when nothing is
        // scrolled. On the right, once the line comes within 15 points of the visible edge, the
        // head is set flush with that edge.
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

// Reaches one lane height below the last lane. For 2 tracks of height 60 and margin 10 it is
// kRulerHeight + 180 + 10; without tracks one lane height below the ruler is kept.
void VxAudioEditView::updatePlayLineHeight()
{
    const double n = double(dataArray.size());
    const double h = trackHeight(), m = trackMargin();
    Rect f = playLineView()->frame();
    f.size.height = n > 0 ? kRulerHeight + (n + 1) * h + (n - 1) * m : kRulerHeight + h;
    playLineView()->setFrame(f);
}

// Grows the timeline's frame to the bottom of the play line and doesn't shrink it, so
// updatePlayLineHeight has to run first.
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
    // Changes x alone, since y follows the vertical scrolling. The time bubble isn't touched;
    // callers refresh it with updatePlayLineTime.
    Rect h = playLineDragHeadView()->frame();
    h.origin.x = x - h.width() / 2;
    playLineDragHeadView()->setFrame(h);
    Rect l = playLineView()->frame();
    l.origin.x = x - l.width() / 2;
    playLineView()->setFrame(l);
}

// Turns curSecond into an x position, the reverse of playLineTime.
void VxAudioEditView::placePlayLine()
{
    centrePlayLineAt(oneSecondWidth() * curSecond + rulerView()->frame().minX());
    updatePlayLineTime();
}

// Scrolls when the head would leave the visible part, and then puts the head at the left edge,
// leaving nearly a full width before the next jump. The resulting offset equals the head's left
// edge, so the scroll handler leaves the head where it is.
void VxAudioEditView::movePlayLine(double second)
{
    curSecond = second;
    placePlayLine();
    const Rect head = playLineDragHeadView()->frame();
    const ui::Point o = horizonScrollView->contentOffset();
    if (head.maxX() > o.x + horizonScrollView->frame().width() || head.minX() < o.x)
        horizonScrollView->setContentOffset({head.minX(), o.y});
}

// Queued for later. It returns to the start sideways and keeps the vertical offset, so the same
// lanes stay in view. curSecond isn't changed here.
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
        // A change of 0.2 in scale is worth one step. From step 5, a scale of 1.4 aims at 5 - 0.4
        // / 0.2 = 3. Spreading the fingers thus lowers the step and widens a second, which is what
        // zoomOut does here.
        const double target = pinchInitTimeStep - (scale - 1) / 0.2;
        // The second test compares with the last event, so fingers that turn back don't go on
        // zooming in the former direction while the target is still ahead.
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

// The step that will hold once the queued zooms have run, or the ruler's own when none is waiting.
double VxAudioEditView::queuedTimeStep()
{
    return pendingZooms > 0 ? pendingTimeStep : rulerView()->time_step();
}

// Raises the step, which makes a second narrower. From 0.5 it goes to 1, and from there in whole
// steps: 2, 3 and on up to 10.
void VxAudioEditView::zoomIn()
{
    if (queuedTimeStep() >= ScaleRulerView::maxTimeStep) return;
    stepZoom([](double step) { return step < 1 ? 1.0 : std::min(step + 1, 10.0); });
}

// Lowers the step, which makes a second wider: 3, 2, 1, then 0.5, where it stays.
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
    // Stored at once, before the ruler changes. Two quick zoomIn calls at step 3 queue 4 and then
    // 5, since the second one already reads 4 through queuedTimeStep.
    pendingTimeStep = to;
    ++pendingZooms;
    ui::runLater<VxAudioEditView>(std::static_pointer_cast<VxAudioEditView>(sharedFromThis()),
                                  [to](VxAudioEditView& v) {
                                      --v.pendingZooms;
                                      // Read before the ruler takes the new step;
                                      // relayoutAfterZoom needs the old width to tell which second
                                      // the head stood on.
                                      const double oldWidth = v.oneSecondWidth();
                                      v.rulerView()->setTime_step(to);
                                      v.rulerView()->setNeedsDisplay();
                                      v.relayoutAfterZoom(oldWidth);
                                  });
}

// Keeps the play line on its second, not on its x. With the ruler's left at 20, a head centre at
// 120 and an old width of 10, it stands on second 10; at a new width of 5 it moves to 70. The
// clips then get the new width and are laid out again.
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
            // The focus marking belongs to the lane, so it is shown again around the clip's new
            // frame.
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
    // Serves both scroll views. Sideways scrolling may carry the play line along; vertical
    // scrolling moves ruler, head and line down by the offset, so that they appear fixed at the
    // top while the lanes pass.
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
        // The toolbars pass under the ruler: what lies under it is hidden.
        for (auto* column : {leftToolbarBgView().get(), rightToolbarBgView().get()})
            static_cast<VxToolbarColumn*>(column)->setHiddenAbove(oy);
    }
    updatePlayLineTime();
}

// Takes the time from the horizontal offset, not from the play line: an offset of 200 at 10 points
// per second gives 20. curSecond is what placePlayLine later works from.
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
    // If the content still glides, the time is taken when it comes to rest, by
    // scrollViewDidEndDecelerating. The two conditions exclude each other, so an unfinished glide
    // isn't read here.
    if (&scrollView == horizonScrollView.get() && !willDecelerate) takeScrollRestTime();
}

// --- Lanes -------------------------------------------------------------------------------

void VxAudioEditView::loadProject(const VxProjectModelPtr& project)
{
    session->loadProject(project);
}

// Appends the lane, so its place in audioTrackArray is its row number. dataArray and the toolbar
// arrays are read with the same index, so their order has to agree with it.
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

// Row 0 starts right below the ruler; with height 60 and margin 10, row 2 starts 140 further down.
// The toolbars take their place from the lane's frame, and the timeline is fitted after the play
// line has its new height.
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

// Gives the first selected lane, or -1 when none is selected; callers test for a negative value
// before using it as an index.
int64_t VxAudioEditView::selectedTrackIndex() const
{
    for (size_t i = 0; i < audioTrackArray.size(); ++i)
        if (audioTrackArray[i]->isSelected()) return int64_t(i);
    return -1;
}

// Focus counts only in a selected lane. A clip still marked as focused in an unselected lane isn't
// found, so selection and focus must be set together.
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

// Clears the clip's own state. The marking drawn by the lane is separate and goes with the lane's
// clearFocus.
void VxAudioEditView::unfocus(VxAudioPart& part)
{
    part.isFocus = false;
    part.updateFadeBlocks();
    part.setNeedsLayout();
}

void VxAudioEditView::focusPart(VxAudioTrack& lane, const std::shared_ptr<VxAudioPart>& part)
{
    if (!part) return;
    part->isFocus = true;
    part->updateFadeBlocks();
    lane.showFocus(part);
}

// A wish for a new track and a missing selection are passed on alike, as no row number. The clip
// is placed at the play line's time, not at curSecond.
void VxAudioEditView::addFileToTrack(const VxFileModelPtr& clip, bool newTrack)
{
    if (!clip) return;
    for (auto& lane : audioTrackArray)
        fnd::log("isSelected minY=" + fnd::shortestText(lane->frame().minY()) +
                 ",selected=" + boolText(lane->isSelected()));
    const int64_t k = selectedTrackIndex();
    session->addClip(clip, newTrack || k < 0 ? std::nullopt : std::optional<size_t>(k),
                     playLineTime());
    afterAdd();
    updateToolbarHighlight();
}

// Picks the row as addFileToTrack does, but asks the session to insert the clip instead of adding
// it.
void VxAudioEditView::insertPartAtPlayLine(const VxFileModelPtr& clip, bool newTrack)
{
    if (!clip) return;
    const int64_t k = selectedTrackIndex();
    session->insertClip(clip, newTrack || k < 0 ? std::nullopt : std::optional<size_t>(k),
                        playLineTime());
    afterAdd();
}

void VxAudioEditView::afterAdd()
{
    trackScrollView()->setNeedsDisplay();
    trackScrollView()->setNeedsLayout();
    if (auto controller = parentController.lock()) controller->refreshPlayback();
}

// --- Lane reports ------------------------------------------------------------------------

void VxAudioEditView::trackSelectWithTrack(const std::shared_ptr<ui::View>& track, bool selected)
{
    // Keeps one lane selected at most: selecting a lane turns the others off. Deselecting a lane
    // hides the flag and leaves the other lanes' selection as it is.
    for (auto& lane : audioTrackArray) {
        if (lane.get() == track.get()) {
            lane->setSelected(selected);
            if (!selected) {
                clearTrackSelection();
            } else {
                Rect f = selectedTrackFlagView->frame();
                f.origin.y = lane->frame().minY();
                f.size.height = trackHeight();
                // The flag must be in place before the toolbar highlight is updated, because the
                // highlighted row is found by the flag's y position.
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
        // Called again after the flag is hidden, since a visible flag enables insert and perhaps
        // paste. The states set by this second call are the ones that stay.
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
            // Compares the model pointers, so another clip with equal content doesn't match.
            // Focused parts of other clips lose their focus here, which leaves the reported clip
            // as the focused one.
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
            // The lane has to be selected before showHideToolBar runs below, because focusedClip
            // skips unselected lanes and the clip tools would be turned off.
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
    // The column begins below the ruler, so the lane's y is reduced by kRulerHeight to get the y
    // inside the column.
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
        // The column starts with height 0 and is stretched to the bottom of the newest bar, so
        // that it covers the bars it holds.
        f.size.height = bar->frame().maxY();
        column->setFrame(f);
        return bar;
    };
    // Left and right bars are added in pairs. relayoutTracks relies on this when it uses one index
    // for both arrays.
    leftToolbarViewArray.push_back(make(true, double(g.leftToolBarWidth)));
    rightToolbarViewArray.push_back(make(false, double(g.rightToolBarWidth)));
}

// A tool's isSelected serves as its enabled state, and its tag is the edit type. Nothing happens
// while the controller or its toolbar isn't there.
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
    // The tool states follow from the focused clip, the flag and the clipboard; isShow is merely
    // logged. First the tools are set by focus, then insert and paste are corrected, so this order
    // matters.
    const bool focused = focusedClip() != nullptr;
    if (controller->editToolbar && controller->editToolbar->featureViewBtns)
        for (auto& b : controller->editToolbar->featureViewBtns->btnsViews) {
            b->isSelected = focused;
            b->refreshState();
        }
    const bool clipboard = controller->clipBoard != nullptr;
    // The flag without a focused clip means that a lane is selected: insert is turned on, and
    // paste too if something was copied. With a focused clip and an empty clipboard, paste is
    // turned off again.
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
        // curIndex is the last command in effect, or -1 when there is none to undo. With 3
        // commands and curIndex 0, 3 - 0 - 1 = 2 can be redone. The cast to a signed type keeps -1
        // from turning into a huge number.
        top->redoBtn().setSelected(q && int64_t(q->cmdArray.size()) - q->curIndex - 1 >= 1);
        top->undoBtn().setSelected(q && q->curIndex != -1);
        // The project's length from every edit on, not only while it plays.
        top->totalTimeLabel().setText(
            UtilityTools::durationText(VxAudioEditController::tracksEndTime(dataArray)));
    }
}

void VxAudioEditView::tapGestureAction(ui::GestureRecognizer&)
{
    fnd::log("tapGestureAction");
    // A tap on the timeline ends selection and focus. Clips lose their focus first, then the lane,
    // and the tools are refreshed after the flag is hidden, so insert isn't enabled by a flag that
    // is about to go.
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

// Removes the visible marks alone. Lanes stay selected and clips stay focused until the caller
// changes them.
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
        // Turns the bar's y in the column back into lane coordinates. The comparison is exact, so
        // bars have to be placed from their lane's y, as addTrackToolbars and relayoutTracks do.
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

// --- Solo and mute buttons --------------------------------------------------------------

void VxAudioEditView::showSoloMute()
{
    // Solo and mute of a track are read from its first clip. A track without clips is skipped, and
    // its buttons keep the state they had.
    for (size_t i = 0; i < leftToolbarViewArray.size() && i < dataArray.size(); ++i) {
        if (dataArray[i].empty() || !dataArray[i].front()) continue;
        const auto& first = *dataArray[i].front();
        if (auto* b = leftToolbarViewArray[i]->buttonForType(TrackToolbarType::solo))
            b->setSelected(first.solo == 1);
        if (auto* b = leftToolbarViewArray[i]->buttonForType(TrackToolbarType::mute))
            b->setSelected(first.mute == 1);
    }
}

// --- Clip edits, splitting and removal ---------------------------------------------------

double VxAudioEditView::timeAtX(double x)
{
    // The reverse of xAtTime. An x left of the ruler gives a negative time. With the ruler at 20
    // and 10 points per second, x 70 is second 5.
    return (x - rulerView()->frame().minX()) / oneSecondWidth();
}

double VxAudioEditView::xAtTime(double t)
{
    return rulerView()->frame().minX() + t * oneSecondWidth();
}

// The index must fit both the lanes and the data, so a row that exists in just one of them gives
// null, as does a missing or negative index.
std::shared_ptr<VxAudioTrack> VxAudioEditView::laneAt(std::optional<int64_t> k) const
{
    if (!k || *k < 0 || *k >= int64_t(audioTrackArray.size()) || *k >= int64_t(dataArray.size()))
        return nullptr;
    return audioTrackArray[size_t(*k)];
}

std::shared_ptr<VxAudioPart> VxAudioEditView::partOf(const VxAudioTrack& lane,
                                                     const VxFileModelPtr& clip)
{
    for (auto& part : lane.audioParts)
        if (part->fileItem == clip) return part;
    return nullptr;
}

// Brings a clip's view in line with its changed model. A clip without a view in this lane is
// ignored. The focus marking comes last, when the part has its new frame.
void VxAudioEditView::refitPart(VxAudioTrack& lane, const VxFileModelPtr& clip)
{
    auto part = partOf(lane, clip);
    if (!part) return;
    part->oneSecondWidth = oneSecondWidth();
    part->relayoutViews();
    part->updateFadeViews();
    part->updateFadeBlocks();
    if (part->isFocus) lane.showFocus(part);
}

void VxAudioEditView::resizeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (!clip) {
        fnd::log("resize cmd, fileMode is nil");
        return;
    }
    // The clip as it is now and its earlier state go to the session together, as one command.
    // Moves and fades are reported in the same way.
    session->recordClipEdit(EditCmdType::resize, clip, before);
    fnd::log("resize cmd");
}

void VxAudioEditView::moveWithTrack(const std::shared_ptr<ui::View>& /*track*/,
                                    const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (!clip) {
        fnd::log("move cmd, fileMode is nil");
        return;
    }
    session->recordClipEdit(EditCmdType::move, clip, before);
    fnd::log("move cmd");
}

void VxAudioEditView::fadeWithFileMode(const VxFileModelPtr& clip, const VxFileModelPtr& before)
{
    if (!clip) return;
    session->recordClipEdit(EditCmdType::fade, clip, before);
}

// Lanes

void VxAudioEditView::relayoutTracks()
{
    // Places the rows again from the top with the present track height. The lanes come first,
    // since flag and toolbars take their y from them; the play line and the timeline's frame
    // follow.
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
    // The bound is checked for the left bars and the lanes; the right bar of the same row exists
    // because bars are made in pairs.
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
        // Covers the free row below the last lane too, as trackContentHeight counts one row more
        // than there are tracks.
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

// Splitting

void VxAudioEditView::splitAtPlayLine()
{
    bool split = false;
    for (size_t k = 0; k < audioTrackArray.size(); ++k) {
        auto lane = audioTrackArray[k];
        if (!lane->isSelected()) continue;
        auto& parts = lane->audioParts;
        auto it = std::find_if(parts.begin(), parts.end(), [](auto& p) { return p->isFocus; });
        if (it == parts.end()) continue;
        const double t = playLineTime();
        const double from = timeAtX((*it)->frame().minX()), to = timeAtX((*it)->frame().maxX());
        // The play line must be at least one second inside both ends. A clip from second 5 to 12
        // can be split from 6 to 11, and a clip shorter than 2 seconds can't be split at all;
        // outside this range a hint is shown.
        if (t >= from + 1 && t <= to - 1) {
            if (session->splitClip(k, (*it)->fileItem, t)) split = true;
        } else {
            VxCommonHud::showTipsHint("请滑动播放线到音频有效区域");
        }
    }
    if (!split) showHideToolBar(true); // a split shows the tools as it is recorded
}

// Removal

void VxAudioEditView::deleteFocusedParts()
{
    // The clips are gathered before the session is called, so the lanes aren't changed while they
    // are walked through. Rows are listed from last to first, so taking a later row away leaves
    // the numbers of earlier rows true.
    std::vector<std::pair<size_t, VxFileModelPtr>> clips;
    for (size_t k = audioTrackArray.size(); k-- > 0;) {
        if (!audioTrackArray[k]->isSelected()) continue;
        for (auto& part : audioTrackArray[k]->audioParts)
            if (part->isFocus) clips.emplace_back(k, part->fileItem);
    }
    session->deleteClips(clips);
}

// Feature events of the lanes

void VxAudioEditView::transfer(const std::any& event)
{
    // The pointer form of any_cast gives null for an event of another type instead of throwing,
    // and such an event is logged and dropped.
    const auto* type = std::any_cast<VxEditType>(&event);
    fnd::log("transfer " + (type ? std::to_string(int(*type)) : std::string("?")));
    if (!type) return;
    auto self = std::static_pointer_cast<VxAudioEditView>(sharedFromThis());
    switch (*type) {
    case VxEditType::split:
        // Splitting waits a tenth of a second, so the play line, selection and focus are read
        // then, not at the time of the event.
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

// --- Lazily made views -------------------------------------------------------------------

const std::shared_ptr<ui::View>& VxAudioEditView::playLineView()
{
    // Made on the first call and kept, as are the other views in this group. The returned
    // reference is to the field itself, so it lasts as long as this view.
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
        // The head carries the pan recognizer that drags the play line, so it has to accept
        // touches.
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
        // The label has the bubble's size and moves with it, so updatePlayLineTime places the
        // bubble alone.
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
        leftColumn = ui::make<VxToolbarColumn>(
            Rect(0, kRulerHeight, double(geometry().leftToolBarWidth), 0));
        leftColumn->setBackgroundColor(ui::Color::clear());
    }
    return leftColumn;
}

const std::shared_ptr<ui::View>& VxAudioEditView::rightToolbarBgView()
{
    if (!rightColumn) {
        const double rw = double(geometry().rightToolBarWidth);
        // Placed from the right edge of the screen, with height 0 until the first toolbar is
        // added.
        rightColumn =
            ui::make<VxToolbarColumn>(Rect(std::trunc(screenWidth()) - rw, kRulerHeight, rw, 0));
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
        // The position is taken from the height at the first call, so this view needs its frame by
        // then. setupCanvas centres the button sideways afterwards.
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
        // The localized title is measured so that the plus sign stands just before it. For a title
        // 52 wide, x is (176 - 52) / 2 - 15 = 47; the 10 point icon ends at 57, 5 points before a
        // centred title at 62.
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
    // An earlier dialog is thrown away, not reused, because the new one is built with the present
    // play line time. Its preview is stopped first, so that it doesn't play on after the view is
    // removed.
    if (fxSettingView) {
        fxSettingView->stopPreview();
        fxSettingView->removeFromSuperview();
        fxSettingView.reset();
    }
    auto& host = screen->view();
    fxSettingView = ui::make<VxFxSettingView>(
        Rect(0, 0, host.bounds().width(), host.bounds().height()), playLineTime());
    fxSettingView->parentController = screen;
    // The dialog's callback holds the controller weakly, so a confirmation after the controller is
    // gone does nothing.
    std::weak_ptr<VxAudioEditController> weak = screen;
    fxSettingView->confirmed = [weak] {
        if (auto s = weak.lock()) s->saveAfterEffects();
    };
    host.addSubview(fxSettingView);
    // The editor's playback is stopped before the dialog gets its tracks.
    if (auto d = delegate.lock()) d->stopPlayback(false);
    fxSettingView->setTrackData(tracks, trackIndex);
    fxSettingView->setHidden(false);
}

void VxAudioEditView::showTrackFxSetting(const Rect& toolbarFrame)
{
    // An open dialog is left alone; a hidden one is replaced by openFxSetting.
    if (fxSettingView && !fxSettingView->isHidden()) return;
    int64_t lane = -1;
    for (size_t i = 0; i < leftToolbarViewArray.size() || i < rightToolbarViewArray.size(); ++i) {
        // The row is found by comparing frames with the bars at both sides. Bars in different rows
        // differ in y, so the first match gives the track; without a match the index stays -1 and
        // is passed on like that.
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
    // The single clip is wrapped as a list of one track holding one clip, so the dialog works as
    // it does for whole tracks, and the index 0 refers to that list, not to the clip's row in the
    // project.
    openFxSetting({{clip}}, 0);
}
