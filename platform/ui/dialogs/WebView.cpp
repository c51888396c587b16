/*
 * Shows an address with a button that hands it to the desktop instead of rendering the page.
 * Calling load stores the address, decides whether it names a bundled file and enables the button
 * to match. Both a tap and a direct call to openInBrowser then rely on that enabled state. The
 * labels and button are created in setupViews, which has to run before load or layout.
 */
#include "ui/dialogs/WebView.h"

#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "media/FileUrl.h"
#include "ui/app/Application.h"

#include <filesystem>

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

namespace {

// The file a file address names when it is one of the app's own resources, else empty.
std::string bundledFile(const std::string& url)
{
    if (url.rfind("file://", 0) != 0) return {};
    std::error_code ec;
    // Resolving links and ".." first means a path that climbs out of the resources is compared by
    // where it really ends up.
    const auto file = std::filesystem::weakly_canonical(media::pathOfFileUrl(url), ec);
    const auto root = std::filesystem::weakly_canonical(fnd::Bundle::main().resourcesPath(), ec);
    // The second call overwrites ec, so a failure of the first one shows as an empty file path.
    if (ec || file.empty() || root.empty() || !std::filesystem::is_regular_file(file, ec))
        return {};
    // Comparing whole path components keeps a sibling out: with root /app/res, the file
    // /app/res2/x differs at res2, though its text starts the same.
    auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return r == root.end() ? file.string() : std::string();
}

} // namespace

void WebView::load(const std::string& url)
{
    address = url;
    shown->setText(url);
    localFile = bundledFile(url);
    // Other schemes, and files outside the resources, leave the button disabled. The prefix test
    // is case-sensitive.
    open->setEnabled(!localFile.empty() ||
                     (Application::shared().canOpenUrl(url) &&
                      (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)));
}

bool WebView::openInBrowser()
{
    if (!open->isEnabled()) return false;
    if (!localFile.empty()) return Application::shared().openFile(localFile);
    return Application::shared().openUrl(address);
}

void WebView::layoutSubviews()
{
    Rect b = bounds();
    // Centres the group roughly: at height 600 the note starts at 230, the address at 260 and the
    // button at 300.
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
