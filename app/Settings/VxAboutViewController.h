#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <memory>

// The about page: the app's icon, name, version and support contact, centred under each other.
// Main thread only.
class VxAboutViewController : public VxBaseViewController
{
public:
    VxAboutViewController();

    void viewDidLoad() override;
    virtual void setupViews();

    ui::ImageView& imageView();
    ui::Label& nameLabel();
    ui::Label& releaseLabel();
    ui::Label& contactLabel();

private:
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> name, release, contact;
};
