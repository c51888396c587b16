/*
 * Assembles the handle from two views made on first use and positions both from the handle's size.
 * setupViews attaches them, applies the frame given at construction, then constrains the head to
 * the centre. Later moves and resizes go through applyFrame.
 */
#include "Common/Widgets/VxPartCutBtn.h"

#include "Common/SystemUtils.h"

#include "ui/Constraint.h"

// Only stores the frame. applyFrame is virtual, and a call from this constructor would not reach a
// subclass's override.
VxPartCutBtn::VxPartCutBtn(const ui::Rect& frame) : initialFrame(frame) {}

void VxPartCutBtn::setupViews()
{
    addSubview(playLineView());
    addSubview(playLineDragHeadView());
    applyFrame(initialFrame);
    playLineDragHeadView()->makeConstraints([](ui::ConstraintMaker& m) {
        m.size().equalTo(ui::Size{kHeadSize, kHeadSize});
        m.center().equalToSuperview();
    });
}

void VxPartCutBtn::applyFrame(const ui::Rect& f)
{
    setFrame(f);
    setBackgroundColor(ui::Color::clear());
    // Reads the line's present width instead of assuming 1, so a width set by the owner survives.
    // For a 30 by 100 frame and width 1, the line lands at x 14.5, y 5 with height 90.
    const double lineWidth = playLineView()->frame().width();
    playLineView()->setFrame({(f.width() - lineWidth) / 2, 5, lineWidth, f.height() - 10});
    playLineDragHeadView()->setFrame(
        {(f.width() - kHeadSize) / 2, (f.height() - kHeadSize) / 2, kHeadSize, kHeadSize});
}

const std::shared_ptr<ui::View>& VxPartCutBtn::playLineView()
{
    if (!line) {
        const double trackHeight = double(SystemUtils::shared().editPageProperty->trackHeight);
        // The width of 1 is what applyFrame carries on; the height is replaced when setupViews
        // applies the frame.
        line = std::make_shared<ui::View>(ui::Rect(0, 0, 1, trackHeight - 5));
        line->setBackgroundColor(ui::Color::clear());
    }
    return line;
}

const std::shared_ptr<ui::View>& VxPartCutBtn::playLineDragHeadView()
{
    if (!head) {
        head = std::make_shared<ui::View>(ui::Rect(0, 0, kHeadSize, kHeadSize));
        head->setBackgroundColor(ui::Color::clear());
        auto picture = std::make_shared<ui::ImageView>(ui::Image::named("cut_btn_head"));
        head->addSubview(picture);
        picture->makeConstraints([](ui::ConstraintMaker& m) {
            m.size().equalTo(ui::Size{10, 10});
            m.center().equalToSuperview();
        });
    }
    return head;
}
