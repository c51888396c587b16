#pragma once

#include "ui/Button.h"
#include "ui/Label.h"

#include <functional>
#include <string>

// The strip with the customer-service account and a button that copies it. The host hides it
// and remembers the choice when viewClosed is called. Main thread only.
class CustomerServiceView : public ui::Button
{
public:
    using ui::Button::Button;
    void setupViews() override;

    // The account shown and copied (configuration).
    static std::string accountId();

    std::function<void()> viewClosed;
    void closeAction();
    void copyAction();

    ui::View& bgView();
    ui::Button& closeBtn();
    ui::Label& csTitleLabel();
    ui::Label& wechatValueLabel();
    ui::Button& copyBtn();

private:
    std::shared_ptr<ui::View> bg;
    std::shared_ptr<ui::Button> close;
    std::shared_ptr<ui::Label> caption;
    std::shared_ptr<ui::Label> value;
    std::shared_ptr<ui::Button> copy;
};
