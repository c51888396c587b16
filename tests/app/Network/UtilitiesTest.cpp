/*
 * Checks date, hash, cipher, keychain and request helpers against independent references: fixed
 * local dates, the openssl command line, a keychain set to its file store and a fake server.
 * Several helpers exist in two classes, so a value made through one is often read back or compared
 * through the other, which keeps both in step. The tests that write files or send requests start
 * with a TempHome. Replies arrive through callbacks, so a test pumps the event loop with pumpUntil
 * before it reads what they stored.
 */
#include "NetworkTestSupport.h"

#include "Network/QltHttpManager.h"
#include "Network/QltSecurity.h"
#include "Network/SecurityCore.h"
#include "Network/VxAESUtils.h"
#include "support/TempHome.h"
#include "support/net/CommandOutput.h"

#include "foundation/Date.h"
#include "net/Keychain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

using fake::Reply;

namespace {

net::Bytes bytes(std::string_view s)
{
    return net::Bytes(s.begin(), s.end());
}

std::string text(const std::optional<net::Bytes>& b)
{
    return b ? std::string(b->begin(), b->end()) : "<nothing>";
}

// Seconds since 1970 of a local date and time.
fnd::Timestamp local(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value lets mktime decide whether daylight saving applies on that date; a fixed 0
    // or 1 could shift the result by an hour in some zones.
    tm.tm_isdst = -1;
    return fnd::Timestamp{static_cast<double>(std::mktime(&tm))};
}

} // namespace

TEST(Utilities, DateTextsAndComparisons)
{
    const auto evening = local(2024, 3, 15, 23, 59, 59);
    const auto midnight = local(2024, 3, 16, 0, 0, 0);
    EXPECT_EQ(VxAESUtils::stringFromDate(evening), "2024-03-15");
    EXPECT_EQ(VxAESUtils::stringFromDateTime(evening), "2024-03-15 23:59:59");
    EXPECT_EQ(VxAESUtils::stringFromDate(evening), "2024-03-15") << "each call sets its format";
    EXPECT_EQ(VxAESUtils::stringWithDate(midnight, "MMdd-HHmmss"), "0316-000000");
    // The two moments are one second apart, so the answer must come from the calendar day and not
    // from the elapsed time.
    EXPECT_FALSE(VxAESUtils::isSameDayWithOneDate(evening, midnight));
    EXPECT_TRUE(VxAESUtils::isSameDayWithOneDate(midnight, local(2024, 3, 16, 12, 0, 0)));
    EXPECT_TRUE(VxAESUtils::dateEarlier(evening, midnight));
    EXPECT_FALSE(VxAESUtils::dateEarlier(midnight, midnight));
    const long long now = std::stoll(VxAESUtils::getNowTimeStamp());
    EXPECT_NEAR(static_cast<double>(now), fnd::nowSeconds(), 2);
    EXPECT_EQ(QltHttpManager::getNowTimeStamp().size(), VxAESUtils::getNowTimeStamp().size());
}

TEST(Utilities, HashesHexAndZeroFilledCipherKeys)
{
    TempHome home;
    const auto file = home.path / "f.bin";
    std::ofstream(file, std::ios::binary) << "hello";
    // With -r the digest comes first on the line, so its 32 hex digits can be cut off the front.
    const std::string md5Hello = commandOutput("printf hello | openssl dgst -md5 -r").substr(0, 32);
    EXPECT_EQ(QltSecurity::md5SecurityWithString("hello"), md5Hello);
    // Eleven bytes go in, yet the digest is that of the first five: hashing stops at the first
    // zero byte.
    EXPECT_EQ(SecurityCore::md5StringForString(std::string("hello\0world", 11)), md5Hello);
    EXPECT_EQ(SecurityCore::md5StringForFilePath(file.string()), md5Hello);
    EXPECT_FALSE(QltSecurity::md5SecurityWithFilePath((home.path / "missing").string()));
    EXPECT_EQ(QltSecurity::covertTohexWithData({0x00, 0xab, 0x10}), "00ab10");

    // Keys are their UTF-8 bytes, zero-filled to 32 (AES-256) or 8 (DES) bytes.
    const std::string in = (home.path / "f.bin").string();
    const auto aes = QltSecurity::aes256Encrypt(bytes("hello"), "short key!");
    ASSERT_TRUE(aes);
    // The key's 10 bytes are 20 hex digits, and 44 zeros fill them up to the 64 digits of a
    // 32-byte key.
    EXPECT_EQ(std::string(aes->begin(), aes->end()),
              commandOutput("openssl enc -aes-256-ecb -K 73686f7274206b657921" +
                            std::string(44, '0') + " -in " + in));
    const std::string key32 = "0123456789abcdef0123456789abcdef";
    // Dropping the last character leaves a zero byte in its place, so differing output shows that
    // the 32nd key byte counts.
    EXPECT_NE(SecurityCore::aes256Encrypt(bytes("hello"), key32),
              SecurityCore::aes256Encrypt(bytes("hello"), key32.substr(0, 31)));
    EXPECT_EQ(text(SecurityCore::aes256Decrypt(*aes, "short key!")), "hello");
    const auto des = SecurityCore::desEncrypt(bytes("hello"), "k1");
    ASSERT_TRUE(des);
    EXPECT_EQ(des->size(), 8u);
    const auto back = QltSecurity::desDecrypt(*des, "k1");
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), "hello");
    // Seven bytes are not a whole number of 8-byte DES blocks, so no result comes back.
    EXPECT_FALSE(QltSecurity::desDecrypt(bytes("1234567"), "k1"));
}

TEST(Utilities, KeychainItemsHoldKeyedArchives)
{
    TempHome home;
    net::Keychain::shared().setStore(net::Keychain::Store::File);
    EXPECT_EQ(QltSecurity::keychainQuery("token").service, "token");
    EXPECT_EQ(QltSecurity::keychainQuery("token").account, "token");
    EXPECT_FALSE(QltSecurity::keychainLoad("token"));
    QltSecurity::keychainSave("token", fnd::ArchiveValue("first"));
    SecurityCore::keychainSave("token", fnd::ArchiveValue("second"));
    const auto loaded = SecurityCore::keychainLoad("token");
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->asString());
    EXPECT_EQ(*loaded->asString(), "second");
    QltSecurity::keychainDelete("token");
    EXPECT_FALSE(QltSecurity::keychainLoad("token"));
    const int status = QltSecurity::netWorkStatus();
    EXPECT_TRUE(status >= 0 && status <= 3);
    EXPECT_EQ(QltHttpManager::netWorkStatus(), status);
}

TEST(Utilities, LegacyManagerPostsItsOwnBaseParameters)
{
    TempHome home;
    fake::Server server;
    server.respond("/legacy", Reply::envelope(R"({"code":200,"data":"x"})"));
    server.respond("/plain", Reply::text(200, "not an envelope"));
    std::vector<std::optional<VxJson>> results;
    for (const char* path : {"/legacy", "/plain"}) {
        QltHttpManager::postEncryptDataithUrl(
            server.url(path), VxJson{{"q", "1"}},
            [&](const std::optional<VxJson>& r) { results.push_back(r); },
            [&](const std::string& e) { ADD_FAILURE() << e; });
        // Waiting inside the loop fixes the order of results: the first letter after the slash
        // tells the passes apart, so /legacy waits for one result and /plain for two.
        ASSERT_TRUE(pumpUntil([&] { return results.size() == (path[1] == 'l' ? 1u : 2u); }));
    }
    EXPECT_EQ(results[0], VxJson::parse(R"({"code":200,"data":"x"})"));
    // A reply that is no envelope still reaches the success callback, with no value in it.
    EXPECT_FALSE(results[1]);
    const auto sent = server.requests().at(0);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    ASSERT_TRUE(sent.envelopeBody);
    auto body = nlohmann::json::parse(*sent.envelopeBody);
    EXPECT_EQ(body["appCode"], "Harmvale");
    EXPECT_EQ(body["versionType"], "13");
    EXPECT_EQ(body["platform"], "ios");
    EXPECT_EQ(body["q"], "1");

    // Its sessions accept only the listed content types.
    server.respond("/png", Reply::text(200, "x", "image/png"));
    server.respond("/json", Reply::text(200, "{}", "application/json"));
    std::vector<bool> oks;
    for (const char* path : {"/png", "/json"}) {
        net::HttpRequest request;
        request.url = server.url(path);
        QltHttpManager::getHttpManager()->send(
            request, [&](fnd::Result<net::HttpResponse> r) { oks.push_back(r.ok()); });
    }
    ASSERT_TRUE(pumpUntil([&] { return oks.size() == 2; }));
    // The two replies may come in either order, so the test counts successes and doesn't look at
    // positions.
    EXPECT_EQ(std::count(oks.begin(), oks.end(), true), 1);
}
