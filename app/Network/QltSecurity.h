#pragma once

#include "Network/LegacySecurity.h"

#include "net/Crypto.h"

#include <optional>
#include <string>
#include <string_view>

// Encryption of every server request, percent coding for the WiFi transfer server, and the
// general hashes and ciphers. No state; any thread. Nothing (an empty optional) is distinct
// from empty bytes or an empty text.
namespace QltSecurity {

using Bytes = net::Bytes;
using CCOperation = net::CipherOperation;

// The envelope of the text: AES-128-CBC under the key and the envelope vector, base64,
// percent-encoded; its ASCII bytes.
std::optional<Bytes> encryptJavaServerAes(std::string_view text, std::string_view key);
std::optional<Bytes> decryptJavaServerAes(std::string_view text, std::string_view key);

std::string urlstringSecurityEncode(std::string_view text);
std::optional<std::string> urlstringSecurityDecode(std::string_view text);
std::optional<std::string> stringWithBase64Encode(const Bytes& data);
std::optional<Bytes> dataWithBase64Decode(std::string_view text);
std::optional<Bytes> aes128Operation(CCOperation op, const Bytes& data, std::string_view key,
                                     std::string_view iv);
std::optional<Bytes> aes128Encrypt(const Bytes& data, std::string_view key, std::string_view iv);
std::optional<Bytes> aes128Decrypt(const Bytes& data, std::string_view key, std::string_view iv);
int char2Int(char c);

std::string md5SecurityWithString(std::string_view text);
std::optional<std::string> md5SecurityWithFilePath(const std::string& path);
std::string covertTohexWithData(const Bytes& data);
std::optional<Bytes> desEncrypt(const Bytes& data, std::string_view key);
std::optional<Bytes> desDecrypt(const Bytes& data, std::string_view key);
std::optional<Bytes> aes256Encrypt(const Bytes& data, std::string_view key);
std::optional<Bytes> aes256Decrypt(const Bytes& data, std::string_view key);

using KeychainQuery = LegacySecurity::KeychainQuery;
KeychainQuery keychainQuery(const std::string& name);
void keychainSave(const std::string& name, const fnd::ArchiveValue& object);
std::optional<fnd::ArchiveValue> keychainLoad(const std::string& name,
                                              const std::vector<std::string>& allowedClasses = {});
void keychainDelete(const std::string& name);
// 0 undetermined, 1 WiFi (or another local network), 2 not reachable, 3 cellular.
int netWorkStatus();

} // namespace QltSecurity
