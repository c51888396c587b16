#include "Network/QltSecurity.h"
#include "Network/SecurityCore.h"
#include "Network/VxAESUtils.h"
#include "Network/VxServerSettings.h"
#include "foundation/Bundle.h"
#include "support/TempHome.h"
#include "support/net/CommandOutput.h"
#include "support/net/FakeServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string text(const std::optional<net::Bytes>& b)
{
    return b ? std::string(b->begin(), b->end()) : "<nothing>";
}

net::Bytes bytes(std::string_view s)
{
    return net::Bytes(s.begin(), s.end());
}

std::string hex(std::string_view s)
{
    std::string out;
    char b[3];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// The envelope as the openssl command makes it, with the three base64 signs escaped.
std::string opensslEnvelope(const TempHome& home, const std::string& plain,
                            const std::string& key = "Q#KWM%PR2ZT*XN!H",
                            const std::string& iv = "7392815046271839")
{
    const auto in = home.path / "plain.txt";
    std::ofstream(in, std::ios::binary) << plain;
    std::string b64 = commandOutput("openssl enc -aes-128-cbc -base64 -A -K " + hex(key) + " -iv " +
                                    hex(iv) + " -in " + in.string());
    std::string out;
    for (char c : b64)
        out += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
    return out;
}

const std::string key = "Q#KWM%PR2ZT*XN!H";

} // namespace

TEST(Envelope, MatchesPinnedAndOpensslVectors)
{
    TempHome home;
    EXPECT_EQ(text(QltSecurity::encryptJavaServerAes("", key)), "wzaQ4zfLmfFV%2FtvSuvT9iA%3D%3D");
    EXPECT_EQ(text(QltSecurity::encryptJavaServerAes(R"({"taskId":"T1"})", key)),
              "89YNwdpMGwoWjuZcyvWXEA%3D%3D");
    for (const std::string& plain :
         {std::string("0123456789abcdef"), std::string("{\n  \"content\" : \"你好，世界\"\n}"),
          std::string(100, 'z'), std::string("x")}) {
        const std::string envelope = text(QltSecurity::encryptJavaServerAes(plain, key));
        EXPECT_EQ(envelope, opensslEnvelope(home, plain)) << plain;
        EXPECT_EQ(envelope.find_first_of("+/="), std::string::npos);
        EXPECT_EQ(text(VxAESUtils::decryptJavaServerAes(envelope, key)), plain);
        EXPECT_EQ(text(QltSecurity::decryptJavaServerAes(envelope, key)), plain);
        EXPECT_EQ(fake::envelopeDecrypt(envelope), plain);
    }
    // 16 plain bytes give 32 cipher bytes: 44 base64 characters ending in one "=".
    const std::string sixteen = text(QltSecurity::encryptJavaServerAes("0123456789abcdef", key));
    EXPECT_EQ(sixteen.size(), 43u + 3u);
    EXPECT_TRUE(sixteen.ends_with("%3D") && !sixteen.ends_with("%3D%3D"));
}

TEST(Envelope, KeyAndVectorComeFromTheSettingsFile)
{
    TempHome home;
    std::ofstream(VxServerSettings::path())
        << R"({"envelopeKey": "another key 1234", "envelopeIv": "0000111122223333"})";
    EXPECT_EQ(VxServerSettings::envelopeKey(), "another key 1234");
    const std::string plain = R"({"a":"b"})";
    EXPECT_EQ(text(QltSecurity::encryptJavaServerAes(plain, VxServerSettings::envelopeKey())),
              opensslEnvelope(home, plain, "another key 1234", "0000111122223333"));

    std::ofstream(VxServerSettings::path()) << "[not an object";
    EXPECT_EQ(VxServerSettings::envelopeKey(), key);
    EXPECT_EQ(VxServerSettings::envelopeIv(), "7392815046271839");
}

TEST(Envelope, DefaultKeyAndVectorAreAResourceNotCode)
{
    TempHome home;
    const auto file = fnd::Bundle::main().pathForResource("ServerDefaults", "json");
    ASSERT_TRUE(file);
    const auto defaults = nlohmann::json::parse(std::ifstream(*file));
    EXPECT_EQ(VxServerSettings::envelopeKey(), defaults["envelopeKey"]);
    EXPECT_EQ(VxServerSettings::envelopeIv(), defaults["envelopeIv"]);
    // No source of the app or of the platform layer holds the key.
    const std::string shipped = defaults["envelopeKey"];
    for (const char* folder : {"app", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::filesystem::path(TEMBRIX_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(text.find(shipped), std::string::npos) << entry.path();
        }
    }
}

TEST(Envelope, DecryptionOfBrokenTextsGivesNothing)
{
    const std::string good = text(QltSecurity::encryptJavaServerAes("hello world", key));
    const std::string cases[] = {
        "",                              // nothing to decode
        "%zz" + good,                    // "%" without two hex digits
        good + "%",                      // the same at the end
        good.substr(0, good.size() - 9), // not whole cipher blocks
        "AAAAAAAAAAAAAAAAAAAAAA%3D%3D",  // a block with wrong padding
        "%FF%FE",                        // not UTF-8 after percent-decoding
        "ab*d" + good,                   // a character outside the alphabet
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(VxAESUtils::decryptJavaServerAes(c, key)) << c;
        EXPECT_FALSE(QltSecurity::decryptJavaServerAes(c, key)) << c;
    }
}

TEST(Envelope, Base64DecodingReadsQuartetsFromTheStart)
{
    struct Case
    {
        std::string input;
        std::string expected; // "<nothing>" for no result
    };
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YQ==YWJj", "a"},          // ends at the first "=" in a quartet
        {"YWJjZA", "abc"},          // trailing partial quartet dropped
        {"YWJj\r\nYWJj", "abcabc"}, // breaks between quartets are skipped
        {" \tYWJj \n", "abc"},
        {"YW\nJj", "<nothing>"}, // a break inside a quartet is read as a character
        {"", "<nothing>"},
        {"   ", ""}, // empty bytes, not nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(VxAESUtils::base64Decode(c.input)), c.expected) << c.input;
        EXPECT_EQ(text(SecurityCore::base64Decode(c.input)), c.expected) << c.input;
        EXPECT_EQ(text(QltSecurity::dataWithBase64Decode(c.input)), c.expected) << c.input;
    }
    // A 76-column envelope (after percent-decoding) decrypts like an unbroken one.
    const std::string plain(200, 'q');
    std::string b64 = *SecurityCore::urlDecode(text(QltSecurity::encryptJavaServerAes(plain, key)));
    for (std::size_t at = 76; at < b64.size(); at += 78)
        b64.insert(at, "\r\n");
    EXPECT_EQ(text(VxAESUtils::decryptJavaServerAes(SecurityCore::urlEncode(b64), key)), plain);
}

TEST(Envelope, Base64EncodingAndCharacterValues)
{
    EXPECT_FALSE(SecurityCore::base64Encode({}));
    EXPECT_EQ(SecurityCore::base64Encode(bytes("a")), "YQ==");
    EXPECT_EQ(SecurityCore::base64Encode(bytes("ab")), "YWI=");
    EXPECT_EQ(QltSecurity::stringWithBase64Encode(bytes("abc")), "YWJj");
    EXPECT_EQ(SecurityCore::base64Encode(bytes("\xfb\xff")), "+/8=");
    const std::pair<char, int> values[] = {{'A', 0},  {'Z', 25}, {'a', 26}, {'z', 51},
                                           {'0', 52}, {'9', 61}, {'+', 62}, {'/', 63},
                                           {'=', 0},  {'*', -1}, {'\n', -1}};
    for (auto [c, v] : values) {
        EXPECT_EQ(VxAESUtils::char2Int(c), v) << c;
        EXPECT_EQ(QltSecurity::char2Int(c), v) << c;
    }
}

TEST(Envelope, PercentCodingEscapesAllButUnreservedAndKeepsPlus)
{
    EXPECT_EQ(QltSecurity::urlstringSecurityEncode("aZ09-._~ !*'();:@&=+$,/?%#[]"),
              "aZ09-._~%20%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D");
    EXPECT_EQ(SecurityCore::urlEncode("中"), "%E4%B8%AD");
    EXPECT_EQ(VxAESUtils::urlDecode("a+b%2b%2B%e4%b8%ad"), "a+b++中");
    EXPECT_FALSE(QltSecurity::urlstringSecurityDecode("100%"));
    EXPECT_FALSE(QltSecurity::urlstringSecurityDecode("%4"));
    EXPECT_FALSE(SecurityCore::urlDecode("%C3%28"));
}
