/*
 * Checks network status and stored secrets against files made in a temporary home. The
 * reachability test writes a copy of the kernel's interface folders and points Reachability at
 * that root, so the machine's real network plays no part. The keychain tests switch the shared
 * Keychain to its file store, then look at both its answers and the JSON file it writes. TempHome
 * is created before the keychain is used, because the store's path lies below it.
 */
#include "net/Keychain.h"
#include "net/Reachability.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// One interface folder as Linux shows it under /sys/class/net. The strings become file contents,
// while wireless decides whether a subfolder of that name exists.
struct Interface
{
    Interface(std::string n, std::string t, std::string state, std::string c, bool w = false,
              std::string u = {})
        : name(std::move(n)), type(std::move(t)), operstate(std::move(state)),
          carrier(std::move(c)), wireless(w), uevent(std::move(u))
    {
    }
    std::string name, type, operstate, carrier;
    bool wireless;
    std::string uevent;
};

// Builds one folder per interface below root. The caller gives each list a fresh root, since
// interfaces left from an earlier list would still be found.
void makeInterfaces(const fs::path& root, const std::vector<Interface>& list)
{
    fs::create_directories(root);
    for (const auto& i : list) {
        const auto dev = root / i.name;
        fs::create_directories(dev);
        std::ofstream(dev / "type") << i.type << "\n";
        std::ofstream(dev / "operstate") << i.operstate << "\n";
        std::ofstream(dev / "carrier") << i.carrier << "\n";
        // Written without an added line end, because the uevent text brings its own.
        std::ofstream(dev / "uevent") << i.uevent;
        if (i.wireless) fs::create_directories(dev / "wireless");
    }
}

} // namespace

TEST(Reachability, ReadsTheKernelInterfaceList)
{
    TempHome home;
    const Interface lo{"lo", "772", "unknown", "1"};
    const Interface ethUp{"eth0", "1", "up", "1"};
    const Interface ethDown{"eth0", "1", "down", "0"};
    const Interface wlan{"wlp2s0", "1", "up", "1", true};
    const Interface wlanDown{"wlp2s0", "1", "dormant", "0", true};
    const Interface tun{"tun0", "65534", "unknown", "1"};
    const Interface wwan{"wwan0", "1", "up", "1", false, "DEVTYPE=wwan\nINTERFACE=wwan0\n"};
    struct Case
    {
        std::vector<Interface> interfaces;
        net::NetworkStatus status;
    };
    // The loopback has a carrier and still does not count as a network. A tunnel in state
    // "unknown" counts as wired, an interface that is down or dormant is passed over, and wireless
    // wins over cellular when both are up.
    const Case cases[] = {
        {{lo}, net::NetworkStatus::NotReachable},
        {{lo, ethDown}, net::NetworkStatus::NotReachable},
        {{lo, ethUp}, net::NetworkStatus::Wired},
        {{lo, ethDown, wlan}, net::NetworkStatus::Wireless},
        {{lo, ethUp, wlanDown}, net::NetworkStatus::Wired},
        {{lo, tun}, net::NetworkStatus::Wired},
        {{lo, wwan}, net::NetworkStatus::Cellular},
        {{lo, wwan, wlan}, net::NetworkStatus::Wireless},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The number is raised here, so the n printed on a failure counts the cases from 1.
        const auto root = home.path / std::to_string(n++);
        makeInterfaces(root, c.interfaces);
        EXPECT_EQ(net::Reachability(root).currentStatus(), c.status) << n;
    }
    // A root that cannot be read gives "undetermined", which is kept apart from "read, and no
    // network found".
    EXPECT_EQ(net::Reachability(home.path / "absent").currentStatus(),
              net::NetworkStatus::Undetermined);
}

TEST(Keychain, FileStoreKeepsItemsPrivateAndReplacesThem)
{
    TempHome home;
    auto& keychain = net::Keychain::shared();
    // The keychain is one shared object, so this choice outlasts the test. The assertion below
    // stops the test before a secret could go to another store.
    keychain.setStore(net::Keychain::Store::File);
    ASSERT_EQ(keychain.activeStore(), net::Keychain::Store::File);
    // Captures what the store prints, so that the last check can show that the secret's text did
    // not reach the console.
    testing::internal::CaptureStderr();
    // The zero byte and 0xff would be cut off or changed by a store that treated the value as a C
    // string or as UTF-8 text.
    const net::Bytes secret = {'s', 'e', 'c', 'r', 'e', 't', 0, 0xff};
    EXPECT_FALSE(keychain.load("token", "token"));
    ASSERT_TRUE(keychain.save("token", "token", {1, 2, 3}));
    ASSERT_TRUE(keychain.save("token", "token", secret));
    // An empty value is still an item: it loads as empty bytes, whereas a missing item loads as
    // nothing.
    ASSERT_TRUE(keychain.save("other", "token", {}));
    EXPECT_EQ(keychain.load("token", "token"), secret);
    EXPECT_EQ(keychain.load("other", "token"), net::Bytes{});
    // Service and account together form the key, so an item under "other" and "token" is not found
    // with the two swapped.
    EXPECT_FALSE(keychain.load("token", "other"));

    const auto file = home.path / "Library" / "Keychains" / "keychain.json";
    struct stat st
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file-type bits from st_mode. What remains has to be 0600 for the file and
    // 0700 for its folder, so other users can neither read nor list it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_TRUE(keychain.remove("token", "token"));
    // Removing an item that is already gone succeeds as well, so a caller need not look first.
    EXPECT_TRUE(keychain.remove("token", "token"));
    EXPECT_FALSE(keychain.load("token", "token"));
    EXPECT_TRUE(keychain.load("other", "token"));

    // A damaged file is kept aside and the keychain starts empty.
    std::ofstream(file) << "{broken";
    // This item loaded a moment ago, so the failure shows that the file is read again and not
    // answered from memory.
    EXPECT_FALSE(keychain.load("other", "token"));
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        files += e.path().filename().string().starts_with("keychain-unreadable-");
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("secret"), std::string::npos);
}

TEST(Keychain, MalformedItemsAreSkippedAndKept)
{
    TempHome home;
    auto& keychain = net::Keychain::shared();
    keychain.setStore(net::Keychain::Store::File);
    const auto file = home.path / "Library" / "Keychains" / "keychain.json";
    // The folder is made by hand because this test writes the file before the keychain has saved
    // anything.
    fs::create_directories(file.parent_path());
    // Entries that are no objects, a numeric service, a missing value and a numeric value come
    // before the one good item, so reading must go on past them. "AQID" is Base64 for the bytes 1,
    // 2, 3.
    std::ofstream(file) << R"({"items":[1, "x", null, {"service":5,"account":"a","value":"AQID"},
        {"service":"s","account":"a"}, {"service":"s","account":"a","value":7},
        {"service":"s","account":"a","value":"AQID"}]})";
    testing::internal::CaptureStderr();
    EXPECT_EQ(keychain.load("s", "a"), (net::Bytes{1, 2, 3}));
    EXPECT_FALSE(keychain.load("x", "a"));
    // Saving and removing rewrite the file, which is when the unreadable entries could get lost.
    ASSERT_TRUE(keychain.save("t", "a", {4}));
    EXPECT_TRUE(keychain.remove("s", "a"));
    EXPECT_FALSE(keychain.load("s", "a"));
    EXPECT_EQ(keychain.load("t", "a"), net::Bytes{4});
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("malformed item"), std::string::npos);
    // What it could not read is still in the file, not thrown away.
    std::ifstream in(file);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The keys are expected in alphabetical order, unlike in the input, because the entry has been
    // written out anew.
    EXPECT_NE(text.find(R"({"account":"a","service":5,"value":"AQID"})"), std::string::npos);
    // A name that is not UTF-8 cannot be stored: a failure, not an exception.
    EXPECT_FALSE(keychain.save("caf\xe9", "a", {1}));
    // The refused save must leave the items already stored as they were.
    EXPECT_EQ(keychain.load("t", "a"), net::Bytes{4});
}
