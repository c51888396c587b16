#pragma once

#include "net/Crypto.h"

#include "foundation/Coding.h"

#include <optional>
#include <string>
#include <string_view>

// Hashes, text forms and ciphers that QltSecurity and SecurityCore both offer.
namespace LegacySecurity {

using Bytes = net::Bytes;

// MD5 of the text's UTF-8 bytes up to the first zero byte, as 32 lower-case hex digits.
std::string md5OfText(std::string_view text);
// MD5 of a file as 32 lower-case hex digits; nothing when it cannot be opened or read.
std::optional<std::string> md5OfFile(const std::string& path);
// Lower-case hex digits of every byte.
std::string hexString(const Bytes& data);

// DES-CBC/PKCS #7 under the key text (UTF-8, at most 8 bytes, zero-filled) and a fixed vector.
std::optional<Bytes> des(net::CipherOperation op, const Bytes& data, std::string_view key);
// AES-256-ECB/PKCS #7 under the key text (UTF-8, at most 32 bytes, zero-filled).
std::optional<Bytes> aes256(net::CipherOperation op, const Bytes& data, std::string_view key);

// A generic-password item whose service and account are both the name, readable after the
// first unlock.
struct KeychainQuery
{
    std::string service;
    std::string account;
    std::string accessible = "afterFirstUnlock";
};
KeychainQuery keychainQuery(const std::string& name);
// Replaces the item of the name with the keyed archive of the object.
void keychainSave(const std::string& name, const fnd::ArchiveValue& object);
// The unarchived object of the name's item (records only of the allowed classes), or nothing.
std::optional<fnd::ArchiveValue> keychainLoad(const std::string& name,
                                              const std::vector<std::string>& allowedClasses = {});
void keychainDelete(const std::string& name);

// Network-status code of the machine: 0 undetermined, 1 WiFi (or another local network),
// 2 not reachable, 3 cellular.
int netWorkStatus();

} // namespace LegacySecurity
