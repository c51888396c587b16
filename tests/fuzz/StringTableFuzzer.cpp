// String tables (.strings, UTF-8 or UTF-16). A table that reads holds valid UTF-8 when its
// file is text, and written out again it reads back the same.
#include "fuzz/FuzzCheck.h"

#include "foundation/Bundle.h"
#include "foundation/Utf8.h"

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

bool isUtf16(std::string_view bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                 (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = fuzzText(data, size);
    auto table = fnd::Bundle::parseStrings(bytes);
    if (!table) return 0;
    std::string written;
    for (const auto& [key, value] : *table) {
        if (isUtf16(bytes) || fnd::isValidUtf8(bytes))
            fuzzCheck(fnd::isValidUtf8(key) && fnd::isValidUtf8(value),
                      "the texts of a text table are UTF-8");
        written += quoted(key) + " = " + quoted(value) + ";\n";
    }
    auto back = fnd::Bundle::parseStrings(written);
    fuzzCheck(back && *back == *table, "a written table reads back the same");
    return 0;
}
