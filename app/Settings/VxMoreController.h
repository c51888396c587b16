#pragma once

#include "ScreenBase/VxBaseViewController.h"
#include "Settings/MoreItemType.h"

#include <memory>

class CustomerServiceView;
class VxContactUsView;
class VxMoreItemView;
namespace ui {
class Button;
class GestureRecognizer;
class ScrollView;
} // namespace ui

// The More tab: its heading with the settings button, the customer-service strip for users in
// China (until they close it), the maker's other applications, the sharing, rating and
// bug-report rows and, in China, the filing number. Main thread only.
class VxMoreController : public VxBaseViewController
{
public:
    static constexpr double page_margin = 16.0;
    std::shared_ptr<VxContactUsView> contactUsView;
    std::shared_ptr<VxMoreItemView> recorderItem, quorellItem;
    std::shared_ptr<ui::ScrollView> contentScrollView;

    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    virtual void setupViews();
    virtual void setupHeader();
    virtual void setupMoreApps();
    virtual void setupSettingSection();
    // A new, empty feedback form on the bug-report topic; the previous one is dropped.
    virtual void reportBug();
    virtual void moreItemTapped(MoreItemType type);

    ui::Label& moreLabel();
    CustomerServiceView& customerServiceView();
    ui::Label& moreAppLabel();
    ui::Label& settingLabel();
    ui::Button& moreBtn();
    ui::Button& filingsLabel();

    void settingButtonAction();
    void tapMoreItemView(ui::GestureRecognizer& recognizer);
    void filingsAction();
    void closeCustomerService();

private:
    std::shared_ptr<VxMoreItemView> addRow(MoreItemType type, const std::string& title,
                                           const std::string& imageName, double y);
    std::shared_ptr<ui::View> addDivider(double y);

    std::shared_ptr<ui::Label> heading, appsHeading, settingsHeading;
    std::shared_ptr<CustomerServiceView> strip;
    std::shared_ptr<ui::Button> settingsButton, filings;
};
