#pragma once

#include "ui/Button.h"
#include "ui/Label.h"

#include <functional>
#include <memory>

// A titled row with a time and an on/off switch (a selectable button). Main thread only.
class VxSwitchView : public ui::View
{
public:
    using View::View;
    void setupViews() override;

    // The switch's action: flips it and hands timeSecond and the new state to swOpenClosure.
    void openFade();

    std::shared_ptr<ui::Label> titleLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Label> timeLabel = std::make_shared<ui::Label>();
    std::shared_ptr<ui::Button> switchButton;
    double timeSecond = 10.0;
    std::function<void(double seconds, bool on)> swOpenClosure;
};
