/*
 * Shows an alert or an action sheet and runs at most one of its actions. Actions and text fields
 * are first only collected; viewWillAppear then builds the cards, labels and buttons once, and
 * viewDidLayoutSubviews places them on every later layout pass. Both steps use placementOrder, so
 * buttons are made and laid out in the same order. A tap, or Return in a lone text field, ends in
 * runAction, which dismisses the screen and calls the handler. An action or field added after the
 * first appearance gets no view.
 */
#include "ui/dialogs/AlertController.h"

#include "ui/Events.h"
#include "ui/GraphicsContext.h"
#include "ui/Strings.h"
#include "ui/Text.h"
#include "ui/app/DeviceProfile.h"

namespace ui {

namespace {

constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kSheetButtonHeight = 57;
const Color kSeparator = Color::gray(0.78);

} // namespace

AlertController::AlertController(std::string title, std::string message, AlertStyle s)
    : heading(std::move(title)), text(std::move(message)), style(s)
{
    // The presenter stays visible under this screen, whose own root view does the dimming.
    modalPresentationStyle = PresentationStyle::OverCurrentContext;
}

void AlertController::addAction(std::shared_ptr<AlertAction> a)
{
    if (a) actionList.push_back(std::move(a));
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure)
{
    if (style != AlertStyle::Alert) return; // action sheets take no text
    auto f = make<TextField>();
    f->setFont(Font::system(13));
    f->borderStyle = TextBorderStyle::RoundedRect;
    f->setBackgroundColor(Color::white());
    // Called at once and after the defaults are set, so the caller can replace them.
    if (configure) configure(*f);
    fields.push_back(std::move(f));
}

// Gives indices into actionList, not the actions. Two alert buttons stand side by side with Cancel
// first: [Delete, Cancel] gives 1, 0. Otherwise Cancel goes last: [Cancel, A, B] gives 1, 2, 0.
std::vector<size_t> AlertController::placementOrder() const
{
    std::vector<size_t> order, cancel;
    for (size_t i = 0; i < actionList.size(); ++i)
        (actionList[i]->style == AlertActionStyle::Cancel ? cancel : order).push_back(i);
    bool sideBySide = style == AlertStyle::Alert && actionList.size() == 2;
    if (sideBySide)
        order.insert(order.begin(), cancel.begin(), cancel.end());
    else
        order.insert(order.end(), cancel.begin(), cancel.end());
    return order;
}

void AlertController::runAction(size_t index)
{
    if (done || index >= actionList.size()) return;
    // Set before anything else, so a second tap during the closing animation does nothing.
    done = true;
    auto action = actionList[index];
    auto keep = shared_from_this();
    // The dismissal is requested before the handler runs, so a screen the handler presents in this
    // window waits until the animated closing ends.
    dismiss(true);
    if (action->handler) action->handler(*action);
}

// Finds a result only when exactly one action has the Default style; none or several give nullopt.
std::optional<size_t> AlertController::defaultAction() const
{
    std::optional<size_t> found;
    for (size_t i = 0; i < actionList.size(); ++i) {
        if (actionList[i]->style != AlertActionStyle::Default) continue;
        if (found) return std::nullopt;
        found = i;
    }
    return found;
}

// Presenting loads the view before this call, so building here still takes in actions added after
// loading.
void AlertController::viewWillAppear(bool)
{
    build();
}

void AlertController::build()
{
    if (built) return;
    built = true;
    View& root = view();
    root.setBackgroundColor(Color::black().withAlpha(0.4));
    auto makeCard = [&] {
        auto c = make<View>();
        c->setBackgroundColor(Color::gray(0.97));
        c->layer().setCornerRadius(style == AlertStyle::Alert ? 14 : 13);
        c->setClipsToBounds(true);
        root.addSubview(c);
        return c;
    };
    card = makeCard();
    card->setBackgroundColor(kSeparator); // shows as hairlines between the buttons
    header = make<View>();
    header->setBackgroundColor(Color::gray(0.97));
    card->addSubview(header);
    // Layout finds the labels again by tag: 1 is the title, 2 the message. An empty text makes no
    // label and takes no room.
    auto addLabel = [&](const std::string& t, Font f, long tag) {
        if (t.empty()) return;
        auto l = make<Label>();
        l->setText(t);
        l->setFont(f);
        l->setNumberOfLines(0);
        l->setTextAlignment(TextAlignment::Center);
        l->setTextColor(style == AlertStyle::Alert ? Color::black() : Color::gray(0.45));
        l->setTag(tag);
        card->addSubview(l);
    };
    addLabel(heading, Font::system(style == AlertStyle::Alert ? 17 : 13, FontWeight::Semibold), 1);
    addLabel(text, Font::system(13), 2);
    for (auto& f : fields)
        card->addSubview(f);
    for (size_t i : placementOrder()) {
        const auto& a = *actionList[i];
        auto b = make<Button>();
        b->setTitle(a.title);
        b->setTitleColor(a.style == AlertActionStyle::Destructive ? Color::rgba(1, 0.23, 0.19)
                                                                  : Color::systemBlue());
        b->titleLabel().setFont(Font::system(
            style == AlertStyle::Alert ? 17 : 20,
            a.style == AlertActionStyle::Cancel ? FontWeight::Semibold : FontWeight::Regular));
        b->setBackgroundColor(Color::gray(0.97));
        // The captured index stays right because actionList only grows at its end.
        b->addTarget(TouchUpInside, [this, i](Control&) { runAction(i); });
        bool apart = style == AlertStyle::ActionSheet && a.style == AlertActionStyle::Cancel;
        // The sheet's Cancel button gets a card of its own; layout recognises it by its superview.
        if (apart) {
            cancelCard = makeCard();
            cancelCard->addSubview(b);
        } else {
            card->addSubview(b);
        }
        placed.push_back(b);
    }
    // Return in the one field of an alert runs its default action, when it has just one.
    if (auto d = defaultAction(); d && fields.size() == 1)
        fields.front()->addTarget(EditingDidEndOnExit, [this, i = *d](Control&) { runAction(i); });
    if (!fields.empty()) fields.front()->becomeFirstResponder();
    root.setNeedsLayout();
}

void AlertController::viewDidLayoutSubviews()
{
    // Layout can run before build, when card and header are still null; build asks for a new pass
    // when it is done.
    if (!built) return;
    Rect b = view().bounds();
    DeviceProfile p = DeviceProfile::current();
    bool alert = style == AlertStyle::Alert;
    double width = alert ? kAlertWidth : std::min(b.width() - 16, 400.0);
    double y = 0;
    double pad = 16;
    for (long tag : {1L, 2L})
        if (auto* l = card->viewWithTag<Label>(tag)) {
            // The first label shown gets the large top margin, even if it is the message; a
            // message under a title gets 4. A lone alert title 20 high gives a header of 20 + 20 +
            // 20 = 60.
            y += tag == 1 || y == 0 ? (alert ? 20 : 14) : 4;
            Size s = l->sizeThatFits({width - 2 * pad, 1000});
            l->setFrame(Rect(pad, y, width - 2 * pad, s.height));
            y = l->frame().maxY();
        }
    for (auto& f : fields) {
        y += 12;
        f->setFrame(Rect(pad, y, width - 2 * pad, 26));
        y = f->frame().maxY();
    }
    if (y > 0) y += alert ? 20 : 14;
    header->setFrame(Rect(0, 0, width, y));
    double h = alert ? kButtonHeight : kSheetButtonHeight;
    auto order = placementOrder();
    bool sideBySide = alert && order.size() == 2;
    double cancelY = 0;
    for (size_t k = 0; k < placed.size(); ++k) {
        Button& btn = *placed[k];
        if (btn.superview() != card.get()) {
            btn.setFrame(Rect(0, 0, width, h));
            cancelY = h;
            continue;
        }
        if (sideBySide) {
            // Half a point is left free between the buttons for the card's colour to show: at
            // width 270 each is 134.75 wide and the second starts at 135.25.
            double half = (width - 0.5) / 2;
            btn.setFrame(Rect(k == 0 ? 0 : half + 0.5, y + 0.5, half, h));
        } else {
            btn.setFrame(Rect(0, y + 0.5, width, h));
            y += h + 0.5;
        }
    }
    // Side by side buttons share one row, so its height is added once, after the loop.
    if (sideBySide) y += h + 0.5;
    if (alert) {
        card->setFrame(Rect(b.midX() - width / 2, b.midY() - y / 2, width, y));
        return;
    }
    // Stacks upwards from the bottom. With height 667 and no inset, bottom is 659; the Cancel card
    // spans 602 to 659 and the main card ends at 594, 8 points above it.
    double bottom = b.height() - p.bottomInset - 8;
    if (cancelCard) {
        cancelCard->setFrame(Rect(b.midX() - width / 2, bottom - cancelY, width, cancelY));
        bottom -= cancelY + 8;
    }
    card->setFrame(Rect(b.midX() - width / 2, bottom - y, width, y));
}

} // namespace ui
