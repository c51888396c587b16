/*
 * Offers AES, DES and MD5 as single calls on top of OpenSSL's EVP interface. The cipher functions
 * differ only in the cipher, key and IV they pass to runCipher(), which does all the steps and
 * turns a failure into an empty optional. DES alone needs a cipher fetched from a separate library
 * context. MD5 does not go through runCipher(): one function hashes bytes in memory, the other
 * reads a file in chunks and reports errors as text.
 */
#include "net/Crypto.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace net {
namespace {

struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// `key` and `iv` must hold as many bytes as the cipher takes; the array types of the callers see
// to that. OpenSSL's default padding is left on: encrypting 16 bytes with AES gives 32, and
// decrypting fails when the length or the padding does not fit.
std::optional<Bytes> runCipher(const EVP_CIPHER* cipher, CipherOperation op,
                               std::span<const std::uint8_t> data, const std::uint8_t* key,
                               const std::uint8_t* iv)
{
    if (!cipher) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const int enc = op == CipherOperation::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, enc) != 1) return std::nullopt;
    // EVP lengths are int; the margin leaves room for the block that padding may add.
    if (data.size() > static_cast<std::size_t>(INT32_MAX) - 64) return std::nullopt;
    Bytes out(data.size() + static_cast<std::size_t>(EVP_CIPHER_block_size(cipher)));
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(),
                         static_cast<int>(data.size())) != 1)
        return std::nullopt;
    int last = 0;
    // Writes the last block behind what the update wrote. On decryption this is where wrong
    // padding shows.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// Single DES lives in OpenSSL 3's legacy provider; load it into a context of our own so the
// rest of the process keeps the default set.
const EVP_CIPHER* desCbcCipher()
{
    // Set up once, even with several threads calling. A failure is kept too, as null, which
    // runCipher() answers with an empty optional. The context is not freed, as the cipher depends
    // on it.
    static const EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* lib = OSSL_LIB_CTX_new();
        if (!lib) return static_cast<EVP_CIPHER*>(nullptr);
        // Naming one provider stops OpenSSL from loading the default one into this context by
        // itself, so both are named.
        if (!OSSL_PROVIDER_load(lib, "legacy") || !OSSL_PROVIDER_load(lib, "default"))
            return static_cast<EVP_CIPHER*>(nullptr);
        return EVP_CIPHER_fetch(lib, "DES-CBC", nullptr);
    }();
    return cipher;
}

} // namespace

std::optional<Bytes> aes128Cbc(CipherOperation op, std::span<const std::uint8_t> data,
                               const std::array<std::uint8_t, 16>& key,
                               const std::array<std::uint8_t, 16>& iv)
{
    return runCipher(EVP_aes_128_cbc(), op, data, key.data(), iv.data());
}

std::optional<Bytes> aes256Ecb(CipherOperation op, std::span<const std::uint8_t> data,
                               const std::array<std::uint8_t, 32>& key)
{
    // ECB has no IV, hence the null.
    return runCipher(EVP_aes_256_ecb(), op, data, key.data(), nullptr);
}

std::optional<Bytes> desCbc(CipherOperation op, std::span<const std::uint8_t> data,
                            const std::array<std::uint8_t, 8>& key,
                            const std::array<std::uint8_t, 8>& iv)
{
    return runCipher(desCbcCipher(), op, data, key.data(), iv.data());
}

Md5Digest md5(std::span<const std::uint8_t> data)
{
    Md5Digest digest{};
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_md5(), nullptr);
    return digest;
}

fnd::Result<Md5Digest> md5File(const std::filesystem::path& path)
{
    using R = fnd::Result<Md5Digest>;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return R::failure("cannot open " + path.string() + ": " + std::strerror(errno));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Doubles as the loop condition. Failures are noted here instead of returned at once, so that
    // each path reaches the close.
    std::string error;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) error = "MD5 unavailable";
    std::uint8_t chunk[8192];
    while (error.empty()) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = "cannot read " + path.string() + ": " + std::strerror(errno);
        if (n <= 0) break;
        EVP_DigestUpdate(ctx.get(), chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!error.empty()) return R::failure(error);
    Md5Digest digest{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), digest.data(), &len);
    return digest;
}

// High half of each byte first, in lower case: 0xaf becomes "af", and an MD5 digest 32 characters.
std::string hexString(std::span<const std::uint8_t> data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace net
