#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"

#include <memory>

namespace ui {
class ScrollView;
}

// The first-launch guide, shown while "openAppTimes" is 0: three pages one view wide that
// page horizontally, each a picture with a heading (and a description on the first two), and
// on the last a "Continue" button that hands the window to the main tab screen. It stores
// nothing. Main thread only.
class VxAppGuideController : public ui::ViewController
{
public:
    void viewDidLoad() override;
    virtual void setupViews();
    // Makes a new main tab screen the window's root (nothing without a window).
    void tapSelf();

    ui::ScrollView& bgScrollView();
    ui::Label& titleLabel1();
    ui::Label& titleLabel2();
    ui::Label& titleLabel3();
    ui::Label& descLabel1();
    ui::Label& descLabel2();
    // On page 3.
    std::shared_ptr<ui::Button> continueButton;

private:
    std::shared_ptr<ui::Label> makeHeading(int page, const char* key);
    std::shared_ptr<ui::Label> makeDescription(int page, const char* text);

    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<ui::Label> heading1, heading2, heading3, description1, description2;
};
