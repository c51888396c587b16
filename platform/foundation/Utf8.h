#pragma once

#include <string>
#include <string_view>

namespace fnd {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes as UTF-8: well-formed sequences stay, every byte that starts no well-formed sequence
// becomes U+FFFD. Valid text comes back unchanged.
std::string validUtf8(std::string_view bytes);

// Every byte read as Latin-1 (ISO-8859-1), as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
// Text of an older or foreign writer: the bytes when they are UTF-8, else every byte read as
// Latin-1.
std::string utf8OrLatin1(std::string_view bytes);
// A text read from a stored file as one that can be stored again: utf8OrLatin1, with NUL
// characters left out.
std::string storableTextOf(std::string_view bytes);
// UTF-8 text cut to at most `bytes` bytes, at a character boundary.
std::string cutUtf8(std::string text, std::size_t bytes);

// Whether stored files can hold the text whole: valid UTF-8 without a NUL.
bool isStorableText(std::string_view text);

} // namespace fnd
