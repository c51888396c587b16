/*
 * Builds a bottom panel of tappable rows and reports the chosen row's code and title to a weakly
 * held delegate. The rows and the full-screen layer share one tap handler, which tells them apart
 * by view tag. The format row is different: a tap swaps its content for a strip of format buttons,
 * and the button chosen there is what gets reported. Choosing a row or a new format hides the
 * sheet through setHidden, which also restores the format row.
 */
#include "Common/Widgets/BottomMenuView.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <cmath>

using ui::Rect;

namespace {

// Nothing stays nothing, so an unset format matches no button title.
std::optional<std::string> lowered(const std::optional<std::string>& s)
{
    if (!s) return std::nullopt;
    return VxTools::lowercased(*s);
}

} // namespace

const std::vector<std::string>& BottomMenuView::formatTitles()
{
    static const std::vector<std::string> titles{"AAC", "WAV", "MP3", "FLAC", "CAF"};
    return titles;
}

BottomMenuView::BottomMenuView(BtnDataList buttons, bool belowNavigationBar)
    : View(Rect(0, 0, screenWidth(), screenHeight())), btnItems(std::move(buttons)),
      placeBelowNavigationBar(belowNavigationBar), built(true)
{
}

// built stays false here, which makes setupViews return at once.
BottomMenuView::BottomMenuView(const Rect& frame) : View(frame) {}

BottomMenuView::~BottomMenuView()
{
    fnd::log("BottomMenuView deinit...");
    for (auto& l : labelArray)
        l->removeFromSuperview();
    for (auto& v : itemViewArray)
        v->removeFromSuperview();
    for (auto& b : formatBtn)
        b->removeFromSuperview();
}

// Creates the panel on first call, so setupViews and setupMenuItems can both use it without caring
// which comes first.
ui::View& BottomMenuView::menuBackView()
{
    if (!backView) backView = std::make_shared<View>();
    return *backView;
}

void BottomMenuView::setupViews()
{
    if (!built) return;
    addSubview(menuBackView().sharedFromThis());
    size_t n = btnItems ? btnItems->size() : 0;
    // Each row is 65 high with 1 point for the separator, and the last row has no separator: three
    // rows give 66 * 3 - 1 = 197.
    double height = kRowPitch * double(n) - 1;
    double bottom =
        placeBelowNavigationBar ? screenHeight() - navigationBarHeight() : screenHeight();
    menuBackView().setFrame(
        Rect(0, std::floor(bottom) - height, std::floor(screenWidth()), height));
    setupMenuItems();
}

void BottomMenuView::setupMenuItems()
{
    setBackgroundColor(colorFromHex("FFFFFF", 0.1));
    menuBackView().setBackgroundColor(colorFromHex("#1F1F1F"));
    // The recognizers hang on views this sheet owns, so their callback holds it weakly to avoid an
    // ownership cycle.
    std::weak_ptr<View> weak = sharedFromThis();
    auto action = [weak](ui::GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<BottomMenuView>(weak.lock()))
            self->menuItemAction(g);
    };
    double width = std::floor(bounds().width());
    const BtnDataList items = btnItems.value_or(BtnDataList{});
    double y = 0;
    for (size_t i = 0; i < items.size(); ++i, y += kRowPitch) {
        const BtnData& item = *items[i];
        auto row = std::make_shared<View>(Rect(0, y, width, kRowHeight));
        row->setBackgroundColor(colorFromHex("#1F1F1F"));
        // The tag carries the row's code to menuItemAction; a row without a code gets 0.
        row->setTag(long(item.code.value_or(0)));
        menuBackView().addSubview(row);
        itemViewArray.push_back(row);
        // Fills the one point left between two rows, so the last row gets none.
        if (i + 1 < items.size()) {
            auto sep = std::make_shared<View>(Rect(20, y + kRowHeight, width - 40, 1));
            sep->setBackgroundColor(colorFromHex("#333333"));
            menuBackView().addSubview(sep);
        }
        auto icon = std::make_shared<ui::ImageView>(Rect(20, (kRowHeight - 20) / 2, 20, 20));
        if (item.icon) icon->setImage(ui::Image::named(*item.icon));
        row->addSubview(icon);
        auto label = std::make_shared<ui::Label>();
        if (item.icon) {
            // Starts to the right of the icon, which ends at 40; 22.5 centres the 20-point label
            // in the 65-point row.
            label->setFrame(Rect(60, 22.5, width - 60, 20));
            label->setTextAlignment(ui::TextAlignment::Left);
        } else {
            label->setFrame(Rect(0, 22.5, width, 20));
            label->setTextAlignment(ui::TextAlignment::Center);
        }
        label->setFont(ui::Font::named("PingFangSC-Regular", 15));
        label->setTextColor(colorFromHex(VxDarkUtils::shared().isDark() ? "#FEFEFF" : "#333333"));
        label->setText(item.name.value_or(""));
        row->addSubview(label);
        labelArray.push_back(label);
        row->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(action));
        row->setUserInteractionEnabled(true);
    }
    setUserInteractionEnabled(true);
    // Marks the layer itself for menuItemAction. A row must not use -1 as its code, or its tap
    // would count as one on the blank area.
    setTag(-1);
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(action));
}

void BottomMenuView::report(int64_t code, const std::string& title)
{
    // When the delegate is gone the choice is dropped.
    if (auto d = delegate.lock()) d->menuItemSelected(code, title);
}

void BottomMenuView::menuItemAction(ui::GestureRecognizer& recognizer)
{
    View* v = recognizer.view();
    // A tap on the blank area either hides the sheet without a report or, with tapBlankClose off,
    // reports the cancel code and leaves the sheet showing.
    if (!v || v->tag() == -1) {
        if (tapBlankClose)
            setHidden(true);
        else
            report(kCancelCode, "Cancel");
        return;
    }
    // Opening the strip is not yet a choice: the sheet stays visible and nothing is reported until
    // buttonAction.
    if (v->tag() == kFormatCode) {
        setupFormatButtons(*v);
        return;
    }
    std::string title;
    // The reported title is the row's first label as shown, and stays empty if the row has none.
    for (const auto& sub : v->subviews())
        if (auto* l = dynamic_cast<ui::Label*>(sub.get())) {
            title = l->shownText();
            break;
        }
    auto code = v->tag();
    // Hidden before the report, so a delegate that shows the sheet again from its callback is not
    // overruled.
    setHidden(true);
    report(code, title);
}

void BottomMenuView::setupFormatButtons(ui::View& row)
{
    // Hides the row's icon and label to make room for the buttons; setHidden brings them back.
    for (const auto& sub : row.subviews())
        sub->setHidden(true);
    double rowHeight = row.bounds().height();
    // The buttons are built once and reused: setHidden only takes them out of the row, while
    // formatBtn keeps them alive.
    if (formatBtn.empty()) {
        // Five buttons share the width left by four 1-point gaps: 375 points give 74.2 each, and 5
        // * 74.2 + 4 = 375.
        double w = (screenWidth() - 4) / 5;
        std::weak_ptr<View> weak = sharedFromThis();
        for (size_t i = 0; i < 5; ++i) {
            auto b = std::make_shared<ui::Button>(Rect(double(i) * (w + 1), 0, w, rowHeight));
            b->setTitle(formatTitles()[i], ui::StateNormal);
            b->setTitleColor(colorFromHex("FFFFFF"), ui::StateNormal);
            b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
            b->addTarget(ui::TouchUpInside, [weak](ui::Control& sender) {
                if (auto self = std::static_pointer_cast<BottomMenuView>(weak.lock()))
                    self->buttonAction(static_cast<ui::Button&>(sender));
            });
            formatBtn.push_back(b);
            if (i < 4) {
                auto sep = std::make_shared<View>(
                    Rect(b->frame().maxX() + 1, (rowHeight - 10) / 2, 1, 10));
                sep->setBackgroundColor(colorFromHex("FFFFFF", 0.2));
                formatSplitView.push_back(sep);
            }
        }
    }
    // Worked out at each opening, so a changed currentFormat is followed. Case is ignored: "mp3"
    // greys out the MP3 button.
    auto current = lowered(currentFormat);
    for (auto& b : formatBtn) {
        bool same = lowered(b->title(ui::StateNormal)) == current;
        b->setTitleColor(colorFromHex(same ? "#777777" : "#FFFFFF"), ui::StateNormal);
        row.addSubview(b);
    }
    for (auto& s : formatSplitView)
        row.addSubview(s);
}

void BottomMenuView::buttonAction(ui::Button& formatButton)
{
    auto title = formatButton.titleLabel().shownText();
    // A tap on the format already in use does nothing, and the strip stays open.
    if (lowered(currentFormat) == lowered(std::optional<std::string>(title))) return;
    setHidden(true);
    VxCommonHud::showLoading("");
    // The delayed block holds the delegate and not the sheet, so the choice still arrives if the
    // sheet is destroyed within the 0.1 seconds. The delegate is held weakly and is not kept alive
    // by the wait.
    std::weak_ptr<VxMenuDelegate> listener = delegate;
    fnd::mainQueue().asyncAfter(0.1, [listener, title] {
        if (auto d = listener.lock()) d->menuItemSelected(kFormatCode, title);
    });
}

void BottomMenuView::hiddenMenuView()
{
    setHidden(true);
}

void BottomMenuView::setHidden(bool hidden)
{
    View::setHidden(hidden);
    // Showing needs no further work, because the last hiding already reset the format row.
    if (!hidden) return;
    // The buttons and their separators leave the row first, so the loop below, which unhides
    // whatever the row still holds, brings back just its icon and label.
    for (auto& b : formatBtn)
        b->removeFromSuperview();
    for (auto& s : formatSplitView)
        s->removeFromSuperview();
    for (auto& row : itemViewArray)
        if (row->tag() == kFormatCode)
            for (const auto& sub : row->subviews())
                sub->setHidden(false);
}
