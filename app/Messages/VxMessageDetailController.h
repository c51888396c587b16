#pragma once

#include "Model/VxMessageModel.h"
#include "ScreenBase/VxBaseViewController.h"

class VxTitleView;

// The whole text of one message. The caller sets messageModel before presenting it.
// Main thread only.
class VxMessageDetailController : public VxBaseViewController
{
public:
    void viewDidLoad() override;
    void backAction() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    VxMessageModelPtr messageModel;
    std::shared_ptr<VxTitleView> titleView;

    virtual void layoutContentLabel();
    virtual void setupTitleView();
    ui::View& bgView();
    ui::Label& contentLabel();

private:
    std::shared_ptr<ui::View> bg;
    std::shared_ptr<ui::Label> label;
};

// Dismisses a presented page, or pops it from its navigation stack; after a dismissal runs
// `released`. Shared by the message pages.
void leaveMessagePage(ui::ViewController& page, std::function<void()> released);
