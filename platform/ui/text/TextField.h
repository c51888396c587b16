#pragma once

#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/text/TextEditor.h"

#include <memory>
#include <optional>

namespace ui {

class TextField;

class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual void textFieldDidEndEditing(TextField&) {}
    // range (in characters) is about to become text.
    virtual bool textFieldShouldChange(TextField&, TextRange, const std::string&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, RoundedRect };
enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
// The label of the keyboard's return key; kept for the keyboard, the field behaves the same.
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };

// One line of editable text. A tap gives it focus (and places the caret); typed text, IME
// composition and keys arrive through the window while it is first responder. Sends
// EditingDidBegin, EditingChanged (user edits only), EditingDidEnd, and EditingDidEndOnExit
// on Return (giving up focus when someone listens for it).
class TextField : public Control
{
public:
    TextField();
    explicit TextField(const Rect& frame);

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
    TextAlignment textAlignment = TextAlignment::Left;
    TextBorderStyle borderStyle = TextBorderStyle::None;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    void setLeftView(std::shared_ptr<View> v);
    View* leftView() const { return left.get(); }
    ViewMode leftViewMode = ViewMode::Never;

    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { fieldDelegate = std::move(d); }
    bool isEditing() const { return editing; }
    TextRange selectedRange() const { return editor.selection(); }
    void setSelectedRange(TextRange r);
    const std::string& markedText() const { return editor.markedText(); }
    // The area text is set in (inside the border and the left view).
    Rect textRect() const;

    bool canBecomeFirstResponder() const override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void insertText(const std::string& t) override;
    void setMarkedText(const std::string& t, int cursor) override;
    bool keyDown(const KeyEvent& e) override;
    Rect textInputRect() const override;
    void touchesEnded(const Touches& t) override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;

private:
    TextStyle style() const;
    Point textOrigin() const;
    void scrollToCaret();
    TextEditor editor;
    std::string placeholderText;
    Font textFont = Font::system(17);
    Color color = Color::black();
    std::shared_ptr<View> left;
    std::weak_ptr<TextFieldDelegate> fieldDelegate;
    bool editing = false;
    double scrollX = 0; // how far long text is moved left to show the caret
};

} // namespace ui
