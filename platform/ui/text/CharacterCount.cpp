/*
 * Counts what a reader sees as characters by asking Pango where a cursor may stand. The range
 * version cuts its stretch out of the text first.
 */
#include "ui/text/CharacterCount.h"

#include <pango/pango.h>

#include <vector>

namespace ui {

size_t characterCount(std::string_view text)
{
    if (text.empty()) return 0;
    glong chars = g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
    // One entry per position between code points, both ends included.
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1,
                        pango_language_from_string("en"), attrs.data(),
                        static_cast<int>(attrs.size()));
    size_t count = 0;
    // Counts cluster ends, so the start is skipped. "e" plus a combining accent has three
    // positions, and only the last counts.
    for (size_t i = 1; i < attrs.size(); ++i)
        if (attrs[i].is_cursor_position) ++count;
    return count;
}

size_t characterCount(const std::string& text, TextRange codePoints)
{
    size_t from = TextEditor::byteOffset(text, codePoints.location);
    size_t to = TextEditor::byteOffset(text, codePoints.end());
    return characterCount(std::string_view(text).substr(from, to - from));
}

} // namespace ui
