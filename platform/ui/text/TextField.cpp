/*
 * Shows one line of editable text in a control and scrolls it sideways when it is too long.
 * Typing, keys and taps are handed to a TextEditor, which holds the text and selection and calls
 * back here to ask the delegate and, after an edit, to scroll, redraw and send EditingChanged.
 * Drawing, hit testing and the caret rectangle share textOrigin and style, so they agree on where
 * each character sits. scrollToCaret keeps scrollX in step and has to run after the text or caret
 * changes.
 */
#include "ui/text/TextField.h"

#include "ui/GraphicsContext.h"
#include "ui/Path.h"
#include "ui/Strings.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kRoundedPadding = 7;
const Color kBorderColor = Color::fromRgb(0xC6C6C8);

} // namespace

TextField::TextField() : TextField(Rect()) {}

TextField::TextField(const Rect& frame) : Control(frame)
{
    // With no delegate, or one already destroyed, edits are allowed. Both callbacks capture this,
    // so they are tied to this one object and its address.
    editor.shouldChange = [this](TextRange r, const std::string& s) {
        auto d = fieldDelegate.lock();
        return !d || d->textFieldShouldChange(*this, r, s);
    };
    editor.didChange = [this] {
        scrollToCaret();
        setNeedsDisplay();
        sendActions(EditingChanged);
    };
}

void TextField::setText(std::string t)
{
    // The editor makes no callbacks for this call, so scrolling and redrawing happen here and
    // EditingChanged is not sent.
    editor.setText(std::move(t));
    scrollToCaret();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string p)
{
    placeholderText = std::move(p);
    setNeedsDisplay();
}

void TextField::setFont(const Font& f)
{
    textFont = f;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(Color c)
{
    color = c;
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> v)
{
    // The old view leaves the hierarchy before its pointer is replaced; null just removes it.
    if (left) left->removeFromSuperview();
    left = std::move(v);
    if (left) addSubview(left);
    setNeedsLayout();
}

void TextField::setSelectedRange(TextRange r)
{
    editor.setSelection(r);
    scrollToCaret();
    setNeedsDisplay();
}

TextStyle TextField::style() const
{
    // Carries no alignment: textOrigin shifts the whole line instead, and the caret and hit
    // testing shift with it.
    TextStyle s{textFont};
    s.lines = 1;
    s.lineBreak = LineBreakMode::Clip;
    return s;
}

// A rounded field 200 wide with a visible left view 20 wide gives x 27 and width 166: 7 off each
// side, then 20 off the left. A hidden left view takes no room.
Rect TextField::textRect() const
{
    Rect r = bounds();
    if (borderStyle == TextBorderStyle::RoundedRect) r = r.insetBy(kRoundedPadding, 0);
    if (left && !left->isHidden()) {
        double w = left->frame().width();
        r = Rect(r.x() + w, r.y(), std::max(0.0, r.width() - w), r.height());
    }
    return r;
}

Point TextField::textOrigin() const
{
    Rect r = textRect();
    double w = editor.measure(style()).width;
    double x = r.x() - scrollX;
    // Alignment matters only while the text fits: text 40 wide in an area of 100 starts 30 in when
    // centred and 60 in when right aligned. Longer text is placed by scrollX alone.
    if (w <= r.width()) {
        if (textAlignment == TextAlignment::Center) x = r.x() + (r.width() - w) / 2;
        else if (textAlignment == TextAlignment::Right) x = r.maxX() - w;
    }
    return {x, r.y() + (r.height() - textFont.lineHeight()) / 2};
}

void TextField::scrollToCaret()
{
    Rect r = textRect();
    double w = editor.measure(style()).width;
    if (w <= r.width()) {
        scrollX = 0;
        return;
    }
    double caretX = editor.caretRect({0, 0}, style()).x();
    // In an area 100 wide, text 150 wide with the caret at its end gives scrollX 52, which leaves
    // 2 for the caret. Moving the caret back to 30 lowers scrollX to 30.
    if (caretX - scrollX > r.width() - 2) scrollX = caretX - r.width() + 2;
    if (caretX < scrollX) scrollX = caretX;
    scrollX = std::clamp(scrollX, 0.0, w - r.width() + 2);
}

void TextField::layoutSubviews()
{
    // A field given its text before its size scrolls anew once it has one.
    scrollToCaret();
    if (!left) return;
    bool shown = leftViewMode == ViewMode::Always ||
                 (leftViewMode == ViewMode::WhileEditing && editing) ||
                 (leftViewMode == ViewMode::UnlessEditing && !editing);
    left->setHidden(!shown);
    Rect f = left->frame();
    left->setFrame(Rect(0, (bounds().height() - f.height()) / 2, f.width(), f.height()));
}

bool TextField::canBecomeFirstResponder() const
{
    if (!isEnabled()) return false;
    auto d = fieldDelegate.lock();
    return !d || d->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder()
{
    // Keeps the field alive while handlers run, as they may drop the last other reference. It must
    // therefore be owned by a shared_ptr.
    auto keep = sharedFromThis();
    editing = true;
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = fieldDelegate.lock()) d->textFieldDidBeginEditing(*this);
    sendActions(EditingDidBegin);
}

void TextField::didResignFirstResponder()
{
    auto keep = sharedFromThis();
    editing = false;
    editor.setMarkedText("", 0); // an unfinished composition is dropped
    scrollX = 0;
    setNeedsLayout();
    setNeedsDisplay();
    if (auto d = fieldDelegate.lock()) d->textFieldDidEndEditing(*this);
    sendActions(EditingDidEnd);
}

void TextField::insertText(const std::string& t)
{
    auto keep = sharedFromThis();
    editor.insert(t);
    setNeedsDisplay();
}

void TextField::setMarkedText(const std::string& t, int cursor)
{
    editor.setMarkedText(t, cursor);
    scrollToCaret();
    setNeedsDisplay();
}

bool TextField::keyDown(const KeyEvent& e)
{
    auto keep = sharedFromThis();
    switch (editor.key(e)) {
    case TextEditor::KeyResult::Ignored: return false;
    case TextEditor::KeyResult::Handled:
        // Moving the caret changes no text, so the scroll cannot be left to didChange.
        scrollToCaret();
        setNeedsDisplay();
        return true;
    case TextEditor::KeyResult::Return: {
        auto d = fieldDelegate.lock();
        if (d && !d->textFieldShouldReturn(*this)) return true;
        // Looked up before sending, because a handler may remove its own target.
        bool listened = hasTargets(EditingDidEndOnExit);
        sendActions(EditingDidEndOnExit);
        if (listened) resignFirstResponder();
        return true;
    }
    }
    return false;
}

Rect TextField::textInputRect() const
{
    return editor.caretRect(textOrigin(), style());
}

void TextField::touchesEnded(const Touches& t)
{
    // Read first, since the base class may end tracking while it handles the touch.
    bool wasTracking = isTracking();
    Control::touchesEnded(t);
    if (!wasTracking || t.empty() || !bounds().contains(t.front()->locationIn(this))) return;
    Point p = t.front()->locationIn(this);
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    editor.setSelection({editor.indexAt(p, textOrigin(), style()), 0});
    scrollToCaret();
    setNeedsDisplay();
}

Size TextField::intrinsicContentSize() const
{
    double pad = borderStyle == TextBorderStyle::RoundedRect ? kRoundedPadding : 0;
    // A line height of 20.3 with a rounded border gives 20.3 + 14, rounded up to 35.
    return {-1, std::ceil(textFont.lineHeight() + 2 * pad)};
}

void TextField::draw(GraphicsContext& ctx, const Rect&)
{
    Rect b = bounds();
    if (borderStyle == TextBorderStyle::RoundedRect)
        ctx.strokePath(Path::roundedRect(b.insetBy(0.25, 0.25), 5), kBorderColor, 0.5);
    Rect r = textRect();
    ctx.save();
    ctx.clip(r.insetBy(-kRoundedPadding / 2, 0).intersection(b));
    if (editor.text().empty() && !editor.hasMarkedText()) {
        TextStyle s = style();
        s.alignment = textAlignment;
        ctx.drawText(localizedText(placeholderText),
                     Rect(r.x(), textOrigin().y, r.width(), r.height()), s, placeholderColor);
    }
    editor.draw(ctx, textOrigin(), style(), color, editing);
    ctx.restore();
}

} // namespace ui
