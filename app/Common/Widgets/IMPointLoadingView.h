#pragma once

#include "ui/ImageView.h"

#include <memory>

namespace fnd {
class Timer;
}

// The loading overlay's spinner: turns in eight 45-degree steps, one every 0.1 s.
class IMPointLoadingView : public ui::ImageView
{
public:
    using ImageView::ImageView;
    ~IMPointLoadingView() override;

    static std::shared_ptr<IMPointLoadingView> viewWithPointLoading();

    void startAnimating();
    void stopAnimating();
    void timerEventFunc(fnd::Timer& timer);

    std::shared_ptr<fnd::Timer> animationTimer;
    double angle = 0;
};
