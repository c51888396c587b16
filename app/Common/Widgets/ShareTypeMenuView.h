#pragma once

#include "ui/View.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
} // namespace ui

enum class ShareType
{
    Share_To_Files = 0,
    Share_By = 1,
    Cancel = 2
};

// Asks how a finished file leaves the app: save to files or share, above a Cancel button.
// The owner hides or removes it on the callback.
class ShareTypeMenuView : public ui::View
{
public:
    using View::View;

    void setupViews() override;
    virtual std::shared_ptr<ui::Button> makeShareButton(ShareType type, const ui::Rect& frame);
    virtual void itemAction(ui::Button& sender);
    void cancelAction();

    std::function<void(ShareType)> shareTypeSelected;
    std::shared_ptr<ui::Button> shareToFilesBtn;
    std::shared_ptr<ui::Button> shareByBtn;

    ui::Button& cancelBtn();
    ui::View& bgView();
    ui::Label& titleLabel();

private:
    std::shared_ptr<ui::Button> cancel;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::Label> title;
};
