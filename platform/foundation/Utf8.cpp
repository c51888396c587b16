/*
 * Checks, repairs and converts text bytes. Validation and repair both walk the text with
 * sequenceLength(), which judges one position at a time. The Latin-1 reading applies to a whole
 * text that fails validation, not to its bad parts alone.
 */
#include "foundation/Utf8.h"

#include <cstdint>

namespace fnd {
namespace {

// The length of the well-formed sequence at `at`, 0 when none starts there.
std::size_t sequenceLength(std::string_view s, std::size_t at)
{
    const auto c = static_cast<unsigned char>(s[at]);
    // The top bits of the lead byte tell how many bytes follow: 0xC3 >> 5 is 6, so one. A stray
    // continuation byte matches no case and gives -1.
    const int extra = c < 0x80         ? 0
                      : (c >> 5) == 6  ? 1
                      : (c >> 4) == 14 ? 2
                      : (c >> 3) == 30 ? 3
                                       : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= s.size()) return 0;
    // Keeps the lead byte's payload bits. For E2 82 AC the mask is 0x0F, leaving 2; the loop then
    // makes 0x82 and finally 0x20AC.
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto d = static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
        if ((d >> 6) != 2) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point for each length: C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return static_cast<std::size_t>(extra) + 1;
}

} // namespace

bool isValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = sequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool isStorableText(std::string_view text)
{
    return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

std::string validUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = sequenceLength(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Moves one byte only, so a good character after a broken one survives: E2 82 41
            // becomes two U+FFFD and "A".
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string utf8OrLatin1(std::string_view bytes)
{
    return isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

std::string storableTextOf(std::string_view bytes)
{
    std::string text = utf8OrLatin1(bytes);
    std::erase(text, '\0');
    return text;
}

std::string cutUtf8(std::string text, std::size_t bytes)
{
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    // A continuation byte at the cut means it falls inside a character, so the cut moves back to
    // that character's lead byte. C3 A9 cut to one byte becomes empty.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace fnd
