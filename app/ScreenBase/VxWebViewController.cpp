/*
 * Builds a dark page from a title bar and a web view, then loads the address into it. The bar
 * comes first because the web view starts at its lower edge. The bar's back control dismisses the
 * page, while goback pops it from a navigation screen.
 */
#include "ScreenBase/VxWebViewController.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxTitleView.h"

#include "ui/Color.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/WebView.h"

using ui::Rect;

VxWebViewController::VxWebViewController(std::optional<std::string> url, const std::string& title)
    : urlString(std::move(url))
{
    // Set this early because setupTitleView reads title() when it builds the bar.
    setTitle(title);
}

void VxWebViewController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    // Creates webView, so it has to run before the load.
    setupWebView();
    // An address that is no web address offers nothing to open.
    webView->load(urlString.value_or(""));
}

void VxWebViewController::applyTheme(const std::string&, const std::string&)
{
    // The title bar is white on the dark page in both themes.
    VxBaseViewController::applyTheme("1F1F1F", "1F1F1F");
}

void VxWebViewController::setupTitleView()
{
    titleView = ui::make<VxTitleView>(Rect(0, statusBarHeight(), view().frame().width(), 50),
                                      title(), weak_from_this());
    titleView->titleLabel().setTextColor(colorFromHex("#FFFFFF"));
    view().addSubview(titleView);
    // The page owns the bar and the bar holds this closure; a strong pointer here would keep the
    // page alive in a cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    titleView->backClicked = [weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    };
}

void VxWebViewController::setupWebView()
{
    setupTitleView();
    if (isPush) {
        titleView->setHidden(true);
        // The hidden bar also shrinks to height 0 at y 0, so top below becomes 0. With a status
        // bar of 20 it would otherwise be 70.
        Rect f = titleView->frame();
        titleView->setFrame(Rect(f.minX(), 0, f.width(), 0));
    }
    const double top = titleView->frame().maxY();
    webView = ui::make<ui::WebView>();
    webView->setFrame(Rect(0, top, view().frame().width(), view().frame().height() - top));
    // A navigation screen sizes a pushed page after it has loaded.
    webView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    view().addSubview(webView);
}

void VxWebViewController::goback()
{
    if (auto* nav = navigationController()) (void)nav->popViewController(true);
}
