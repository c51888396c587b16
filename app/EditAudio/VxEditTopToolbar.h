#pragma once

#include "Common/Widgets/VxBaseTableViewCell.h"

#include "ui/View.h"

#include <any>
#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

// The editor's bar above the timeline: play, repeat, undo and redo on the left, the play
// position and the total length on the right. A tap sends the button's tag (an int64_t action
// code) to the delegate's transferEditFunc; the bar changes no state of its own, the editor
// screen and the canvas set its selected states, the play image and the time texts.
// Make with ui::make<VxEditTopToolbar>(frame). Main thread only.
class VxEditTopToolbar : public ui::View, public VxCellDelegate
{
public:
    enum Code : int64_t
    {
        undoCode = 0,
        redoCode = 1,
        repeatCode = 4,
        effectCode = 5,
        playCode = 6,
    };

    using View::View;

    void setupViews() override;
    virtual void buttonAction(ui::Button& button);
    // Ticks, then hands the event on to the delegate.
    void transfer(const std::any& event) override;

    ui::Button& undoBtn();
    ui::Button& redoBtn();
    ui::Button& playBtn();
    ui::Button& repeatBtn();
    ui::Label& playTimeLabel();
    ui::Label& playSplitLineLabel();
    ui::Label& totalTimeLabel();
    // Kept hidden.
    ui::Button& effectBtn();

    std::shared_ptr<ui::View> bgView = std::make_shared<ui::View>();
    std::weak_ptr<VxCellDelegate> delegate; // weak: the editor screen owns the bar

private:
    std::shared_ptr<ui::Button> makeButton(Code code, const char* image, const char* selectedImage);
    std::shared_ptr<ui::Label> makeLabel(const char* colorHex, const char* text);

    std::shared_ptr<ui::Button> undo;
    std::shared_ptr<ui::Button> redo;
    std::shared_ptr<ui::Button> play;
    std::shared_ptr<ui::Button> repeat;
    std::shared_ptr<ui::Button> effect;
    std::shared_ptr<ui::Label> playTime;
    std::shared_ptr<ui::Label> splitLine;
    std::shared_ptr<ui::Label> totalTime;
};
