#pragma once

#include "Model/VxMessageModel.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

// One row of the message list: the record's text with an icon, and a red dot while a reply is
// unread. Made with a frame; the list sets messageModel, then calls setupSubviews.
// Main thread only.
class VxMessageListItemView : public ui::Button
{
public:
    using ui::Button::Button;

    VxMessageModelPtr messageModel;

    virtual void setupSubviews();
    // Refreshes the dot and the icon after the record's read flag changed.
    virtual void updateReadState(bool read);

    ui::View& bgView();
    ui::ImageView& iconIv();
    ui::View& newMessageFlagView();
    ui::Label& msgTitleLabel();

private:
    bool unread() const;
    std::shared_ptr<ui::View> bg;
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::View> flag;
    std::shared_ptr<ui::Label> label;
};
