#pragma once

#include "Common/Widgets/TopicType.h"
#include "Model/VxMessageModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include "foundation/NotificationCenter.h"

#include <vector>

class CustomerServiceView;
class VxContactUsView;
class VxMessageListItemView;
class VxTitleView;
namespace ui {
class ScrollView;
}

// The message centre: the records of the message archive in archive order, the customer-service
// strip for users in China, and the write button that opens the feedback form.
// Main thread only.
class VxMessageListController : public VxBaseViewController
{
public:
    static constexpr double rowHeight = 76;

    VxMessageListController();
    ~VxMessageListController() override;
    void viewDidLoad() override;
    void backAction() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    std::shared_ptr<VxTitleView> titleView;
    std::shared_ptr<VxContactUsView> contactUsView;
    std::shared_ptr<ui::ScrollView> contentScrollView;
    std::vector<VxMessageModelPtr> messageModelArray;
    std::vector<std::shared_ptr<VxMessageListItemView>> messageItemViewArray;
    std::shared_ptr<ui::Button> writeButton;

    virtual void releaseViews();
    virtual void setupViews();
    virtual void setupTitleView();
    virtual void buildMessageItems();
    virtual void insertMessageItem(const VxMessageModelPtr& message);
    virtual void relayoutMessageItems();
    // Marks an unread reply read, stores it and opens the detail page.
    virtual void itemAction(VxMessageListItemView& row);
    virtual void showContactUs(TopicType topic);
    CustomerServiceView& customerServiceView();
    bool hasCustomerServiceView() const { return bool(strip); }

    void writeMsgAction();
    void reloadMessageData();
    void closeCustomerService();
    void insertSentMessage(const VxMessageModelPtr& message);

private:
    std::shared_ptr<VxMessageListItemView> makeRow(const VxMessageModelPtr& message, double y);
    void setContentHeight();
    std::shared_ptr<CustomerServiceView> strip;
    fnd::NotificationCenter::Token observer{};
    bool observing = false;
};
