/*
 * Builds a dark search field and turns its control events into delegate calls. setupViews creates
 * the inner text field, so it has to run before the placeholder or the text is read or set. Typing
 * and setText both end in textChanged, which drops repeats by comparing with the last reported
 * value, while the end of editing is reported without that check.
 */
#include "Home/QueryTextField.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/text/TextField.h"

namespace {

// Gives the delegate an absent value instead of an empty string.
std::optional<std::string> reported(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

QueryTextField::QueryTextField(const ui::Rect& frame) : ui::View(frame) {}

void QueryTextField::setupViews()
{
    setBackgroundColor(ui::Color::clear());
    textField = ui::make<ui::TextField>(bounds());
    textField->setBackgroundColor(colorFromHex("#414141"));
    textField->setTextColor(ui::Color::white());
    textField->placeholderColor = ui::Color::gray(0.55);
    textField->layer().setCornerRadius(10);
    textField->setClipsToBounds(true);
    textField->returnKeyType = ui::ReturnKeyType::Search;

    auto left = ui::make<ui::View>(ui::Rect(0, 0, 36, 50));
    auto icon = ui::make<ui::ImageView>(ui::Rect(8, 15, 20, 20));
    icon->setImage(ui::Image::named("search_icon"));
    left->addSubview(icon);
    left->setUserInteractionEnabled(false);
    textField->setLeftView(left);
    textField->leftViewMode = ui::ViewMode::Always;

    // The handlers are stored in the text field, which this view owns; a strong pointer in them
    // would keep both alive for good.
    std::weak_ptr<ui::View> weak = sharedFromThis();
    textField->addTarget(ui::EditingChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<QueryTextField&>(*self).textChanged();
    });
    textField->addTarget(ui::EditingDidEnd, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<QueryTextField&>(*self).editingEnded();
    });
    // Listening for Return makes it end editing.
    textField->addTarget(ui::EditingDidEndOnExit, [](ui::Control&) {});
    addSubview(textField);
}

void QueryTextField::setPlaceholder(const std::string& text)
{
    textField->setPlaceholder(text);
}

void QueryTextField::setText(const std::string& text)
{
    textField->setText(text);
    textChanged();
}

const std::string& QueryTextField::text() const
{
    return textField->text();
}

void QueryTextField::textChanged()
{
    auto now = reported(textField->text());
    // lastReported starts out absent, so setting "" on a fresh field reports nothing, and setting
    // "a" twice reports once.
    if (now == lastReported) return;
    // Stored before the delegate is told, so a listener that sets the same text again from its
    // callback stops at the check above.
    lastReported = now;
    if (auto d = delegate.lock()) d->textFieldChanged(TextFieldEvent::Text_Change, now);
}

void QueryTextField::editingEnded()
{
    if (auto d = delegate.lock())
        d->textFieldChanged(TextFieldEvent::Input_finish, reported(text()));
}
