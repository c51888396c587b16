#pragma once

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/scroll/ScrollView.h"
#include "ui/text/TextEditor.h"

#include <memory>

namespace ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate
{
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
    // range (in characters) is about to become text.
    virtual bool textViewShouldChange(TextView&, TextRange, const std::string&) { return true; }
    virtual void textViewDidChange(TextView&) {}
};

// Multi-line editable text that wraps in its width and scrolls, keeping the caret in view.
// A tap gives it focus and places the caret; Return inserts a line break.
class TextView : public ScrollView
{
public:
    TextView();
    explicit TextView(const Rect& frame);

    const std::string& text() const { return editor.text(); }
    void setText(std::string t);
    const std::string& placeholder() const { return placeholderText; }
    // Shown through the string table, as a label's text is.
    void setPlaceholder(std::string p);
    Color placeholderColor = Color::gray(0.7);
    const Font& font() const { return textFont; }
    void setFont(const Font& f);
    Color textColor() const { return color; }
    void setTextColor(Color c);
    bool isEditable() const { return editable; }
    void setEditable(bool e);
    // Space between the bounds and the text.
    EdgeInsets textContainerInset{8, 5, 8, 5};
    // Shown at the bottom of the window while the view edits (an InputAccessoryBar).
    std::shared_ptr<View> inputAccessoryView;

    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    bool isEditing() const { return editing; }
    TextRange selectedRange() const { return editor.selection(); }
    void setSelectedRange(TextRange r);
    const std::string& markedText() const { return editor.markedText(); }

    bool canBecomeFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void insertText(const std::string& t) override;
    void setMarkedText(const std::string& t, int cursor) override;
    bool keyDown(const KeyEvent& e) override;
    Rect textInputRect() const override;
    // Touches stay here (a tap places the caret) rather than going on to the superview.
    void touchesBegan(const Touches&) override {}
    void touchesMoved(const Touches&) override {}
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches&) override {}
    // While editable, a tap of an ancestor (one that dismisses the keyboard) gives way.
    bool gestureRecognizerShouldBegin(GestureRecognizer& g) override;
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    TextStyle style() const;
    Point textOrigin() const;
    void textChanged();
    void scrollToCaret();
    TextEditor editor;
    std::string placeholderText;
    Font textFont = Font::system(12);
    Color color = Color::black();
    std::weak_ptr<TextViewDelegate> viewDelegate;
    bool editable = true;
    bool editing = false;
    double laidOutWidth = -1;
};

} // namespace ui
