#pragma once

#include "foundation/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace net {

using Bytes = std::vector<std::uint8_t>;

enum class CipherOperation
{
    Encrypt,
    Decrypt
};

// Block ciphers with PKCS #7 padding, through OpenSSL. Nothing when the cipher fails (a
// decryption of input that is no whole number of blocks or whose padding is wrong).
// Thread safe; no state.
std::optional<Bytes> aes128Cbc(CipherOperation op, std::span<const std::uint8_t> data,
                               const std::array<std::uint8_t, 16>& key,
                               const std::array<std::uint8_t, 16>& iv);
std::optional<Bytes> aes256Ecb(CipherOperation op, std::span<const std::uint8_t> data,
                               const std::array<std::uint8_t, 32>& key);
std::optional<Bytes> desCbc(CipherOperation op, std::span<const std::uint8_t> data,
                            const std::array<std::uint8_t, 8>& key,
                            const std::array<std::uint8_t, 8>& iv);

using Md5Digest = std::array<std::uint8_t, 16>;
Md5Digest md5(std::span<const std::uint8_t> data);
// Reads the file in chunks of 8192 bytes; fails when it cannot be opened or a read fails.
fnd::Result<Md5Digest> md5File(const std::filesystem::path& path);

// Lower-case hexadecimal digits of every byte.
std::string hexString(std::span<const std::uint8_t> data);

} // namespace net
