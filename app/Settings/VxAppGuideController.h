#pragma once

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"

#include <memory>

// The first-launch guide, shown while "openAppTimes" is 0: its welcome page and the
// "Continue" button that hands the window to the main tab screen. It stores nothing.
// FIXME: the two further pages and their paging come with the guide's own screen work.
class VxAppGuideController : public ui::ViewController
{
public:
    void viewDidLoad() override;
    virtual void setupViews();
    // Makes a new main tab screen the window's root (nothing without a window).
    void tapSelf();

    std::shared_ptr<ui::ImageView> pictureView;
    std::shared_ptr<ui::Label> titleLabel1;
    std::shared_ptr<ui::Label> descLabel1;
    std::shared_ptr<ui::Button> continueButton;
};
