#include "Network/SecurityCore.h"

namespace SecurityCore {

std::string urlEncode(std::string_view text)
{
    return EnvelopeCodec::percentEncode(text);
}

std::optional<std::string> urlDecode(std::string_view text)
{
    return EnvelopeCodec::percentDecode(text);
}

std::optional<Bytes> aes128Encrypt(const Bytes& data, std::string_view key, std::string_view iv)
{
    return aes128Operation(CCOperation::Encrypt, data, key, iv);
}

std::optional<Bytes> aes128Decrypt(const Bytes& data, std::string_view key, std::string_view iv)
{
    return aes128Operation(CCOperation::Decrypt, data, key, iv);
}

std::string md5StringForString(std::string_view text)
{
    return LegacySecurity::md5OfText(text);
}

std::optional<std::string> md5StringForFilePath(const std::string& path)
{
    return LegacySecurity::md5OfFile(path);
}

std::string hexStringFromData(const Bytes& data)
{
    return LegacySecurity::hexString(data);
}

std::optional<Bytes> desEncrypt(const Bytes& data, std::string_view key)
{
    return LegacySecurity::des(CCOperation::Encrypt, data, key);
}

std::optional<Bytes> desDecrypt(const Bytes& data, std::string_view key)
{
    return LegacySecurity::des(CCOperation::Decrypt, data, key);
}

std::optional<Bytes> aes256Encrypt(const Bytes& data, std::string_view key)
{
    return LegacySecurity::aes256(CCOperation::Encrypt, data, key);
}

std::optional<Bytes> aes256Decrypt(const Bytes& data, std::string_view key)
{
    return LegacySecurity::aes256(CCOperation::Decrypt, data, key);
}

} // namespace SecurityCore
