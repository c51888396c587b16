#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include <memory>
#include <optional>
#include <string>

class VxTitleView;
namespace ui {
class WebView;
}

// The in-app page for one web address: its own title bar whose back control closes the page,
// and the address with a button that opens it in the desktop's browser. A caller that pushes
// the page sets isPush before the view loads; the page then has no title bar and fills the
// view. Main thread only.
class VxWebViewController : public VxBaseViewController
{
public:
    VxWebViewController(std::optional<std::string> urlString, const std::string& title);

    std::shared_ptr<VxTitleView> titleView;
    std::shared_ptr<ui::WebView> webView;
    std::optional<std::string> urlString;
    bool isPush = false;

    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    virtual void setupWebView();
    virtual void setupTitleView();
    // Pops the page from its navigation screen, when it has one.
    void goback();
};
