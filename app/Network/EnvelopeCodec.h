#pragma once

#include "net/Crypto.h"

#include <optional>
#include <string>
#include <string_view>

// The steps of the server envelope, shared by QltSecurity, SecurityCore and VxAESUtils.
// "Nothing" (an empty optional) is distinct from empty bytes or an empty text.
namespace EnvelopeCodec {

using Bytes = net::Bytes;

// Key and vector texts as 16 bytes: their UTF-8 bytes, zero-filled (longer texts are cut).
std::optional<Bytes> aes128Operation(net::CipherOperation op, const Bytes& data,
                                     std::string_view key, std::string_view iv);

// Standard alphabet with "=" padding and no line breaks; nothing for empty bytes.
std::optional<std::string> base64Encode(const Bytes& data);
// Quartet by quartet: blanks and control characters are skipped where a quartet begins, a
// trailing partial quartet is dropped, and the first "=" in a quartet's third or fourth
// place ends the decoding. Nothing for an empty text or a character outside the alphabet.
std::optional<Bytes> base64Decode(std::string_view text);
// Base64 value of a character: 0..63, 0 for "=", -1 for any other.
int char2Int(char c);

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper-case hex) of its UTF-8 form.
std::string percentEncode(std::string_view text);
// "%XX" of either case becomes its byte; "+" stays. Nothing for a "%" without two hex
// digits after it or a result that is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

// The envelope of a text, as bytes (ASCII), under the key and the configured vector.
std::optional<Bytes> encrypt(std::string_view plain, std::string_view key);
// The plain bytes of an envelope text; nothing when a step fails.
std::optional<Bytes> decrypt(std::string_view envelope, std::string_view key);

} // namespace EnvelopeCodec
