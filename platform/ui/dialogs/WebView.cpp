#include "ui/dialogs/WebView.h"

#include "foundation/Log.h"
#include "ui/app/Application.h"

namespace ui {

void WebView::setupViews()
{
    setBackgroundColor(Color::white());
    note = make<Label>();
    note->setText("This page opens in your web browser.");
    note->setFont(Font::system(15));
    note->setTextColor(Color::gray(0.1)); // the page is white in the dark theme too
    shown = make<Label>();
    shown->setFont(Font::system(13));
    shown->setTextColor(Color::gray(0.45));
    shown->setLineBreakMode(LineBreakMode::TruncateMiddle);
    for (auto& l : {note, shown}) {
        l->setTextAlignment(TextAlignment::Center);
        addSubview(l);
    }
    open = make<Button>();
    open->setTitle("Open in Browser");
    open->setTitleColor(Color::white());
    open->setBackgroundColor(Color::systemBlue());
    open->layer().setCornerRadius(8);
    open->setEnabled(false); // until an address is loaded
    open->addTarget(TouchUpInside, [this](Control&) { openInBrowser(); });
    addSubview(open);
}

void WebView::load(const std::string& url)
{
    address = url;
    shown->setText(url);
    open->setEnabled(Application::shared().canOpenUrl(url) &&
                     (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0));
}

bool WebView::openInBrowser()
{
    if (!open->isEnabled()) return false;
    return Application::shared().openUrl(address);
}

void WebView::layoutSubviews()
{
    Rect b = bounds();
    double y = b.height() / 2 - 70;
    note->setFrame(Rect(20, y, b.width() - 40, 22));
    shown->setFrame(Rect(20, y + 30, b.width() - 40, 20));
    open->setFrame(Rect(b.midX() - 100, y + 70, 200, 44));
}

void requestStoreReview()
{
    fnd::log("store review: asked (no review prompt on this system)");
}

void hapticTick()
{
    fnd::log("haptic: tick");
}

} // namespace ui
