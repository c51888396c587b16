/*
 * Puts digests, ciphers, keychain storage and the network state behind free functions that take
 * plain names and texts. The keychain functions build their query from the name in one place, so
 * what is saved under a name is loaded and deleted under it, with the object kept as a keyed
 * archive in between. A failed load comes back empty, whereas a failed save or delete is only
 * logged.
 */
#include "Network/LegacySecurity.h"

#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "foundation/Log.h"
#include "net/Keychain.h"
#include "net/Reachability.h"

#include <algorithm>

namespace LegacySecurity {
namespace {

// Fits a key text to the cipher's length: with N = 8, "abc" is followed by five zero bytes and a
// text of ten bytes is cut to eight. The min keeps the copy inside both buffers.
template <std::size_t N> std::array<std::uint8_t, N> zeroFilled(std::string_view text)
{
    std::array<std::uint8_t, N> out{};
    std::copy_n(text.begin(), std::min(N, text.size()), out.begin());
    return out;
}

// Data encrypted under one vector needs the same one for decryption; in CBC mode another would
// garble the first block.
const std::array<std::uint8_t, 8> desVector = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

} // namespace

std::string md5OfText(std::string_view text)
{
    // The text ends at its first NUL, as a C string does. Without one, find returns npos and
    // substr keeps everything.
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

std::string hexString(const Bytes& data)
{
    return net::hexString(data);
}

std::optional<Bytes> des(net::CipherOperation op, const Bytes& data, std::string_view key)
{
    return net::desCbc(op, data, zeroFilled<8>(key), desVector);
}

std::optional<Bytes> aes256(net::CipherOperation op, const Bytes& data, std::string_view key)
{
    // ECB mode chains no blocks, so unlike des there is no vector to pass.
    return net::aes256Ecb(op, data, zeroFilled<32>(key));
}

KeychainQuery keychainQuery(const std::string& name)
{
    return KeychainQuery{name, name};
}

void keychainSave(const std::string& name, const fnd::ArchiveValue& object)
{
    const KeychainQuery q = keychainQuery(name);
    auto& keychain = net::Keychain::shared();
    // The save below replaces the item anyway and reports its own failure.
    (void)keychain.remove(q.service, q.account);
    const auto archive = fnd::KeyedArchiver::archive(object);
    if (!archive) {
        fnd::log("keychainSave: the object cannot be archived");
        return;
    }
    if (const auto saved = keychain.save(q.service, q.account, *archive); !saved)
        fnd::log("keychainSave: " + saved.message());
}

// An absent item, a failed keychain read and an archive that cannot be decoded with allowedClasses
// all give nothing, so callers cannot tell them apart.
std::optional<fnd::ArchiveValue> keychainLoad(const std::string& name,
                                              const std::vector<std::string>& allowedClasses)
{
    const KeychainQuery q = keychainQuery(name);
    const auto bytes = net::Keychain::shared().load(q.service, q.account);
    if (!bytes) return std::nullopt;
    auto object = fnd::KeyedUnarchiver::unarchive(*bytes, allowedClasses);
    if (!object) return std::nullopt;
    return std::move(*object);
}

void keychainDelete(const std::string& name)
{
    const KeychainQuery q = keychainQuery(name);
    if (const auto removed = net::Keychain::shared().remove(q.service, q.account); !removed)
        fnd::log("keychainDelete: " + removed.message());
}

// The returned numbers come from this mapping, not from the enum's own values; wireless and wired
// share 1.
int netWorkStatus()
{
    switch (net::Reachability::shared().currentStatus()) {
    case net::NetworkStatus::Undetermined:
        return 0;
    case net::NetworkStatus::Wireless:
    case net::NetworkStatus::Wired:
        return 1;
    case net::NetworkStatus::NotReachable:
        return 2;
    case net::NetworkStatus::Cellular:
        return 3;
    }
    // Reached only by a value outside the cases above. Leaving out a default label lets the
    // compiler warn when a status is added.
    return 0;
}

} // namespace LegacySecurity
