/*
 * Lays out wrapped, editable text as the content of a scroll view. Edits go to a TextEditor, whose
 * didChange runs textChanged before the delegate is told, so the delegate finds the content size
 * and scroll position up to date. Text is placed in content coordinates, which is why textOrigin
 * holds just the insets and no scroll offset. Wrapping depends on the width, so layoutSubviews
 * measures again when the width differs from the last one.
 */
#include "ui/text/TextView.h"

#include "ui/text/InputAccessoryBar.h"

#include "ui/GraphicsContext.h"
#include "ui/Strings.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame)
{
    editor.multiline = true;
    editor.shouldChange = [this](TextRange r, const std::string& s) {
        auto d = viewDelegate.lock();
        return !d || d->textViewShouldChange(*this, r, s);
    };
    editor.didChange = [this] {
        textChanged();
        if (auto d = viewDelegate.lock()) d->textViewDidChange(*this);
    };
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d)
{
    // The same delegate serves scrolling and editing. The base class gets its copy first, because
    // d is empty once it has been moved from.
    ScrollView::setDelegate(d);
    viewDelegate = std::move(d);
}

void TextView::setText(std::string t)
{
    // The delegate's textViewDidChange is not called for text set by the program; only the layout
    // is refreshed.
    editor.setText(std::move(t));
    textChanged();
}

void TextView::setPlaceholder(std::string p)
{
    placeholderText = std::move(p);
    setNeedsDisplay();
}

void TextView::setFont(const Font& f)
{
    textFont = f;
    textChanged();
}

void TextView::setTextColor(Color c)
{
    color = c;
    setNeedsDisplay();
}

void TextView::setEditable(bool e)
{
    editable = e;
    // A view that may no longer be edited must not keep the focus, or keys would go on reaching
    // it.
    if (!e) resignFirstResponder();
}

void TextView::setSelectedRange(TextRange r)
{
    editor.setSelection(r);
    scrollToCaret();
    setNeedsDisplay();
}

TextStyle TextView::style() const
{
    TextStyle s{textFont};
    // A view 320 wide with insets of 5 on either side wraps at 310; the floor of 0 covers a view
    // narrower than its insets.
    s.width = std::max(0.0, bounds().width() - textContainerInset.left - textContainerInset.right);
    s.lineBreak = LineBreakMode::WordWrap;
    return s;
}

Point TextView::textOrigin() const
{
    return {textContainerInset.left, textContainerInset.top};
}

void TextView::textChanged()
{
    // The content is as tall as the text, and never less than the view.
    Size s = editor.measure(style());
    // Empty text still gets one line of height, so the caret has room. A line of 14.4 with 8 above
    // and below gives 30.4, rounded up to 31.
    double h = std::max(s.height, textFont.lineHeight()) + textContainerInset.top +
               textContainerInset.bottom;
    // Set before scrolling, because scrollToCaret limits the offset by the content size.
    setContentSize({bounds().width(), std::ceil(h)});
    scrollToCaret();
    setNeedsDisplay();
}

void TextView::scrollToCaret()
{
    // Without focus the reader's scroll position is left alone, even when the text is replaced.
    if (!editing) return;
    Rect c = editor.caretRect(textOrigin(), style());
    Rect b = bounds();
    Point o = contentOffset();
    // In a view 100 high at offset 0, a caret ending at 130 with a bottom inset of 8 moves the
    // offset to 38. If the caret sticks out both ways, the check for the top comes later and wins.
    if (c.maxY() + textContainerInset.bottom > b.maxY())
        o.y = c.maxY() + textContainerInset.bottom - b.height();
    if (c.minY() - textContainerInset.top < b.minY()) o.y = c.minY() - textContainerInset.top;
    o.y = std::clamp(o.y, 0.0, maximumContentOffset().y);
    if (o != contentOffset()) setContentOffset(o);
}

void TextView::layoutSubviews()
{
    // laidOutWidth starts at -1, so the first layout measures whatever the width is. A change of
    // height alone does not wrap the text again.
    if (bounds().width() != laidOutWidth) {
        laidOutWidth = bounds().width();
        textChanged();
    }
    ScrollView::layoutSubviews();
}

bool TextView::canBecomeFirstResponder() const
{
    if (!editable) return false;
    auto d = viewDelegate.lock();
    return !d || d->textViewShouldBeginEditing(const_cast<TextView&>(*this));
}

void TextView::didBecomeFirstResponder()
{
    auto keep = sharedFromThis();
    editing = true;
    setNeedsDisplay();
    showInputAccessory(*this, inputAccessoryView);
    if (auto d = viewDelegate.lock()) d->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder()
{
    auto keep = sharedFromThis();
    editing = false;
    editor.setMarkedText("", 0);
    setNeedsDisplay();
    hideInputAccessory(inputAccessoryView);
    if (auto d = viewDelegate.lock()) d->textViewDidEndEditing(*this);
}

void TextView::insertText(const std::string& t)
{
    // Delegate callbacks may release the view, so a reference is held until the call is done.
    auto keep = sharedFromThis();
    editor.insert(t);
    setNeedsDisplay();
}

void TextView::setMarkedText(const std::string& t, int cursor)
{
    editor.setMarkedText(t, cursor);
    textChanged();
}

bool TextView::keyDown(const KeyEvent& e)
{
    auto keep = sharedFromThis();
    // Up and down depend on where lines wrap, which the editor learns through this callback using
    // the current style.
    auto result = editor.key(e, [this](size_t i, int dir) {
        return editor.verticalMove(i, dir, style());
    });
    if (result == TextEditor::KeyResult::Ignored) return false;
    scrollToCaret();
    setNeedsDisplay();
    return true;
}

Rect TextView::textInputRect() const
{
    return editor.caretRect(textOrigin(), style());
}

void TextView::touchesEnded(const Touches& t)
{
    if (t.empty() || !editable) return;
    Point p = t.front()->locationIn(this);
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    editor.setSelection({editor.indexAt(p, textOrigin(), style()), 0});
    setNeedsDisplay();
}

bool TextView::gestureRecognizerShouldBegin(GestureRecognizer& g)
{
    // A view that is not editable skips this check and leaves the decision to the scroll view.
    if (editable && isTapOfAnotherView(*this, g)) return false;
    return ScrollView::gestureRecognizerShouldBegin(g);
}

void TextView::draw(GraphicsContext& ctx, const Rect&)
{
    Point o = textOrigin();
    if (editor.text().empty() && !editor.hasMarkedText() && !placeholderText.empty()) {
        TextStyle s = style();
        ctx.drawText(localizedText(placeholderText), Rect(o, {s.width, bounds().height()}), s,
                     placeholderColor);
    }
    editor.draw(ctx, o, style(), color, editing);
}

} // namespace ui
