#pragma once

#include "ui/Color.h"
#include "ui/Events.h"
#include "ui/Geometry.h"
#include "ui/Text.h"

#include <functional>
#include <string>

namespace ui {

class GraphicsContext;

// A span of text in characters (Unicode code points).
struct TextRange
{
    size_t location = 0;
    size_t length = 0;
    size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// The editing state of a text field or text view: UTF-8 text, a caret or selection, IME
// composition (marked text shown at the caret until committed), keys, the clipboard, and how
// all that is laid out and drawn. Edits go through shouldChange; didChange follows each one.
class TextEditor
{
public:
    // Asked before an edit replaces range with text; false keeps the text as it is.
    std::function<bool(TextRange range, const std::string& text)> shouldChange;
    std::function<void()> didChange;
    // Return inserts a line break; otherwise it is reported and line breaks become spaces.
    bool multiline = false;

    const std::string& text() const { return value; }
    // Replaces the text (no callbacks); invalid UTF-8 is repaired. The caret goes to the end.
    void setText(std::string t);
    size_t length() const;
    TextRange selection() const;
    void setSelection(TextRange r);
    size_t caret() const { return active; }
    const std::string& markedText() const { return marked; }
    bool hasMarkedText() const { return !marked.empty(); }
    // The text as shown: marked text in place of the selection.
    std::string displayText() const;

    // Typed or committed text: replaces marked text, else the selection.
    void insert(const std::string& utf8);
    // IME composition in progress (empty: composition over or cancelled).
    void setMarkedText(const std::string& utf8, int cursor);
    // Replaces a range through shouldChange; true when applied.
    bool replace(TextRange r, std::string s);
    void selectAll();

    enum class KeyResult { Ignored, Handled, Return };
    // Moves, deletions, select all, copy, cut and paste; lineMove answers the character
    // above (-1) or below (+1) a character for the arrow keys of multi-line text.
    KeyResult key(const KeyEvent& e, const std::function<size_t(size_t, int)>& lineMove = {});

    // Layout, with the text's top-left at origin (view coordinates).
    Size measure(const TextStyle& style) const;
    // The character index nearest a point.
    size_t indexAt(Point p, Point origin, const TextStyle& style) const;
    Rect caretRect(Point origin, const TextStyle& style) const;
    // The character on the line above or below (dir -1/+1) at the same x.
    size_t verticalMove(size_t index, int dir, const TextStyle& style) const;
    // Selection, text, composition underline and (when showCaret) the caret.
    void draw(GraphicsContext& ctx, Point origin, const TextStyle& style, Color color,
              bool showCaret) const;

    static size_t characterCount(const std::string& s);
    // Byte offset of a character index (clamped to the end).
    static size_t byteOffset(const std::string& s, size_t index);

private:
    size_t displayByte(size_t index) const;
    size_t indexOfDisplayByte(size_t byte) const;
    std::string value;
    size_t anchor = 0;
    size_t active = 0;
    std::string marked;
    int markedCursor = 0;
};

} // namespace ui
