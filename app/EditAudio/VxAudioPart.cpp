/*
 * Shows one clip on a lane as a waveform in a clipped frame, with fades the user can drag. setData
 * binds the clip and sizes the views; the waveform is read in the background and handed over on
 * the main queue. Pixels and file seconds convert through oneSecondWidth and the clip's rate:
 * relayoutViews goes from model to frame, while updateStartTime, cutLeft and cutRight go from
 * frame to model. The fade views must have been set up before fade layout has any effect. Focus
 * changes and finished fade drags are reported to the delegate.
 */
#include "EditAudio/VxAudioPart.h"

#include "Document/ClipRate.h"
#include "Engine/VxMediaDuration.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/Dispatch.h"
#include "media/WaveformSummary.h"
#include "ui/DecimalText.h"
#include "ui/Path.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <cmath>

namespace {

// Space above and below the waveform, so its height is the part's height less 10.
constexpr double kWaveInset = 5;

// The recognizer belongs to a subview of the part, so a strong pointer would make a cycle and keep
// the part alive. sharedFromThis also means that the part must already be owned by a shared_ptr.
std::shared_ptr<ui::TapGestureRecognizer> tapToToggleFocus(VxAudioPart& part)
{
    std::weak_ptr<VxAudioPart> weak = std::static_pointer_cast<VxAudioPart>(part.sharedFromThis());
    return std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto p = weak.lock()) p->tapAudio();
    });
}

} // namespace

// rulerX is the x of time zero on the lane; every conversion between position and time subtracts
// or adds it.
VxAudioPart::VxAudioPart(const ui::Rect& frame, std::optional<double> oneSecondWidth)
    : View(frame), oneSecondWidth(oneSecondWidth),
      rulerX(double(SystemUtils::shared().editPageProperty->rulerLeftMargin))
{
}

void VxAudioPart::setupViews()
{
    setClipsToBounds(true);
    // The waveform goes in first, so that the fade masks added after it lie on top.
    addSubview(waveView());
    setupFadeViews();
}

// File seconds per second on the track: ten seconds of file at rate 2 take up five. Without a clip
// it is 1, so divisions by it stay valid.
double VxAudioPart::rate() const
{
    return fileItem ? effectiveRate(*fileItem) : 1.0;
}

double VxAudioPart::partHeight() const
{
    return double(SystemUtils::shared().editPageProperty->partHeight);
}

const std::shared_ptr<VxWavePlotView>& VxAudioPart::waveView()
{
    // Made on first use. It must not be called from the constructor, since the tap recognizer
    // needs sharedFromThis.
    if (!wave) {
        wave = std::make_shared<VxWavePlotView>();
        wave->setGain(1.0);
        wave->setColor(colorFromHex("#FFFFFF", 1));
        wave->setBackgroundColor(ui::Color::clear());
        wave->addGestureRecognizer(tapToToggleFocus(*this));
        wave->addSubview(nameLabel());
    }
    return wave;
}

const std::shared_ptr<ui::Label>& VxAudioPart::nameLabel()
{
    if (!label) {
        label = std::make_shared<ui::Label>();
        label->setFont(ui::Font::named("PingFangSC-Regular", 12));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(colorFromHex("000000", 0.2));
        setThemeTextColor(*label, "000000", "ffffff");
    }
    return label;
}

void VxAudioPart::setupFadeViews()
{
    const ui::Rect b = bounds();
    const double waveHeight = partHeight() - 2 * kWaveInset;
    // Both masks start with no width at their edges and stay hidden until updateFadeViews finds a
    // fade longer than zero.
    fadeInMask = ui::make<VxFadeMask>(ui::Rect(0, kWaveInset, 0, waveHeight), FadeType::fadeIn);
    fadeOutMask =
        ui::make<VxFadeMask>(ui::Rect(b.width(), kWaveInset, 0, waveHeight), FadeType::fadeOut);
    fadeInBlock = std::make_shared<ui::ImageView>(ui::Image::named("fade_in_block"));
    fadeOutBlock = std::make_shared<ui::ImageView>(ui::Image::named("fade_out_block"));
    fadeInBlock->setFrame({0, 0, kBlockSize, kBlockSize});
    fadeOutBlock->setFrame({b.width(), 0, kBlockSize, kBlockSize});
    std::weak_ptr<VxAudioPart> weak = std::static_pointer_cast<VxAudioPart>(sharedFromThis());
    for (auto& mask : {fadeInMask, fadeOutMask}) {
        mask->addGestureRecognizer(tapToToggleFocus(*this));
        addSubview(mask);
        mask->setHidden(true);
    }
    for (auto& block : {fadeInBlock, fadeOutBlock}) {
        // Keeps the blocks above the masks and the waveform, so they can still be grabbed where
        // these overlap.
        block->layer().setZPosition(999);
        block->setUserInteractionEnabled(true);
        block->addGestureRecognizer(
            std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (auto p = weak.lock())
                    p->fadeBlockPanGesReg(static_cast<ui::PanGestureRecognizer&>(g));
            }));
        addSubview(block);
        block->setHidden(true);
    }
}

void VxAudioPart::clearViews()
{
    waveRequest++; // a read still running shows nothing
    waveView()->setPeakSource({});
    waveView()->setPeaks({});
    waveView()->removeFromSuperview();
    // Once reset, the null pointers make the fade methods return early until setupFadeViews builds
    // new views.
    for (auto* v : {&fadeInMask, &fadeOutMask})
        if (*v) (*v)->removeFromSuperview(), v->reset();
    for (auto* v : {&fadeInBlock, &fadeOutBlock})
        if (*v) (*v)->removeFromSuperview(), v->reset();
}

void VxAudioPart::setWaveFrame(const ui::Rect& frame)
{
    const ui::Rect before = waveView()->bounds();
    waveView()->setFrame(frame);
    // The rounded mask follows the bounds: a move alone keeps it.
    if (!waveView()->layer().mask() || waveView()->bounds() != before)
        waveView()->layer().setMask(ui::Path::roundedRect(waveView()->bounds(), 4));
}

void VxAudioPart::setData(const VxFileModelPtr& clip)
{
    if (!clip || !oneSecondWidth) return;
    const double osw = *oneSecondWidth;
    fileItem = clip;
    // A clip with a file is measured, and the result overwrites the model's totalTime; 1.0 is
    // passed along as the fallback.
    if (clip->filePath && !clip->filePath->empty()) {
        totalSecond = VxAESUtils::audioDurationSeconds(*clip->filePath, 1.0);
        clip->totalTime = totalSecond;
        reloadWaveform();
    } else {
        totalSecond = clip->totalTime; // nothing to measure: what the clip says
    }
    // The waveform is as wide as the whole file, and the part's frame shows only the trimmed piece
    // of it. For a 20 second file trimmed to 5 to 15, at 40 points a second and rate 2, the
    // waveform is 400 wide and the frame 200.
    setWaveFrame({waveLeft, kWaveInset, totalSecond * osw / rate(), partHeight() - 2 * kWaveInset});
    isFocus = false;
    updateFadeBlocks();
    setNeedsLayout();
    nameLabel()->setText(clip->title.value_or(""));
    nameLabel()->setFrame({10, 15, 60, 30});
    waveView()->bringSubviewToFront(nameLabel().get());
    const ui::Rect f = frame();
    setFrame({f.x(), f.y(),
              (clip->endTime.value_or(0) - clip->startTime.value_or(0)) * osw / rate(),
              partHeight()});
    // Needs the frame just set, because it derives the clip's times from it and then shifts the
    // waveform to the trimmed start.
    updateStartTime();
    updateFadeViews();
}

void VxAudioPart::reloadWaveform()
{
    requestWaveform(AfterLoad::redrawOnly);
}

void VxAudioPart::loadWaveform()
{
    requestWaveform(AfterLoad::refitTimes);
}

// Reads the peaks on a background queue and installs them on the main queue. The count taken here
// marks the newest request; older ones find a different number and give up.
void VxAudioPart::requestWaveform(AfterLoad after)
{
    if (!fileItem || !fileItem->filePath || fileItem->filePath->empty()) return;
    const std::string path = *fileItem->filePath;
    const uint64_t request = ++waveRequest;
    std::weak_ptr<VxAudioPart> weak = std::static_pointer_cast<VxAudioPart>(sharedFromThis());
    fnd::globalQueue().async([weak, path, request, after] {
        auto summary = media::WaveformSummary::load(path);
        fnd::mainQueue().async([weak, path, request, after, summary = std::move(summary)] {
            auto self = weak.lock();
            // The result counts only if the part still exists, no newer request was made, the clip
            // still has this path and the waveform is still in place. clearViews breaks the last
            // condition as well as the count.
            if (!self || request != self->waveRequest || !self->fileItem ||
                self->fileItem->filePath != path || self->waveView()->superview() != self.get())
                return;
            if (summary) {
                auto s = summary.value();
                // The view asks in fractions of the file and the summary answers in seconds: for a
                // 60 second file, 0.25 to 0.5 reads seconds 15 to 30. The closure shares ownership
                // of the summary, which keeps it alive as long as the source is set.
                self->waveView()->setPeakSource([s](double from, double to, int points) {
                    return s->peaks(from * s->duration(), to * s->duration(), points);
                });
            } else {
                // A failed read clears the source, so the peaks of an earlier file do not stay on
                // screen.
                self->waveView()->setPeakSource({});
            }
            const VxFileModel& clip = *self->fileItem;
            // Clips whose initial times are both zero or unset are left alone, as there is no
            // recorded range to refit from.
            if (after == AfterLoad::refitTimes &&
                !(clip.initStartTime.value_or(0) == 0 && clip.initEndTime.value_or(0) == 0)) {
                self->updateStartTime();
                self->layoutFadeMasks();
                self->setNeedsLayout();
            }
            self->waveView()->setNeedsDisplay();
        });
    });
}

// Rebuilds the frame from the model, for instance after a zoom: a clip at 3 seconds with 40 points
// a second starts 120 right of rulerX. The frame's own height is kept. The x has to be right
// before updateStartTime, which reads the position back from it.
void VxAudioPart::relayoutViews()
{
    if (!fileItem || !oneSecondWidth) return;
    const double osw = *oneSecondWidth;
    const VxFileModel& clip = *fileItem;
    totalSecond = clip.initEndTime.value_or(0) - clip.initStartTime.value_or(0);
    setFrame({rulerX + clip.posOnTrack.value_or(0) * osw, 0,
              osw * (clip.endTime.value_or(0) - clip.startTime.value_or(0)) / rate(),
              frame().height()});
    setWaveFrame(
        {waveLeft, kWaveInset, clip.totalTime * osw / rate(), partHeight() - 2 * kWaveInset});
    nameLabel()->setText(clip.title.value_or(""));
    nameLabel()->setFrame({10, 15, 60, 30});
    updateStartTime();
    waveView()->bringSubviewToFront(nameLabel().get());
    layoutFadeMasks();
    setNeedsLayout();
}

// Derives the clip's times from its frame. A clip first at track second 4 with file start 2, now
// at 5 and rate 2, starts at 2 + (5 - 4) * 2 = 4. A frame 200 wide at 40 points a second then ends
// at 4 + 5 * 2 = 14. With no initial position the difference is zero and the initial start is
// kept.
void VxAudioPart::updateStartTime()
{
    if (!fileItem || !oneSecondWidth) return;
    const double osw = *oneSecondWidth;
    VxFileModel& clip = *fileItem;
    const double r = rate();
    const double pos = (frame().minX() - rulerX) / osw;
    const double start =
        clip.initStartTime.value_or(0) + (pos - clip.initPosOnTrack.value_or(pos)) * r;
    clip.startTime = start;
    clip.endTime = start + frame().width() / osw * r;
    clip.posOnTrack = pos;
    const ui::Rect w = waveView()->frame();
    // Moves the waveform left so that the start time lies on the frame's left edge: start 4 at 40
    // points and rate 2 gives -80. Only x changes, so the rounded mask needs no update.
    waveView()->setFrame({-osw * start / r, w.y(), w.width(), w.height()});
}

// Expects the caller to have moved the frame's left edge already, since the new start follows from
// it. endTime is not touched, so the width given must leave the right edge where it was.
void VxAudioPart::cutLeft(double width)
{
    if (!fileItem || !oneSecondWidth) return;
    const double osw = *oneSecondWidth;
    VxFileModel& clip = *fileItem;
    const ui::Rect f = frame();
    setFrame({f.x(), f.y(), width, f.height()});
    const double pos = (f.minX() - rulerX) / osw;
    clip.posOnTrack = pos;
    clip.startTime =
        clip.initStartTime.value_or(0) + (pos - clip.initPosOnTrack.value_or(pos)) * rate();
    const ui::Rect w = waveView()->frame();
    waveView()->setFrame({-osw * *clip.startTime / rate(), w.y(), w.width(), w.height()});
    layoutFadeMasks();
}

void VxAudioPart::cutRight(double width)
{
    if (!fileItem || !oneSecondWidth) return;
    const ui::Rect f = frame();
    setFrame({f.x(), f.y(), width, f.height()});
    // Measured from the unchanged start: 100 points wide at 40 a second and rate 2 are 5 file
    // seconds, so a start of 4 gives an end of 9. The left edge stays, and so does the waveform.
    fileItem->endTime = fileItem->startTime.value_or(0) + width / *oneSecondWidth * rate();
    layoutFadeMasks();
}

// Takes times and rate from the clip passed in and changes only the view, never the model.
void VxAudioPart::updateWidth(const VxFileModelPtr& clip)
{
    if (!clip || !oneSecondWidth) return;
    const ui::Rect f = frame();
    setFrame({f.x(), f.y(),
              *oneSecondWidth * (clip->endTime.value_or(0) - clip->startTime.value_or(0)) /
                  effectiveRate(*clip),
              f.height()});
    layoutFadeMasks();
}

void VxAudioPart::applyPartHeight(double height)
{
    const ui::Rect f = frame();
    setFrame({f.x(), f.y(), f.width(), height});
    const ui::Rect w = waveView()->frame();
    // Comes before the masks, which copy their top and height from the waveform.
    setWaveFrame({w.x(), w.y(), w.width(), height - 2 * kWaveInset});
    for (auto& mask : {fadeInMask, fadeOutMask})
        if (mask) {
            const ui::Rect m = mask->frame();
            mask->setFrame(
                {m.x(), waveView()->frame().y(), m.width(), waveView()->frame().height()});
        }
}

// In the lane's coordinates, like frame(), and 5 points shorter at top and bottom.
ui::Rect VxAudioPart::focusFrame() const
{
    const ui::Rect f = frame();
    return {f.minX(), f.minY() + 5, f.width(), f.height() - 10};
}

// Fades

namespace {

void placeMask(VxFadeMask& mask, double x, double width)
{
    const ui::Rect m = mask.frame();
    mask.setFrame({x, m.y(), width, m.height()});
}

void centreBlockAt(ui::View& block, double x)
{
    block.setCenter({x, block.center().y});
}

} // namespace

// Sets both visibility and place from the fade lengths; the blocks show only on a focused part. A
// 3 second fade at 40 points a second and rate 2 is 60 wide, so on a 200 wide part the fade-out
// mask starts at 140. Each block is centred on the inner edge of its mask.
void VxAudioPart::updateFadeViews()
{
    if (!fileItem || !oneSecondWidth || !fadeInMask || !fadeOutMask) return;
    const double osw = *oneSecondWidth;
    const double in = fileItem->fadeInEffectItem->duration;
    const double out = fileItem->fadeOutEffectItem->duration;
    if (in > 0) {
        fadeInBlock->setHidden(!isFocus);
        fadeInMask->setHidden(false);
        placeMask(*fadeInMask, fadeInMask->frame().x(), osw * in / rate());
        centreBlockAt(*fadeInBlock, fadeInMask->frame().width());
    } else {
        fadeInBlock->setHidden(true);
        fadeInMask->setHidden(true);
    }
    if (out > 0) {
        fadeOutMask->setHidden(false);
        fadeOutBlock->setHidden(!isFocus);
        const double width = osw * out / rate();
        placeMask(*fadeOutMask, frame().width() - width, width);
        centreBlockAt(*fadeOutBlock, fadeOutMask->frame().x());
    } else {
        fadeOutBlock->setHidden(true);
        fadeOutMask->setHidden(true);
    }
}

// For width changes: it moves masks and blocks but never shows or hides them. Use updateFadeViews
// when a fade may have become zero or begun.
void VxAudioPart::layoutFadeMasks()
{
    if (!fileItem || !oneSecondWidth || !fadeInMask || !fadeOutMask) return;
    const double osw = *oneSecondWidth;
    const double in = fileItem->fadeInEffectItem->duration;
    const double out = fileItem->fadeOutEffectItem->duration;
    if (in > 0) placeMask(*fadeInMask, 0, osw * in / rate());
    if (out > 0) placeMask(*fadeOutMask, frame().width() - osw * out / rate(), osw * out / rate());
    // Visible masks keep their width at their edge, blocks on their inner edges.
    if (!fadeInMask->isHidden()) {
        placeMask(*fadeInMask, 0, fadeInMask->frame().width());
        centreBlockAt(*fadeInBlock, fadeInMask->frame().width());
    }
    if (!fadeOutMask->isHidden()) {
        const double width = fadeOutMask->frame().width();
        placeMask(*fadeOutMask, frame().width() - width, width);
        centreBlockAt(*fadeOutBlock, fadeOutMask->frame().x());
    }
}

// Changes only whether the blocks show, so it fits a focus change, where no fade length has moved.
void VxAudioPart::updateFadeBlocks()
{
    if (!fadeInBlock || !fadeOutBlock) return;
    if (isFocus && fileItem) {
        fadeInBlock->setHidden(!(fileItem->fadeInEffectItem->duration > 0));
        fadeOutBlock->setHidden(!(fileItem->fadeOutEffectItem->duration > 0));
    } else {
        fadeInBlock->setHidden(true);
        fadeOutBlock->setHidden(true);
    }
}

void VxAudioPart::tapAudio()
{
    isFocus = !isFocus;
    updateFadeBlocks();
    setNeedsLayout();
    // Told last, so the delegate finds the part already in its new state.
    if (auto d = delegate.lock()) d->partFocused(fileItem, isFocus);
}

void VxAudioPart::fadeBlockPanGesReg(ui::PanGestureRecognizer& g)
{
    auto* block = g.view();
    if (!block || !fileItem || !oneSecondWidth) return;
    // Measured in the part, not in the block, because the block itself moves during the drag.
    const double x = g.locationIn(this).x;
    switch (g.state()) {
    case ui::GestureState::Began:
        dragInitOffsetX = x;
        blockInitX = block->frame().minX();
        // Dragging writes straight into the model, so the state before it is kept for the
        // comparison and the report at the end.
        fadeDragBefore = fileItem->deepCopy();
        // Grabbing a block focuses the part, but unlike a tap it never takes the focus away.
        if (!isFocus) {
            isFocus = true;
            updateFadeBlocks();
            setNeedsLayout();
            if (auto d = delegate.lock()) d->partFocused(fileItem, true);
        }
        break;
    case ui::GestureState::Changed: {
        // Taken from where the drag began, not from the last step, so rounding does not add up. A
        // block at 50 grabbed at 60 and now held at 75 goes to 65. The upper limit is applied last
        // and wins if the two cross.
        double candidate = blockInitX + (x - dragInitOffsetX);
        if (candidate < fadeBlockMinX(*block)) candidate = fadeBlockMinX(*block);
        if (candidate > fadeBlockMaxX(*block)) candidate = fadeBlockMaxX(*block);
        const ui::Rect f = block->frame();
        block->setFrame({candidate, f.y(), f.width(), f.height()});
        applyFadeBlock(*block);
        break;
    }
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled: {
        // Moving the copy out ends the drag, so a second end finds nothing and leaves. A cancelled
        // drag keeps the fade it reached and reports it like a finished one.
        auto before = std::move(fadeDragBefore);
        fadeDragBefore.reset();
        if (!before) break;
        const bool changed =
            before->fadeInEffectItem->duration != fileItem->fadeInEffectItem->duration ||
            before->fadeOutEffectItem->duration != fileItem->fadeOutEffectItem->duration;
        // A block touched but not moved reports nothing, so no empty edit reaches the delegate.
        if (changed)
            if (auto d = delegate.lock()) d->partFadeChanged(fileItem, before);
        break;
    }
    default:
        break;
    }
}

double VxAudioPart::fadeBlockMinX(const ui::View& block) const
{
    if (&block == fadeInBlock.get() || !oneSecondWidth) return 0;
    // Ten file seconds in points, the longest fade a drag allows: 200 at 40 points a second and
    // rate 2.
    const double ten = 10 * *oneSecondWidth / rate();
    // Half a block is taken off because the limit is for the left edge while the fade ends at the
    // centre. On a clip shorter than ten seconds the limit is 0.
    double minimum = std::max(frame().width() - ten - kBlockSize / 2, 0.0);
    // A visible fade-in block pushes the limit right, so the two blocks cannot pass each other.
    if (fadeInBlock && !fadeInBlock->isHidden())
        minimum = std::max(minimum, fadeInBlock->frame().maxX());
    return minimum;
}

double VxAudioPart::fadeBlockMaxX(const ui::View& block) const
{
    // The fade-out block stops with its right edge on the end of the part.
    if (&block == fadeOutBlock.get() || !oneSecondWidth) return frame().width() - kBlockSize;
    const double ten = 10 * *oneSecondWidth / rate();
    double maximum = std::min(ten - kBlockSize / 2, frame().width());
    // The same barrier from the other side: the fade-in block cannot be dragged past the left edge
    // of a visible fade-out block.
    if (fadeOutBlock && !fadeOutBlock->isHidden())
        maximum = std::min(maximum, fadeOutBlock->frame().minX());
    return maximum;
}

// Turns a dragged block's centre into mask width and fade length, the reverse of updateFadeViews.
// A fade-in centre at 60 with 40 points a second and rate 2 gives 60 / 40 * 2 = 3 seconds. The
// length goes directly into the clip, and the delegate hears of it only when the drag ends.
void VxAudioPart::applyFadeBlock(const ui::View& block)
{
    if (!fileItem || !oneSecondWidth || !fadeInMask || !fadeOutMask) return;
    const double centre = block.center().x;
    double width = 0;
    if (&block == fadeInBlock.get()) {
        placeMask(*fadeInMask, fadeInMask->frame().x(), centre);
        width = fadeInMask->frame().width();
        fileItem->fadeInEffectItem->duration =
            ui::decimalValue(width / *oneSecondWidth * rate(), 1);
    } else if (&block == fadeOutBlock.get()) {
        // The fade-out is measured from the centre to the right edge, so dragging the block left
        // makes it longer.
        placeMask(*fadeOutMask, centre, frame().width() - centre);
        width = fadeOutMask->frame().width();
        fileItem->fadeOutEffectItem->duration =
            ui::decimalValue(width / *oneSecondWidth * rate(), 1);
    }
}
