#pragma once

#include "EditAudio/VxSwitchView.h"

#include <functional>
#include <memory>

// A fade option row: a title and the fade-in switch row. Main thread only.
class VxFadeView : public ui::View
{
public:
    using View::View;
    void setupViews() override;

    std::shared_ptr<ui::Label> colorTitleLabel = std::make_shared<ui::Label>();
    std::shared_ptr<VxSwitchView> fadeInSwitch;
    // Called as swOpenClosure is, by the fade-in switch.
    std::function<void(double seconds, bool on)> fadeOutClosure;
};
