#include "Network/QltSecurity.h"

#include "Network/EnvelopeCodec.h"
#include "Network/LegacySecurity.h"
#include "Network/SecurityCore.h"

namespace QltSecurity {

std::optional<Bytes> encryptJavaServerAes(std::string_view text, std::string_view key)
{
    return EnvelopeCodec::encrypt(text, key);
}

std::optional<Bytes> decryptJavaServerAes(std::string_view text, std::string_view key)
{
    return EnvelopeCodec::decrypt(text, key);
}

std::string urlstringSecurityEncode(std::string_view text) { return SecurityCore::urlEncode(text); }

std::optional<std::string> urlstringSecurityDecode(std::string_view text)
{
    return SecurityCore::urlDecode(text);
}

std::optional<std::string> stringWithBase64Encode(const Bytes& data)
{
    return SecurityCore::base64Encode(data);
}

std::optional<Bytes> dataWithBase64Decode(std::string_view text)
{
    return SecurityCore::base64Decode(text);
}

std::optional<Bytes> aes128Operation(CCOperation op, const Bytes& data, std::string_view key,
                                     std::string_view iv)
{
    return SecurityCore::aes128Operation(op, data, key, iv);
}

std::optional<Bytes> aes128Encrypt(const Bytes& data, std::string_view key, std::string_view iv)
{
    return SecurityCore::aes128Encrypt(data, key, iv);
}

std::optional<Bytes> aes128Decrypt(const Bytes& data, std::string_view key, std::string_view iv)
{
    return SecurityCore::aes128Decrypt(data, key, iv);
}

int char2Int(char c) { return SecurityCore::char2Int(c); }

std::string md5SecurityWithString(std::string_view text) { return SecurityCore::md5StringForString(text); }

std::optional<std::string> md5SecurityWithFilePath(const std::string& path)
{
    return SecurityCore::md5StringForFilePath(path);
}

std::string covertTohexWithData(const Bytes& data) { return SecurityCore::hexStringFromData(data); }

std::optional<Bytes> desEncrypt(const Bytes& data, std::string_view key)
{
    return SecurityCore::desEncrypt(data, key);
}

std::optional<Bytes> desDecrypt(const Bytes& data, std::string_view key)
{
    return SecurityCore::desDecrypt(data, key);
}

std::optional<Bytes> aes256Encrypt(const Bytes& data, std::string_view key)
{
    return SecurityCore::aes256Encrypt(data, key);
}

std::optional<Bytes> aes256Decrypt(const Bytes& data, std::string_view key)
{
    return SecurityCore::aes256Decrypt(data, key);
}

KeychainQuery keychainQuery(const std::string& name) { return SecurityCore::keychainQuery(name); }

void keychainSave(const std::string& name, const fnd::ArchiveValue& object)
{
    SecurityCore::keychainSave(name, object);
}

std::optional<fnd::ArchiveValue> keychainLoad(const std::string& name,
                                              const std::vector<std::string>& allowedClasses)
{
    return SecurityCore::keychainLoad(name, allowedClasses);
}

void keychainDelete(const std::string& name) { SecurityCore::keychainDelete(name); }

int netWorkStatus() { return LegacySecurity::netWorkStatus(); }

} // namespace QltSecurity
