#include "Network/QltSecurity.h"

namespace QltSecurity {

std::optional<Bytes> encryptJavaServerAes(std::string_view text, std::string_view key)
{
    return EnvelopeCodec::encrypt(text, key);
}

std::optional<Bytes> decryptJavaServerAes(std::string_view text, std::string_view key)
{
    return EnvelopeCodec::decrypt(text, key);
}

std::string urlstringSecurityEncode(std::string_view text)
{
    return SecurityCore::urlEncode(text);
}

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

std::string md5SecurityWithString(std::string_view text)
{
    return SecurityCore::md5StringForString(text);
}

std::optional<std::string> md5SecurityWithFilePath(const std::string& path)
{
    return SecurityCore::md5StringForFilePath(path);
}

std::string covertTohexWithData(const Bytes& data)
{
    return SecurityCore::hexStringFromData(data);
}

} // namespace QltSecurity
