#include "Network/LegacySecurity.h"

#include <algorithm>

namespace LegacySecurity {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> zeroFilled(std::string_view text)
{
    std::array<std::uint8_t, N> out{};
    std::copy_n(text.begin(), std::min(N, text.size()), out.begin());
    return out;
}

const std::array<std::uint8_t, 8> desVector = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

} // namespace

std::string md5OfText(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    const Bytes bytes(text.begin(), text.end());
    return net::hexString(net::md5(bytes));
}

std::optional<std::string> md5OfFile(const std::string& path)
{
    const auto digest = net::md5File(path);
    if (!digest) return std::nullopt;
    return net::hexString(*digest);
}

std::string hexString(const Bytes& data) { return net::hexString(data); }

std::optional<Bytes> des(net::CipherOperation op, const Bytes& data, std::string_view key)
{
    return net::desCbc(op, data, zeroFilled<8>(key), desVector);
}

std::optional<Bytes> aes256(net::CipherOperation op, const Bytes& data, std::string_view key)
{
    return net::aes256Ecb(op, data, zeroFilled<32>(key));
}

} // namespace LegacySecurity
