#pragma once

#include "ui/text/TextEditor.h"

#include <cstddef>
#include <string_view>

namespace ui {

// User-perceived characters (grapheme clusters) of UTF-8 text: an emoji sequence, a flag or a
// letter with combining marks count one each.
size_t characterCount(std::string_view text);
// Those of a stretch given in code points, as text views pass ranges.
size_t characterCount(const std::string& text, TextRange codePoints);

} // namespace ui
