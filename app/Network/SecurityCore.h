#pragma once

#include "Network/EnvelopeCodec.h"
#include "Network/LegacySecurity.h"

#include <optional>
#include <string>
#include <string_view>

// The steps behind QltSecurity's envelope, and the hashes, ciphers and keychain items under
// their other names. No state; any thread.
namespace SecurityCore {

using Bytes = net::Bytes;
using CCOperation = net::CipherOperation;

std::string urlEncode(std::string_view text);
std::optional<std::string> urlDecode(std::string_view text);
using EnvelopeCodec::aes128Operation;
using EnvelopeCodec::base64Decode;
using EnvelopeCodec::base64Encode;
std::optional<Bytes> aes128Encrypt(const Bytes& data, std::string_view key, std::string_view iv);
std::optional<Bytes> aes128Decrypt(const Bytes& data, std::string_view key, std::string_view iv);
using EnvelopeCodec::char2Int;

std::string md5StringForString(std::string_view text);
std::optional<std::string> md5StringForFilePath(const std::string& path);
std::string hexStringFromData(const Bytes& data);
std::optional<Bytes> desEncrypt(const Bytes& data, std::string_view key);
std::optional<Bytes> desDecrypt(const Bytes& data, std::string_view key);
std::optional<Bytes> aes256Encrypt(const Bytes& data, std::string_view key);
std::optional<Bytes> aes256Decrypt(const Bytes& data, std::string_view key);

using LegacySecurity::keychainDelete;
using LegacySecurity::keychainLoad;
using LegacySecurity::KeychainQuery;
using LegacySecurity::keychainQuery;
using LegacySecurity::keychainSave;

} // namespace SecurityCore
