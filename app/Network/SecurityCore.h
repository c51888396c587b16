#pragma once

#include "Network/LegacySecurity.h"

#include "net/Crypto.h"

#include <optional>
#include <string>
#include <string_view>

// The steps behind QltSecurity's envelope, and the same hashes and ciphers under their other
// names. No state; any thread.
namespace SecurityCore {

using Bytes = net::Bytes;
using CCOperation = net::CipherOperation;

std::string urlEncode(std::string_view text);
std::optional<std::string> urlDecode(std::string_view text);
std::optional<std::string> base64Encode(const Bytes& data);
std::optional<Bytes> base64Decode(std::string_view text);
std::optional<Bytes> aes128Operation(CCOperation op, const Bytes& data, std::string_view key,
                                     std::string_view iv);
std::optional<Bytes> aes128Encrypt(const Bytes& data, std::string_view key, std::string_view iv);
std::optional<Bytes> aes128Decrypt(const Bytes& data, std::string_view key, std::string_view iv);
int char2Int(char c);

std::string md5StringForString(std::string_view text);
std::optional<std::string> md5StringForFilePath(const std::string& path);
std::string hexStringFromData(const Bytes& data);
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

} // namespace SecurityCore
