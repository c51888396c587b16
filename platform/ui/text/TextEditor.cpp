/*
 * Edits a UTF-8 string with a selection and an input method's composition, and measures and draws
 * it with Pango. The selection is held as two code point indices, anchor and active, while the
 * string and Pango work in bytes, so byteOffset and characterCount stand between them. A
 * composition is kept apart in marked and only displayed in place of the selection, until insert
 * commits text. Layout therefore works on displayText, and displayByte and indexOfDisplayByte
 * translate positions to and from it. Edits by key, paste or commit go through replace, which asks
 * shouldChange first and reports to didChange last.
 */
#include "ui/text/TextEditor.h"

#include "ui/Clipboard.h"
#include "ui/GraphicsContext.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const Color kSelectionColor = Color::fromRgb(0xB4D5FE);
const Color kCaretColor = Color::systemBlue();
constexpr double kCaretWidth = 2;

// The counting below and Pango both rely on valid UTF-8, so text coming in passes through here.
// GLib returns a new string, which must be freed.
std::string valid(std::string s)
{
    if (g_utf8_validate(s.data(), gssize(s.size()), nullptr)) return s;
    gchar* fixed = g_utf8_make_valid(s.data(), gssize(s.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

double units(int pango)
{
    return pango / double(PANGO_SCALE);
}

// The layout of the shown text, for measuring; the caller unrefs it.
PangoLayout* layoutOf(const std::string& text, const TextStyle& style)
{
    // An empty layout still has the height of a line.
    return makeTextLayout(nullptr, text, style);
}

// Setting bit 0x20 turns 'C' into 'c', so the shortcut works with capitals too. The letter passed
// in must be lower case.
bool isShortcut(const KeyEvent& e, char c)
{
    return (e.hasModifier(ModControl) || e.hasModifier(ModSuper)) && e.key == Key::Character &&
           e.text.size() == 1 && (e.text[0] | 0x20) == c;
}

} // namespace

// Counts code points by skipping continuation bytes (10xxxxxx): "é" in two bytes counts as one. A
// letter with a separate combining mark counts as two here.
size_t TextEditor::characterCount(const std::string& s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Finds the start of the code point at index: in "éa", index 1 is byte 2. An index at or past the
// end gives the size, so callers can use the result as an end position.
size_t TextEditor::byteOffset(const std::string& s, size_t index)
{
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if ((s[i] & 0xC0) != 0x80 && seen++ == index) return i;
    return s.size();
}

// Replaces everything, drops any composition and puts the caret at the end. Neither shouldChange
// nor didChange is called.
void TextEditor::setText(std::string t)
{
    value = valid(std::move(t));
    if (!multiline) std::replace(value.begin(), value.end(), '\n', ' ');
    marked.clear();
    anchor = active = length();
}

size_t TextEditor::length() const
{
    return characterCount(value);
}

// anchor stays where a selection began and active moves, so either may be the larger: anchor 5 and
// active 2 give location 2, length 3.
TextRange TextEditor::selection() const
{
    size_t a = std::min(anchor, active), b = std::max(anchor, active);
    return {a, b - a};
}

void TextEditor::setSelection(TextRange r)
{
    size_t n = length();
    anchor = std::min(r.location, n);
    active = std::min(r.end(), n);
}

void TextEditor::selectAll()
{
    anchor = 0;
    active = length();
}

std::string TextEditor::displayText() const
{
    if (marked.empty()) return value;
    TextRange s = selection();
    std::string out = value.substr(0, byteOffset(value, s.location));
    out += marked;
    out += value.substr(byteOffset(value, s.end()));
    return out;
}

// Composed text shifts what follows it. In "abcdef" with "cd" selected and "xyz" composed,
// "abxyzef" is shown, and index 5 ("f") becomes 5 - 2 + 3 = 6. An index inside the hidden
// selection moves to just after the composition.
size_t TextEditor::displayByte(size_t index) const
{
    TextRange s = selection();
    if (marked.empty() || index <= s.location) return byteOffset(value, index);
    size_t skipped = byteOffset(value, s.end()) - byteOffset(value, s.location);
    return byteOffset(value, std::max(index, s.end())) - skipped + marked.size();
}

// The reverse of displayByte: in the same example byte 6 gives 4 + 1 = 5. Bytes inside the
// composition have no place in the value, so they give the start of the selection.
size_t TextEditor::indexOfDisplayByte(size_t byte) const
{
    std::string shown = displayText();
    byte = std::min(byte, shown.size());
    if (marked.empty()) return characterCount(shown.substr(0, byte));
    TextRange s = selection();
    size_t start = byteOffset(value, s.location);
    if (byte <= start) return characterCount(shown.substr(0, byte));
    if (byte < start + marked.size()) return s.location;
    return s.end() + characterCount(shown.substr(start + marked.size(), byte - start - marked.size()));
}

// Cleans and clamps first, so that shouldChange sees exactly what would be done. If it refuses,
// text and selection stay as they were. The caret is set after the new text before didChange runs,
// so that the callback finds a consistent state.
bool TextEditor::replace(TextRange r, std::string s)
{
    s = valid(std::move(s));
    if (!multiline) std::replace(s.begin(), s.end(), '\n', ' ');
    size_t n = length();
    r.location = std::min(r.location, n);
    // Limits the length by what is left after the location, so the end cannot pass the text.
    r.length = std::min(r.length, n - r.location);
    if (shouldChange && !shouldChange(r, s)) return false;
    size_t a = byteOffset(value, r.location), b = byteOffset(value, r.end());
    value.replace(a, b - a, s);
    anchor = active = r.location + characterCount(s);
    if (didChange) didChange();
    return true;
}

void TextEditor::insert(const std::string& utf8)
{
    // The composition ends even when nothing is committed. The selection beneath it was never
    // changed, so replace now swaps that for the final text.
    marked.clear();
    if (utf8.empty()) return;
    replace(selection(), utf8);
}

void TextEditor::setMarkedText(const std::string& utf8, int cursor)
{
    marked = valid(utf8);
    // The cursor counts code points within the composition and is kept inside it, so caretRect can
    // use it directly.
    markedCursor = std::clamp(cursor, 0, int(characterCount(marked)));
}

TextEditor::KeyResult TextEditor::key(const KeyEvent& e,
                                      const std::function<size_t(size_t, int)>& lineMove)
{
    if (!marked.empty()) return KeyResult::Handled; // the input method has the keys
    bool extend = e.hasModifier(ModShift);
    TextRange sel = selection();
    // Without Shift the anchor follows and the selection collapses; with Shift it stays and the
    // selection grows or shrinks.
    auto moveTo = [&](size_t i) {
        active = std::min(i, length());
        if (!extend) anchor = active;
        return KeyResult::Handled;
    };
    // Looks for a newline before the caret, starting one byte back so that one right at the caret
    // is not taken. In "ab\ncd", index 4 gives 3. At byte 0 there is nothing before, and b - 1
    // would wrap round. Wrapped lines do not count as lines here.
    auto lineStart = [&](size_t i) {
        if (!multiline) return size_t(0);
        size_t b = byteOffset(value, i);
        size_t nl = b == 0 ? std::string::npos : value.rfind('\n', b - 1);
        return nl == std::string::npos ? 0 : characterCount(value.substr(0, nl + 1));
    };
    // Stops in front of the newline: in "ab\ncd", index 1 gives 2.
    auto lineEnd = [&](size_t i) {
        if (!multiline) return length();
        size_t nl = value.find('\n', byteOffset(value, i));
        return nl == std::string::npos ? length() : characterCount(value.substr(0, nl));
    };
    if (isShortcut(e, 'a')) {
        selectAll();
        return KeyResult::Handled;
    }
    if (isShortcut(e, 'c') || isShortcut(e, 'x')) {
        // With nothing selected, the clipboard keeps what it has.
        if (sel.length == 0) return KeyResult::Handled;
        size_t a = byteOffset(value, sel.location), b = byteOffset(value, sel.end());
        Clipboard::setText(value.substr(a, b - a));
        // The removal goes through shouldChange, so a refused cut still leaves the copy on the
        // clipboard.
        if (isShortcut(e, 'x')) replace(sel, "");
        return KeyResult::Handled;
    }
    if (isShortcut(e, 'v')) {
        if (Clipboard::hasText()) replace(sel, Clipboard::text());
        return KeyResult::Handled;
    }
    switch (e.key) {
    case Key::Left:
        // Without Shift, an arrow first drops the selection and goes to its edge, not one further.
        if (sel.length && !extend) return moveTo(sel.location);
        return moveTo(active > 0 ? active - 1 : 0);
    case Key::Right:
        if (sel.length && !extend) return moveTo(sel.end());
        return moveTo(active + 1);
    case Key::Home: return moveTo(lineStart(active));
    case Key::End: return moveTo(lineEnd(active));
    case Key::Up:
        // Lines as shown depend on the layout, which the caller supplies through lineMove. Without
        // it, Up goes to the start and Down to the end.
        if (multiline && lineMove) return moveTo(lineMove(active, -1));
        return moveTo(0);
    case Key::Down:
        if (multiline && lineMove) return moveTo(lineMove(active, 1));
        return moveTo(length());
    case Key::Backspace:
        if (sel.length) replace(sel, "");
        else if (active > 0) replace({active - 1, 1}, "");
        return KeyResult::Handled;
    case Key::Delete:
        if (sel.length) replace(sel, "");
        else if (active < length()) replace({active, 1}, "");
        return KeyResult::Handled;
    case Key::Return:
        // A single line takes no newline, so the caller is told and decides what Return does.
        if (!multiline) return KeyResult::Return;
        replace(sel, "\n");
        return KeyResult::Handled;
    default: return KeyResult::Ignored;
    }
}

// Layout and drawing

Size TextEditor::measure(const TextStyle& style) const
{
    PangoLayout* layout = layoutOf(displayText(), style);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // Rounded up so that the last fraction of a unit is not cut off.
    return {std::ceil(units(logical.width)), std::ceil(units(logical.height))};
}

size_t TextEditor::indexAt(Point p, Point origin, const TextStyle& style) const
{
    std::string shown = displayText();
    PangoLayout* layout = layoutOf(shown, style);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, int((p.x - origin.x) * PANGO_SCALE),
                             int((p.y - origin.y) * PANGO_SCALE), &index, &trailing);
    g_object_unref(layout);
    // Pango gives the byte where the character starts, and trailing says how many code points to
    // step over. The loop moves by whole code points, so the result does not fall inside one.
    size_t byte = size_t(std::max(0, index));
    // Past the middle of a character: after it.
    for (; trailing > 0 && byte < shown.size(); --trailing)
        do ++byte;
        while (byte < shown.size() && (shown[byte] & 0xC0) == 0x80);
    return indexOfDisplayByte(byte);
}

Rect TextEditor::caretRect(Point origin, const TextStyle& style) const
{
    PangoLayout* layout = layoutOf(displayText(), style);
    // While composing, the caret stands inside the composed text, at the input method's own
    // cursor.
    size_t byte = displayByte(selection().location) +
                  (marked.empty() ? 0 : byteOffset(marked, size_t(markedCursor)));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout, int(byte), &strong, nullptr);
    g_object_unref(layout);
    return Rect(origin.x + units(strong.x), origin.y + units(strong.y), kCaretWidth,
                units(strong.height));
}

// Keeps the x position and finds the index nearest to it on the next line in direction dir (-1 up,
// 1 down). Above the first line it gives 0, below the last the length.
size_t TextEditor::verticalMove(size_t index, int dir, const TextStyle& style) const
{
    std::string shown = displayText();
    PangoLayout* layout = layoutOf(shown, style);
    int line = 0, x = 0;
    pango_layout_index_to_line_x(layout, int(displayByte(index)), false, &line, &x);
    int target = line + dir;
    size_t result = index;
    if (target < 0) result = 0;
    else if (target >= pango_layout_get_line_count(layout)) result = length();
    else {
        PangoLayoutLine* l = pango_layout_get_line_readonly(layout, target);
        int i = 0, trailing = 0;
        pango_layout_line_x_to_index(l, x, &i, &trailing);
        size_t byte = size_t(i);
        // Trailing on the last character of a wrapped line stays on that line.
        for (; trailing > 0 && byte < shown.size() && shown[byte] != '\n'; --trailing)
            do ++byte;
            while (byte < shown.size() && (shown[byte] & 0xC0) == 0x80);
        result = indexOfDisplayByte(byte);
    }
    g_object_unref(layout);
    return result;
}

// Paints in layers: selection behind the text, then the text, then the underline of a composition,
// then the caret.
void TextEditor::draw(GraphicsContext& ctx, Point origin, const TextStyle& style, Color color,
                      bool showCaret) const
{
    std::string shown = displayText();
    PangoLayout* layout = layoutOf(shown, style);
    // Rectangles covering bytes [a, b) of the shown text, line by line.
    auto spans = [&](size_t a, size_t b, const std::function<void(const Rect&)>& fn) {
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            int y0 = 0, y1 = 0;
            pango_layout_iter_get_line_yrange(it, &y0, &y1);
            PangoRectangle lineRect;
            pango_layout_iter_get_line_extents(it, nullptr, &lineRect);
            int* ranges = nullptr;
            int n = 0;
            pango_layout_line_get_x_ranges(line, int(a), int(b), &ranges, &n);
            // The ranges come in pairs of start and end. A line that mixes writing directions can
            // have several, each drawn as its own rectangle.
            for (int i = 0; i < n; ++i)
                fn(Rect(origin.x + units(ranges[2 * i]), origin.y + units(y0),
                        units(ranges[2 * i + 1] - ranges[2 * i]), units(y1 - y0)));
            g_free(ranges);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    };
    TextRange sel = selection();
    if (sel.length && marked.empty()) {
        ctx.setFillColor(kSelectionColor);
        spans(displayByte(sel.location), displayByte(sel.end()),
              [&](const Rect& r) { ctx.fillRect(r); });
    }
    g_object_unref(layout);
    TextStyle s = style;
    ctx.drawText(shown, Rect(origin, {style.width, 1e6}), s, color);
    if (!marked.empty()) {
        layout = layoutOf(shown, style);
        // The composition begins where the selection does, and its bytes follow on from there in
        // the shown text.
        size_t start = displayByte(sel.location);
        ctx.setFillColor(color);
        spans(start, start + marked.size(), [&](const Rect& r) {
            ctx.fillRect(Rect(r.x(), r.maxY() - 1, r.width(), 1));
        });
        g_object_unref(layout);
    }
    // A selection shows its highlight instead of a caret. During a composition the highlight is
    // left out, so the caret is drawn.
    if (showCaret && (sel.length == 0 || !marked.empty())) {
        ctx.setFillColor(kCaretColor);
        ctx.fillRect(caretRect(origin, style));
    }
}

} // namespace ui
