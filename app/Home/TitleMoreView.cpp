/*
 * Lays out a section's title and its show-all link, and passes taps on the link to the delegate.
 * refreshView may be called repeatedly: the two subviews are created once and later calls only
 * update the texts and the title's frame.
 */
#include "Home/TitleMoreView.h"

#include "Common/Widgets/ShowAllView.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"

namespace {
constexpr double margin = 15;
constexpr double showAllWidth = 110;
} // namespace

void TitleMoreView::refreshView()
{
    const ui::Rect b = bounds();
    if (!titleLabel) {
        titleLabel = std::make_shared<ui::Label>();
        titleLabel->setFont(ui::Font::named("PingFangSC-Medium", 18));
        titleLabel->setTextColor(
            colorHexInit(VxDarkUtils::shared().isDark() ? "#FFFFFF" : "#222222"));
        addSubview(titleLabel);
    }
    if (!moreView) {
        moreView = ui::make<ShowAllView>(
            ui::Rect(b.width() - margin - showAllWidth, 0, showAllWidth, b.height()));
        moreView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            ui::weakTarget(*this, &TitleMoreView::showAllActionWithRecognizer)));
        moreView->setUserInteractionEnabled(true);
        addSubview(moreView);
    }
    // The title gets what the link and the two margins leave. In a row 375 wide that is 375 - 30 -
    // 110 = 235, so it runs from 15 to 250, where the link begins.
    titleLabel->setFrame(ui::Rect(margin, 0, b.width() - 2 * margin - showAllWidth, b.height()));
    titleLabel->setText(title.value_or(""));
    moreView->showAllLabel().setText(showAllText.value_or(""));
}

void TitleMoreView::showAllActionWithRecognizer(ui::GestureRecognizer&)
{
    // Sends the title as it is at the time of the tap, absent if none was set.
    if (auto d = delegate.lock()) d->functionClick(title);
}
