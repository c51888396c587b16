/*
 * Turns a text into an envelope and back: AES-128 in CBC mode, then base64, then percent-encoding,
 * undone in the reverse order. encrypt and decrypt chain the smaller steps, and an empty optional
 * from one of them ends the chain at once. Both directions must use the same key and the same
 * vector, which is read from VxServerSettings on each call.
 */
#include "Network/EnvelopeCodec.h"

#include "Network/VxServerSettings.h"

#include "net/HttpTypes.h"

#include <array>

namespace EnvelopeCodec {
namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// "abc" gives 61 62 63 in hex and thirteen zero bytes; a text of 20 bytes loses its last four.
std::array<std::uint8_t, 16> block16(std::string_view text)
{
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < out.size() && i < text.size(); ++i)
        out[i] = static_cast<std::uint8_t>(text[i]);
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Bytes> aes128Operation(net::CipherOperation op, const Bytes& data,
                                     std::string_view key, std::string_view iv)
{
    return net::aes128Cbc(op, data, block16(key), block16(iv));
}

std::optional<std::string> base64Encode(const Bytes& data)
{
    if (data.empty()) return std::nullopt;
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes need 4 * ((4 + 2) / 3) = 8.
    out.reserve(4 * ((data.size() + 2) / 3));
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t left = data.size() - i;
        // Absent bytes count as zero bits. The single byte 0x4D gives v = 0x4D0000, whose first
        // two sextets are 19 and 16, so the output is "TQ==".
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) |
                                (left > 1 ? std::uint32_t(data[i + 1]) << 8 : 0) |
                                (left > 2 ? std::uint32_t(data[i + 2]) : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += left > 1 ? alphabet[(v >> 6) & 63] : '=';
        out += left > 2 ? alphabet[v & 63] : '=';
    }
    return out;
}

int char2Int(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Padding adds six zero bits instead of failing; base64Decode looks at the character itself to
    // find the end.
    if (c == '=') return 0;
    return -1;
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    Bytes out;
    std::size_t i = 0;
    while (true) {
        // Only the start of a quartet is skipped to; a blank inside one gets -1 from char2Int and
        // fails the decoding.
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
        // i never passes text.size(), so this unsigned subtraction cannot wrap.
        if (text.size() - i < 4) break;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int d = char2Int(text[i + k]);
            if (d < 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        // The casts keep the low eight bits. "TWE=" gives v = 0x4D6100: 4D and 61 are stored, then
        // the "=" in fourth place stops before the zero byte.
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (text[i + 2] == '=') break;
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (text[i + 3] == '=') break;
        out.push_back(static_cast<std::uint8_t>(v));
        i += 4;
    }
    return out;
}

std::string percentEncode(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a negative char would make c >> 4 a negative index into digits.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            // The base64 characters "+", "/" and "=" become "%2B", "%2F" and "%3D".
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" is refused here, "%41" goes on.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own step moves past the "%".
        i += 2;
    }
    if (!net::isValidUtf8(out)) return std::nullopt;
    return out;
}

std::optional<Bytes> encrypt(std::string_view plain, std::string_view key)
{
    const auto cipher =
        aes128Operation(net::CipherOperation::Encrypt, Bytes(plain.begin(), plain.end()), key,
                        VxServerSettings::envelopeIv());
    if (!cipher) return std::nullopt;
    const auto base64 = base64Encode(*cipher);
    if (!base64) return std::nullopt;
    const std::string envelope = percentEncode(*base64);
    return Bytes(envelope.begin(), envelope.end());
}

std::optional<Bytes> decrypt(std::string_view envelope, std::string_view key)
{
    const auto base64 = percentDecode(envelope);
    if (!base64) return std::nullopt;
    const auto cipher = base64Decode(*base64);
    if (!cipher) return std::nullopt;
    // The result stays raw bytes; whether they form valid text is for the caller to check.
    return aes128Operation(net::CipherOperation::Decrypt, *cipher, key,
                           VxServerSettings::envelopeIv());
}

} // namespace EnvelopeCodec
