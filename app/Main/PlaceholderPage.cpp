/*
 * Fills a page from top to bottom with a close button, a centred heading and a grey line, all
 * placed relative to the status bar. The grey line's label goes back to the caller, who can change
 * its text later.
 */
#include "Main/PlaceholderPage.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"

std::shared_ptr<ui::Label> setupPlaceholderPage(VxBaseViewController& page,
                                                const std::string& title, const std::string& line)
{
    page.view().setBackgroundColor(colorFromHex("#1F1F1F"));
    page.setTitle(title);
    const double top = statusBarHeight();
    auto close = std::make_shared<ui::Button>(ui::Rect(pageMargin, top, 44, 44));
    close->setImage(ui::Image::named("close_white"));
    // The button sits in the page's own view, so a strong pointer in its handler would form a
    // cycle and keep the page alive.
    std::weak_ptr<ui::ViewController> weak = page.weak_from_this();
    close->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock()) static_cast<VxBaseViewController&>(*strong).backAction();
    });
    page.view().addSubview(close);
    auto heading =
        ui::make<ui::Label>(ui::Rect(pageMargin, top + 50, screenWidth() - 2 * pageMargin, 30));
    heading->setTextColor(ui::Color::white());
    heading->setTextAlignment(ui::TextAlignment::Center);
    heading->setFont(ui::Font::named("PingFangSC-Medium", 18));
    heading->setText(title);
    page.view().addSubview(heading);
    auto label =
        ui::make<ui::Label>(ui::Rect(pageMargin, top + 90, screenWidth() - 2 * pageMargin, 30));
    label->setTextColor(ui::Color::gray(0.7));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(line);
    page.view().addSubview(label);
    return label;
}
