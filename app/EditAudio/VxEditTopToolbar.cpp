/*
 * Builds the bar's buttons and labels on first use and lays them out with constraints from the two
 * ends: buttons run rightwards from play, time labels run leftwards from the bar's right edge. The
 * buttons share one handler, which sends the tag set in makeButton to the delegate. Events
 * arriving through transfer take a separate path and are passed on unchanged.
 */
#include "EditAudio/VxEditTopToolbar.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Constraint.h"
#include "ui/Image.h"
#include "ui/Label.h"

using ui::Rect;

namespace {

// From an hour on a time reads HH:MM:SS, wider than its 35 points: smaller, never cut.
void shrinkToFit(ui::Label& label)
{
    // The 12 point font may go down to 7.2 points before the text no longer fits.
    label.minimumScaleFactor = 0.6;
    label.setAdjustsFontSizeToFitWidth(true);
}

} // namespace

void VxEditTopToolbar::setupViews()
{
    bgView->setFrame(Rect(0, 0, bounds().width(), bounds().height()));
    bgView->setBackgroundColor(colorHexInit("#484848"));
    addSubview(bgView);

    // The views go into the bar before the constraints are made, because these tie siblings to one
    // another and to their superview. The accessors create the views here if nothing has asked for
    // them yet.
    for (ui::View* v : std::initializer_list<ui::View*>{&undoBtn(), &redoBtn(), &playTimeLabel(),
                                                        &playSplitLineLabel(), &totalTimeLabel(),
                                                        &repeatBtn(), &effectBtn(), &playBtn()})
        bgView->addSubview(v->sharedFromThis());

    playBtn().makeConstraints([&](ui::ConstraintMaker& m) {
        m.centerY().equalToSuperview();
        m.left().equalToSuperview().offset(5);
        m.size().equalTo(ui::Size{50, 50});
    });
    // Places a view to the right of another. Play covers 5 to 55, which puts repeat at 80 to 110,
    // undo at 150 to 180 and redo at 220 to 250.
    auto chain = [](ui::View& v, ui::View& after, double gap) {
        v.makeConstraints([&](ui::ConstraintMaker& m) {
            m.centerY().equalToSuperview();
            m.left().equalTo(ui::rightOf(after.sharedFromThis())).offset(gap);
            m.width().equalTo(30);
        });
    };
    chain(repeatBtn(), playBtn(), 25);
    chain(undoBtn(), repeatBtn(), 40);
    chain(redoBtn(), undoBtn(), 40);
    chain(effectBtn(), repeatBtn(), 30);

    // Places a view to the left of an edge, hence the negated gap. In a bar 390 wide the total
    // time spans 339 to 374, the slash 332 to 336 and the play time 294 to 329.
    auto trailing = [](ui::View& v, const ui::Anchor& edge, double gap, double width) {
        v.makeConstraints([&](ui::ConstraintMaker& m) {
            m.centerY().equalToSuperview();
            m.right().equalTo(edge).offset(-gap);
            m.width().equalTo(width);
        });
    };
    trailing(totalTimeLabel(), ui::rightOf(bgView), 16, 35);
    trailing(playSplitLineLabel(), ui::leftOf(totalTimeLabel().sharedFromThis()), 3, 4);
    trailing(playTimeLabel(), ui::leftOf(playSplitLineLabel().sharedFromThis()), 3, 35);

    // This button hangs off repeat just as undo does and would sit at 140 to 170, over undo, if it
    // were shown.
    effectBtn().setHidden(true);
}

std::shared_ptr<ui::Button> VxEditTopToolbar::makeButton(Code code, const char* image,
                                                         const char* selectedImage)
{
    auto b = std::make_shared<ui::Button>();
    b->setImage(ui::Image::named(image), ui::StateNormal);
    b->setImage(ui::Image::named(selectedImage), ui::StateSelected);
    b->setTag(long(code));
    // Needs the bar to be owned by a shared pointer already, and so do the button accessors that
    // call this method. The weak capture avoids a cycle between bar and button.
    std::weak_ptr<View> weak = sharedFromThis();
    b->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
        if (auto self = std::dynamic_pointer_cast<VxEditTopToolbar>(weak.lock()))
            self->buttonAction(static_cast<ui::Button&>(sender));
    });
    return b;
}

std::shared_ptr<ui::Label> VxEditTopToolbar::makeLabel(const char* colorHex, const char* text)
{
    auto l = std::make_shared<ui::Label>();
    l->setFont(ui::Font::named("PingFangSC-Regular", 12));
    l->setTextColor(colorHexInit(colorHex));
    l->setText(text);
    return l;
}

ui::Button& VxEditTopToolbar::undoBtn()
{
    // The unselected state carries the invalid image, so tb_undo appears once the button is set
    // selected. The tap handler does not check that state: a tap sends the code either way.
    if (!undo) undo = makeButton(undoCode, "tb_undo_invalid", "tb_undo");
    return *undo;
}

ui::Button& VxEditTopToolbar::redoBtn()
{
    if (!redo) redo = makeButton(redoCode, "tb_redo_invalid", "tb_redo");
    return *redo;
}

ui::Button& VxEditTopToolbar::playBtn()
{
    if (!play) play = makeButton(playCode, "tb_play_invalid", "tb_pause");
    return *play;
}

ui::Button& VxEditTopToolbar::repeatBtn()
{
    if (!repeat) {
        repeat = makeButton(repeatCode, "tb_repeat", "tb_repeat_select");
        // Repeat starts out selected and so shows its second image from the beginning.
        repeat->setSelected(true);
    }
    return *repeat;
}

ui::Button& VxEditTopToolbar::effectBtn()
{
    if (!effect) effect = makeButton(effectCode, "tb_effect", "tb_effect");
    return *effect;
}

ui::Label& VxEditTopToolbar::playTimeLabel()
{
    if (!playTime) {
        playTime = makeLabel("#CDF4FB", "00:00");
        // Right alignment keeps the digits against the slash when the text is narrower than the
        // label.
        playTime->setTextAlignment(ui::TextAlignment::Right);
        shrinkToFit(*playTime);
    }
    return *playTime;
}

ui::Label& VxEditTopToolbar::playSplitLineLabel()
{
    if (!splitLine) {
        // The slash is a little wider than its 4 points: shown whole, never as an ellipsis.
        splitLine = makeLabel("#FFFFFF", "/");
        splitLine->setLineBreakMode(ui::LineBreakMode::Clip);
    }
    return *splitLine;
}

ui::Label& VxEditTopToolbar::totalTimeLabel()
{
    if (!totalTime) {
        totalTime = makeLabel("#FFFFFF", "00:00");
        shrinkToFit(*totalTime);
    }
    return *totalTime;
}

void VxEditTopToolbar::buttonAction(ui::Button& b)
{
    fnd::log("Action..." + std::to_string(b.tag()));
    VxMediaViewTools::playHapticFeedback();
    // A std::any gives its content back only under the exact type stored, so the tag is converted
    // to int64_t for the receiver to cast to.
    if (auto d = delegate.lock()) d->transferEditFunc(std::any(int64_t(b.tag())));
}

void VxEditTopToolbar::transfer(const std::any& event)
{
    VxMediaViewTools::playHapticFeedback();
    if (auto d = delegate.lock()) d->transfer(event);
}
