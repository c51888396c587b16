#pragma once

#include "ui/ImageView.h"

#include <memory>

// A trim handle: a thin line down the middle and a 30-point drag head kept centred on the
// handle. Main thread only.
class VxPartCutBtn : public ui::View
{
public:
    explicit VxPartCutBtn(const ui::Rect& frame);
    void setupViews() override;

    // Sets the frame and places the line (5 points in from the top and bottom) and the head.
    virtual void applyFrame(const ui::Rect& frame);
    // Clear; its owner may colour it (made on first use).
    virtual const std::shared_ptr<ui::View>& playLineView();
    // Holds the "cut_btn_head" picture, 10 x 10, centred (made on first use).
    virtual const std::shared_ptr<ui::View>& playLineDragHeadView();

    static constexpr double kHeadSize = 30;

private:
    ui::Rect initialFrame;
    std::shared_ptr<ui::View> line;
    std::shared_ptr<ui::View> head;
};
