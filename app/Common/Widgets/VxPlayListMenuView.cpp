/*
 * Shows a titled bottom panel with an edit row and a delete row over a tappable background. All
 * three share the handler tapSelf, which tells them apart by the tag of the tapped view. Deleting
 * and tapping the background dismiss the host, while editing leaves it up so that the listener can
 * show the edit dialog in it.
 */
#include "Common/Widgets/VxPlayListMenuView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/controllers/ViewController.h"
#include "ui/gestures/TapGestureRecognizer.h"

using ui::Rect;

VxPlayListMenuView::VxPlayListMenuView(std::optional<std::string> title_,
                                       std::optional<int64_t> index_, const Rect& frame)
    : View(frame), title(std::move(title_)), index(index_)
{
}

// Placed by the bounds at first use, so the frame given to the constructor must already be the
// full one.
ui::View& VxPlayListMenuView::bgFuncView()
{
    if (!panel) {
        panel = std::make_shared<View>(
            Rect(0, bounds().height() - funcViewHeight, bounds().width(), funcViewHeight));
        panel->setBackgroundColor(colorFromHex("#0B0B0B"));
    }
    return *panel;
}

void VxPlayListMenuView::setupViews()
{
    setBackgroundColor(colorFromHex("#FFFFFF", 0.1));
    // Marks the background with the same value tapSelf falls back to, so a tap on it takes the
    // last branch and only dismisses.
    setTag(-1);
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxPlayListMenuView::tapSelf)));
    auto& p = bgFuncView();
    addSubview(p.sharedFromThis());
    titleLabel = std::make_shared<ui::Label>(Rect(0, 27, p.bounds().width(), 26));
    titleLabel->setFont(ui::Font::named("PingFangSC-Regular", 18));
    titleLabel->setTextColor(colorFromHex("#FFFFFF"));
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setText(title.value_or(""));
    p.addSubview(titleLabel);
    // Each piece starts where the one above ends: the title spans 27 to 53, so this row begins at
    // 53 and the dividing line at 53 plus the row height.
    auto edit = makeRow("Edit Playlist", "play_list_edit", kEditTag, titleLabel->frame().maxY());
    auto line = std::make_shared<View>(Rect(14, edit->frame().maxY(), bounds().width() - 28, 0.5));
    line->setBackgroundColor(colorFromHex("#FFFFFF", 0.5));
    p.addSubview(line);
    makeRow("Delete playlist", "play_list_delete", kDeleteTag, line->frame().maxY());
}

std::shared_ptr<ui::View> VxPlayListMenuView::makeRow(const std::string& text,
                                                      const std::string& icon, long tag, double y)
{
    auto& p = bgFuncView();
    auto row = std::make_shared<View>(Rect(0, y, bounds().width(), menu_item_height));
    row->setBackgroundColor(ui::Color::clear());
    row->setTag(tag);
    // The picture and the text share a centre line at 33: 23.5 plus half of 19, and 20 plus half
    // of 26. The text starts at x 61, which is 42 plus a gap of 19.
    auto image = std::make_shared<ui::ImageView>(Rect(23, 23.5, 19, 19));
    image->setImage(ui::Image::named(icon));
    row->addSubview(image);
    auto label =
        std::make_shared<ui::Label>(Rect(image->frame().maxX() + 19, 20, p.bounds().width(), 26));
    label->setFont(ui::Font::named("PingFangSC-Regular", 15));
    label->setTextColor(colorFromHex("#FFFFFF"));
    label->setText(text);
    row->addSubview(label);
    // Each row needs its own recognizer, because tapSelf reads the tag from the view the
    // recognizer is attached to.
    row->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxPlayListMenuView::tapSelf)));
    p.addSubview(row);
    return row;
}

void VxPlayListMenuView::dismissHost()
{
    if (auto host = parentController.lock()) host->dismiss(false);
}

void VxPlayListMenuView::tapSelf(ui::GestureRecognizer& recognizer)
{
    const long tag = recognizer.view() ? recognizer.view()->tag() : -1;
    // Locked before any dismissal, so the listener stays alive until it has been told. In
    // VxMenuController the listener is the very host being dismissed.
    auto listener = delegate.lock();
    if (tag == kEditTag) {
        // No dismissal here: VxMenuController hides this view and shows the edit dialog in the
        // same host.
        if (listener) listener->playListMenuItemSelected(index.value_or(0), false);
    } else if (tag == kDeleteTag) {
        dismissHost();
        if (listener) listener->playListMenuItemSelected(index.value_or(0), true);
    } else {
        dismissHost();
    }
}
