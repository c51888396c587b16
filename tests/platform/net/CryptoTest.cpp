/*
 * Checks the ciphers and MD5 of net against the openssl command line tool, which must be
 * installed. Each plain text is written to a file for openssl and passed as bytes to the net
 * function, and the two outputs must be equal. Encrypted data is then decrypted again to give back
 * the plain text. Broken cipher text, missing files and the hex form have checks of their own.
 */
#include "net/Crypto.h"
#include "support/TempHome.h"
#include "support/net/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Each call overwrites the same file, so the returned path is good for one text at a time.
std::string writeInput(const TempHome& home, const std::string& data)
{
    const auto path = home.path / "input.bin";
    std::ofstream(path, std::ios::binary) << data;
    return path.string();
}

net::Bytes bytes(const std::string& s)
{
    return net::Bytes(s.begin(), s.end());
}

// Shorter text is filled up with zero bytes and longer text is cut: "des" as an 8-byte key becomes
// 64 65 73 followed by five zeros.
template <std::size_t N> std::array<std::uint8_t, N> keyOf(const std::string& s)
{
    std::array<std::uint8_t, N> k{};
    std::copy_n(s.begin(), std::min(N, s.size()), k.begin());
    return k;
}

std::string hexOf(const std::string& s)
{
    return net::hexString(bytes(s));
}

// The lengths are chosen around the 16-byte block: nothing, part of a block, exactly one, and 33
// bytes, just over two. The binary text needs its length given, as its first byte is zero and
// would end a plain literal.
const std::string plainTexts[] = {"", "abc", "0123456789abcdef",
                                  std::string("\x00\xff\x10 binary\n", 10),
                                  "a text of thirty-three bytes long"};

} // namespace

TEST(Crypto, Aes128CbcMatchesOpensslAndRoundTrips)
{
    TempHome home;
    const std::string key = "Q#KWM%PR2ZT*XN!H", iv = "7392815046271839";
    for (const auto& plain : plainTexts) {
        const std::string expected =
            commandOutput("openssl enc -aes-128-cbc -K " + hexOf(key) + " -iv " + hexOf(iv) +
                          " -in " + writeInput(home, plain));
        const auto encrypted = net::aes128Cbc(net::CipherOperation::Encrypt, bytes(plain),
                                              keyOf<16>(key), keyOf<16>(iv));
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(std::string(encrypted->begin(), encrypted->end()), expected) << plain;
        // Padding is always added, even to full blocks: 3 bytes become 16, 16 become 32, and 33
        // become 48.
        EXPECT_EQ(encrypted->size(), 16 * (plain.size() / 16 + 1));
        const auto decrypted = net::aes128Cbc(net::CipherOperation::Decrypt, *encrypted,
                                              keyOf<16>(key), keyOf<16>(iv));
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(std::string(decrypted->begin(), decrypted->end()), plain);
    }
}

TEST(Crypto, Aes128CbcRefusesBrokenCipherText)
{
    const auto key = keyOf<16>("k"), iv = keyOf<16>("v");
    auto good = *net::aes128Cbc(net::CipherOperation::Encrypt, bytes("hello"), key, iv);
    // "hello" encrypts to one block of 16 bytes; 15 of them are no whole block and must be
    // refused.
    const net::Bytes partial(good.begin(), good.begin() + 15);
    auto wrongKey = net::aes128Cbc(net::CipherOperation::Decrypt, good, keyOf<16>("other"), iv);
    EXPECT_FALSE(net::aes128Cbc(net::CipherOperation::Decrypt, partial, key, iv));
    // Even an empty text encrypts to one block of padding, so empty input cannot be valid cipher
    // text.
    EXPECT_FALSE(net::aes128Cbc(net::CipherOperation::Decrypt, net::Bytes{}, key, iv));
    // A wrong key leaves garbage padding, which is nearly always refused.
    if (wrongKey) {
        EXPECT_NE(std::string(wrongKey->begin(), wrongKey->end()), "hello");
    }
}

TEST(Crypto, Aes256EcbAndDesCbcMatchOpenssl)
{
    TempHome home;
    const std::string key32 = "0123456789abcdefghijklmnopqrstuv";
    const std::string key10 = "short key!";
    const std::string desKey = "des", desIv = "\x01\x02\x03\x04\x05\x06\x07\x08";
    for (const auto& plain : plainTexts) {
        const std::string in = writeInput(home, plain);
        for (const auto& k : {key32, key10}) {
            // Openssl gets the key after it is filled up to 32 bytes, so both sides use the same
            // key for the 10-byte text too.
            const std::string expected = commandOutput("openssl enc -aes-256-ecb -K " +
                                                       net::hexString(keyOf<32>(k)) + " -in " + in);
            const auto got =
                net::aes256Ecb(net::CipherOperation::Encrypt, bytes(plain), keyOf<32>(k));
            ASSERT_TRUE(got);
            EXPECT_EQ(std::string(got->begin(), got->end()), expected);
            const auto back = net::aes256Ecb(net::CipherOperation::Decrypt, *got, keyOf<32>(k));
            ASSERT_TRUE(back);
            EXPECT_EQ(std::string(back->begin(), back->end()), plain);
        }
        // OpenSSL 3 keeps DES in its legacy provider. Naming a provider stops the default one from
        // loading by itself, so both are named.
        const std::string expected =
            commandOutput("openssl enc -des-cbc -provider legacy -provider default -K " +
                          net::hexString(keyOf<8>(desKey)) + " -iv " + hexOf(desIv) + " -in " + in);
        const auto got = net::desCbc(net::CipherOperation::Encrypt, bytes(plain), keyOf<8>(desKey),
                                     keyOf<8>(desIv));
        ASSERT_TRUE(got);
        EXPECT_EQ(std::string(got->begin(), got->end()), expected);
        const auto back =
            net::desCbc(net::CipherOperation::Decrypt, *got, keyOf<8>(desKey), keyOf<8>(desIv));
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
}

TEST(Crypto, Md5OfDataAndFilesMatchOpenssl)
{
    TempHome home;
    for (const auto& plain : plainTexts) {
        const std::string in = writeInput(home, plain);
        // With -r the digest comes first on the line and the file name after it. MD5 has 16 bytes,
        // so the first 32 characters are its hex form.
        std::string expected = commandOutput("openssl dgst -md5 -r " + in).substr(0, 32);
        EXPECT_EQ(net::hexString(net::md5(bytes(plain))), expected);
        const auto file = net::md5File(in);
        ASSERT_TRUE(file) << file.message();
        EXPECT_EQ(net::hexString(*file), expected);
    }
    // Larger than one read chunk.
    const std::string big(8192 * 3 + 17, 'x');
    // 24593 bytes: three times 8192 and a rest of 17, so the last read is a short one.
    const std::string in = writeInput(home, big);
    EXPECT_EQ(net::hexString(*net::md5File(in)),
              commandOutput("openssl dgst -md5 -r " + in).substr(0, 32));
    EXPECT_FALSE(net::md5File(home.path / "missing"));
    // A folder can be opened on Linux but not read, so a failing read must be reported too.
    EXPECT_FALSE(net::md5File(home.path));
}

TEST(Crypto, HexStringIsLowerCaseOfEveryByte)
{
    // The length is given because of the leading zero byte. Small values keep their first digit:
    // 0x0f becomes "0f".
    EXPECT_EQ(net::hexString(bytes(std::string("\x00\x0f\xa0\xff", 4))), "000fa0ff");
    EXPECT_EQ(net::hexString(net::Bytes{}), "");
}
