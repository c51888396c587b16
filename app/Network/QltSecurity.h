#pragma once

#include "Network/SecurityCore.h"

#include <optional>
#include <string>
#include <string_view>

// Encryption of every server request, percent coding for the WiFi transfer server, and the
// general hashes, ciphers and keychain items. No state; any thread. Nothing (an empty
// optional) is distinct from empty bytes or an empty text.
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
using SecurityCore::aes128Decrypt;
using SecurityCore::aes128Encrypt;
using SecurityCore::aes128Operation;
using SecurityCore::char2Int;

std::string md5SecurityWithString(std::string_view text);
std::optional<std::string> md5SecurityWithFilePath(const std::string& path);
std::string covertTohexWithData(const Bytes& data);
using SecurityCore::aes256Decrypt;
using SecurityCore::aes256Encrypt;
using SecurityCore::desDecrypt;
using SecurityCore::desEncrypt;

using SecurityCore::keychainDelete;
using SecurityCore::keychainLoad;
using SecurityCore::KeychainQuery;
using SecurityCore::keychainQuery;
using SecurityCore::keychainSave;
// 0 undetermined, 1 WiFi (or another local network), 2 not reachable, 3 cellular.
using LegacySecurity::netWorkStatus;

} // namespace QltSecurity
