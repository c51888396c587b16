/*
 * Holds the current time and its two bounds as whole milliseconds and converts to and from seconds
 * at the accessors. A tap on a button runs reduceTime or addTime, which check the bound, move the
 * count by one, refresh the label and then call the matching closure with the new time. The labels
 * and buttons are created in setupViews, and storing a current time writes to the label, so
 * setupViews has to run before that setter.
 */
#include "EditAudio/VxChangeTimeView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/VxAESUtilsDuration.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"

#include <cmath>
#include <cstdio>

using ui::Rect;

namespace {

// Whole milliseconds of a time in seconds; nothing for a time that is not finite or is beyond
// any media length.
std::optional<int64_t> toMs(double seconds)
{
    // The size limit also keeps the multiplication in range: 1e12 seconds make 1e15 milliseconds,
    // well inside int64_t.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e12) {
        fnd::log("VxChangeTimeView: refused time " + std::to_string(seconds));
        return std::nullopt;
    }
    // Rounds to the nearest millisecond, so 2.3456 gives 2346; truncating would lose one whenever
    // the product lands just under a whole number.
    return std::llround(seconds * 1000);
}

// Stores a time (none clears it); false when it was refused.
bool assignTime(std::optional<int64_t>& slot, std::optional<double> seconds)
{
    if (!seconds) {
        slot.reset();
        return true;
    }
    auto ms = toMs(*seconds);
    // A refused time leaves the old value in the slot; it does not clear it.
    if (ms) slot = ms;
    return ms.has_value();
}

std::optional<double> toSeconds(const std::optional<int64_t>& ms)
{
    if (!ms) return std::nullopt;
    return double(*ms) / 1000;
}

std::shared_ptr<ui::Button> makeStepButton(const char* title, const Rect& frame)
{
    auto b = std::make_shared<ui::Button>(frame);
    b->setTitle(title, ui::StateNormal);
    b->setTitleColor(colorFromHex("#ED3B4B"), ui::StateNormal);
    b->titleLabel().setFont(ui::Font::named("PingFangSC-Medium", 18));
    return b;
}

} // namespace

// The whole seconds and the remainder are formatted apart: 61005 gives the text for 61 seconds
// followed by ".005". A negative time is formatted as its positive value behind a minus sign.
std::string millisecondTimeText(int64_t ms)
{
    if (ms < 0) return "-" + millisecondTimeText(-ms);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", int(ms % 1000));
    return VxAESUtils::audioEditDurationString(double(ms / 1000)) + fraction;
}

VxChangeTimeView::VxChangeTimeView(std::string title, const Rect& frame)
    : View(frame), title(std::move(title))
{
}

void VxChangeTimeView::setupViews()
{
    const double W = bounds().width(), H = bounds().height();
    const double rowTop = 20, rowH = std::max(0.0, H - rowTop);
    titleLabel = std::make_shared<ui::Label>(Rect(0, 0, W, rowTop));
    titleLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    setThemeTextColor(*titleLabel, "84848A", "#FEFEFF");
    titleLabel->setText(title);
    addSubview(titleLabel);

    // The handlers belong to buttons this view owns, so they hold it weakly; a strong pointer
    // would make a cycle that keeps the view alive.
    std::weak_ptr<View> weak = sharedFromThis();
    auto step = [weak](void (VxChangeTimeView::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto v = weak.lock()) (static_cast<VxChangeTimeView&>(*v).*action)();
        };
    };
    reduceBtn = makeStepButton("−", Rect(0, rowTop, 30, rowH));
    reduceBtn->addTarget(ui::TouchUpInside, step(&VxChangeTimeView::reduceTime));
    addSubview(reduceBtn);
    addBtn = makeStepButton("+", Rect(W - 30, rowTop, 30, rowH));
    addBtn->addTarget(ui::TouchUpInside, step(&VxChangeTimeView::addTime));
    addSubview(addBtn);

    timeLabel = std::make_shared<ui::Label>(Rect(34, rowTop, std::max(0.0, W - 68), rowH));
    timeLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    timeLabel->setTextAlignment(ui::TextAlignment::Center);
    setThemeTextColor(*timeLabel, "000000", "ffffff");
    setThemeBackgroundColor(*timeLabel, "f2f2f6", "#1C1C1D");
    addSubview(timeLabel);
}

std::optional<double> VxChangeTimeView::currentMsTime() const
{
    return toSeconds(currentMs);
}

void VxChangeTimeView::setCurrentMsTime(std::optional<double> seconds)
{
    if (assignTime(currentMs, seconds)) updateTimeLabel();
}

std::optional<double> VxChangeTimeView::maxMsTime() const
{
    return toSeconds(maxMs);
}

void VxChangeTimeView::setMaxMsTime(std::optional<double> seconds)
{
    assignTime(maxMs, seconds);
}

double VxChangeTimeView::minMsTime() const
{
    return double(minMs) / 1000;
}

void VxChangeTimeView::setMinMsTime(double seconds)
{
    // Changing the bound does not move a current time that now lies below it; the bound is looked
    // at on the next step down.
    if (auto ms = toMs(seconds)) minMs = *ms;
}

void VxChangeTimeView::reduceTime()
{
    if (!currentMs) return;
    if (*currentMs < minMs) {
        fnd::log("min time");
        return;
    }
    --*currentMs;
    updateTimeLabel();
    // The closure runs last, so a handler that reads currentMsTime or the label finds the new
    // time.
    if (reduClosure) reduClosure(*currentMsTime());
}

void VxChangeTimeView::addTime()
{
    if (!currentMs || !maxMs) return;
    // The bound itself can be reached: with a maximum of 5000, 4999 steps to 5000 and the next tap
    // stops here.
    if (*currentMs + 1 > *maxMs) {
        fnd::log("max time");
        return;
    }
    ++*currentMs;
    updateTimeLabel();
    if (addClosure) addClosure(*currentMsTime());
}

void VxChangeTimeView::updateTimeLabel()
{
    timeLabel->setText(currentMs ? millisecondTimeText(*currentMs) : "");
}
