/*
 * Shows a dimmed layer with a bottom panel of evenly spaced tiles and turns a tap into an event
 * for the delegate. setupItems rebuilds the tiles from dataArray, so it must run again after that
 * list changes. Both setup methods reach the panel through bgView, which creates it on first use.
 */
#include "EditAudio/AddMenuView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"

using ui::Rect;

namespace {

constexpr double tileWidth = 80;

} // namespace

void AddMenuView::setupViews()
{
    setBackgroundColor(colorFromHex("#000000", 0.3));
    addSubview(bgView().sharedFromThis());
    addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(ui::weakTarget(*this, &AddMenuView::tapSelf)));
    setUserInteractionEnabled(true);
}

ui::View& AddMenuView::bgView()
{
    if (!panel) {
        // The frame comes from the bounds at first use and is not updated here, so the view needs
        // its size before that.
        const Rect b = bounds();
        panel = ui::make<ui::View>(Rect(0, b.height() - kPanelHeight, b.width(), kPanelHeight));
        panel->setBackgroundColor(colorFromHex("#1F1F1F"));
        panel->layer().setCornerRadius(12);
        panel->layer().setMaskedCorners(ui::CornerTopLeft | ui::CornerTopRight);
        panel->setUserInteractionEnabled(true);
    }
    return *panel;
}

void AddMenuView::setupItems()
{
    for (auto& t : tiles)
        t->removeFromSuperview();
    tiles.clear();
    const double width = bgView().bounds().width();
    const double n = double(dataArray.size());
    // Equal gaps between and beside the tiles: a width of 400 with four tiles gives (400 - 320) /
    // 5 = 16. The check avoids a needless layout for an empty list.
    const double gap = n > 0 ? (width - n * tileWidth) / (n + 1) : 0;
    double x = gap;
    for (const auto& item : dataArray) {
        auto tile = ui::make<ui::View>(Rect(x, 30, tileWidth, 94));
        auto icon = ui::make<ui::ImageView>(Rect((tileWidth - 44) / 2, 0, 44, 44));
        icon->setImage(ui::Image::named(item.iconName));
        icon->setUserInteractionEnabled(false);
        tile->addSubview(icon);
        // Two lines, so that a long title wraps rather than being cut.
        auto label = ui::make<ui::Label>(Rect(0, 54, tileWidth, 40));
        label->setNumberOfLines(2);
        label->setText(item.title);
        label->setFont(ui::Font::named("PingFangSC-Regular", 13));
        label->setTextColor(colorFromHex("FEFEFF"));
        label->setTextAlignment(ui::TextAlignment::Center);
        tile->addSubview(label);
        tile->setTag(long(item.type));
        // The view holds the tile and the tile its recognizer, so a strong reference here would
        // form a cycle.
        std::weak_ptr<ui::View> weak = sharedFromThis();
        const Add_Menu_Code code = item.type;
        tile->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak, code](ui::GestureRecognizer&) {
                if (auto v = weak.lock()) static_cast<AddMenuView&>(*v).itemTapped(code);
            }));
        tile->setUserInteractionEnabled(true);
        bgView().addSubview(tile);
        tiles.push_back(tile);
        x += tileWidth + gap;
    }
}

void AddMenuView::tapSelf(ui::GestureRecognizer& recognizer)
{
    // The recognizer covers the whole layer, so taps on the panel between tiles are ignored here.
    if (bgView().bounds().contains(recognizer.locationIn(&bgView()))) return;
    setHidden(true);
}

void AddMenuView::itemTapped(Add_Menu_Code code)
{
    setHidden(true);
    if (auto d = delegate.lock()) d->transfer(PurperEvent::addMenuClick(code));
}
