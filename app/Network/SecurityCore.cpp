#include "Network/SecurityCore.h"

#include "Network/EnvelopeCodec.h"
#include "Network/LegacySecurity.h"

namespace SecurityCore {

std::string urlEncode(std::string_view text) { return EnvelopeCodec::percentEncode(text); }

std::optional<std::string> urlDecode(std::string_view text)
{
    return EnvelopeCodec::percentDecode(text);
}

std::optional<std::string> base64Encode(const Bytes& data)
{
    return EnvelopeCodec::base64Encode(data);
}

std::optional<Bytes> base64Decode(std::string_view text)
{
    return EnvelopeCodec::base64Decode(text);
}

std::optional<Bytes> aes128Operation(CCOperation op, const Bytes& data, std::string_view key,
                                     std::string_view iv)
{
    return EnvelopeCodec::aes128Operation(op, data, key, iv);
}

std::optional<Bytes> aes128Encrypt(const Bytes& data, std::string_view key, std::string_view iv)
{
    return aes128Operation(CCOperation::Encrypt, data, key, iv);
}

std::optional<Bytes> aes128Decrypt(const Bytes& data, std::string_view key, std::string_view iv)
{
    return aes128Operation(CCOperation::Decrypt, data, key, iv);
}

int char2Int(char c) { return EnvelopeCodec::char2Int(c); }

std::string md5StringForString(std::string_view text) { return LegacySecurity::md5OfText(text); }

std::optional<std::string> md5StringForFilePath(const std::string& path)
{
    return LegacySecurity::md5OfFile(path);
}

std::string hexStringFromData(const Bytes& data) { return LegacySecurity::hexString(data); }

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

KeychainQuery keychainQuery(const std::string& name) { return LegacySecurity::keychainQuery(name); }

void keychainSave(const std::string& name, const fnd::ArchiveValue& object)
{
    LegacySecurity::keychainSave(name, object);
}

std::optional<fnd::ArchiveValue> keychainLoad(const std::string& name,
                                              const std::vector<std::string>& allowedClasses)
{
    return LegacySecurity::keychainLoad(name, allowedClasses);
}

void keychainDelete(const std::string& name) { LegacySecurity::keychainDelete(name); }

} // namespace SecurityCore
