/*
 * Drives the transfer page through the UI harness and compares what its labels show with what its
 * server answers to HTTP clients. Each test starts from a Page, whose constructor prepares a
 * temporary home and database, replaces the address and free-space lookups and only then presents
 * the controller. The address and the pairing code are read from the presented page, and requests
 * built from them go to loopback. What the server reports back is checked after the UI clock has
 * run a little.
 */
#include "Transfer/WiFiTransferController.h"

#include "Common/Widgets/VxTitleView.h"
#include "Storage/DbManager.h"
#include "Storage/VxFilePathManager.h"
#include "Transfer/WiFiTransferServer.h"

#include "app/Transfer/PageRequests.h"

#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"
#include "support/net/CurlRequest.h"
#include "support/net/RawConnection.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

using ui::test::ControllerHarness;

namespace {

// The home is declared first, so it exists before the harness and the controllers are built and is
// destroyed after them.
struct Page
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<WiFiTransferController> page = std::make_shared<WiFiTransferController>();

    // `address` plays the result of the network lookup: a string is where the page listens,
    // nullopt is a device without a network.
    explicit Page(std::optional<std::string> address)
    {
        std::filesystem::create_directories(VxFilePathManager::documentsDir());
        auto& db = DbManager::shared();
        // The manager is shared by the whole process, so each test gives it a new database with
        // its own tables.
        db.db = DbManager::makeDatabase();
        db.dbOperator->createTables(*db.db);
        // Both lookups are replaced before the page is presented, because showing it is what
        // starts the server. The 2^40 bytes keep uploads independent of the real disk.
        page->listenAddress = [address] { return address; };
        page->freeBytes = [] { return uint64_t(1) << 40; };
        ui.setRoot(root);
        ui.settle();
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        root->present(page, true);
        ui.settle();
    }
    std::string text(const std::shared_ptr<ui::Label>& label) { return ui.labelText(*label); }
};

} // namespace

TEST(WiFiTransferControllerTest, ServesWhileShownAndListsWhatArrives)
{
    Page p("127.0.0.1");
    ASSERT_TRUE(p.page->serving());
    const std::string url = p.page->address();
    // rfind from position 0 can match only at the start, so this is a prefix test. It leaves the
    // rest of the port open: 80 and 8080 both pass.
    EXPECT_EQ(url.rfind("http://127.0.0.1:80", 0), 0u) << url;
    EXPECT_EQ(p.text(p.page->addressLabel), url);
    EXPECT_EQ(p.page->titleView->titleLabel().text(), "WiFi Transfer");
    // The browser pairs with the code shown under the address.
    const std::string code = p.page->pairingCode();
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9]{6}"))) << code;
    EXPECT_EQ(p.text(p.page->codeLabel), "Code: " + code);
    const std::string origin = url.substr(0, url.size() - 1);
    const std::string form = "code=" + code;
    auto paired = fake::curlRequest(url + "pair", &form, nullptr, {"Origin: " + origin});
    std::smatch cookie;
    // The match stops at the first semicolon, leaving the cookie's attributes out. `cookie` points
    // into `paired.headers`, so `paired` has to stay alive while it is used.
    ASSERT_TRUE(std::regex_search(paired.headers, cookie, std::regex("Set-Cookie: ([^;]+)")));
    const std::vector<std::string> page = {"Origin: " + origin, "Cookie: " + cookie[1].str()};

    const std::string mp3 = (p.home.path / "tone.mp3").string();
    ASSERT_TRUE(fixtures::tone(mp3, 1, 44100, 2, {"-c:a", "libmp3lame"}));
    std::ifstream in(mp3, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<fake::CurlPart> song = {{"files[]", bytes, "My Song.mp3"}};
    // Four bytes of text under an MP3's name: the 415 below shows that the content decides, not
    // the extension.
    const std::vector<fake::CurlPart> text = {{"files[]", "text", "bad.mp3"}};
    ASSERT_EQ(fake::curlRequest(url + "upload", nullptr, &song, page).status, 200);
    ASSERT_EQ(fake::curlRequest(url + "upload", nullptr, &text, page).status, 415);
    p.ui.runClock(0.1);
    EXPECT_EQ(p.page->receivedNames(), std::vector<std::string>{"My Song.mp3"});
    // One label carries both outcomes, the count of what arrived and the reason for the refusal.
    EXPECT_NE(p.text(p.page->stateLabel).find("1"), std::string::npos);
    EXPECT_NE(p.text(p.page->stateLabel).find("holds no sound"), std::string::npos);
    EXPECT_EQ(p.text(p.page->namesLabel), "My Song.mp3");

    p.ui.tap(*p.page->copyButton);
    EXPECT_EQ(ui::Clipboard::text(), url);
    if (const char* dir = std::getenv("TEMBRIX_SHOTS"))
        EXPECT_TRUE(p.ui.savePng(std::filesystem::path(dir) / "wifi-transfer.png"));

    // Closing the page stops the server: its session lists nothing any more. The port itself
    // may answer again at once, as another program's server can take it.
    const std::string list = url + "list?path=%2F";
    // This 200 gives the last check its meaning: the same address and cookie worked just before
    // the page closed.
    ASSERT_EQ(fake::curlRequest(list, nullptr, nullptr, page).status, 200);
    p.ui.runClock(3);
    p.ui.tap(p.page->titleView->backBtn());
    p.ui.settle();
    EXPECT_FALSE(p.page->serving());
    EXPECT_NE(fake::curlRequest(list, nullptr, nullptr, page).status, 200);
}

TEST(WiFiTransferControllerTest, ShowsTheNewCodeWhenWrongCodesReplaceIt)
{
    Page p("127.0.0.1");
    ASSERT_TRUE(p.page->serving());
    const std::string old = p.page->pairingCode();
    const std::string url = p.page->address();
    const std::string host = url.substr(7, url.size() - 8); // "address:port"
    const auto port = uint16_t(std::stoi(host.substr(host.rfind(':') + 1)));
    // Any fixed guess could be the real code, so a second one stands by for that case.
    const std::string form = std::string("code=") + (old == "000000" ? "111111" : "000000");
    // Four peers, each as many wrong codes as it may give before its own lockout.
    const int perPeer = WiFiTransferServer::wrongCodesPerCode / 4;
    // A peer past its own limit is locked out, and its further codes no longer count towards
    // replacing the code. The four reach the total only if it divides by four: for 20, each gives
    // 5.
    ASSERT_LE(perPeer, WiFiTransferServer::pairingAttempts);
    for (const char* peer : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        fake::RawConnection c(port, peer);
        std::string requests;
        // All guesses go out in one piece over one connection. The last asks to close it, which is
        // what untilClosed() waits for.
        for (int i = 0; i < perPeer; ++i)
            requests +=
                transfertest::pairingText(host, form, i + 1 < perPeer ? "keep-alive" : "close");
        ASSERT_TRUE(c.send(requests));
        ASSERT_TRUE(c.untilClosed());
    }
    p.ui.runClock(0.1);
    const std::string fresh = p.page->pairingCode();
    EXPECT_TRUE(std::regex_match(fresh, std::regex("[0-9]{6}"))) << fresh;
    EXPECT_NE(fresh, old);
    EXPECT_EQ(p.text(p.page->codeLabel), "Code: " + fresh);
    if (const char* dir = std::getenv("TEMBRIX_SHOTS"))
        EXPECT_TRUE(p.ui.savePng(std::filesystem::path(dir) / "wifi-transfer-new-code.png"));
    const std::string origin = "Origin: http://" + host;
    const std::string oldForm = "code=" + old, freshForm = "code=" + fresh;
    // The old code costs this client one wrong guess, few enough that it may still pair with the
    // new one.
    EXPECT_EQ(fake::curlRequest(url + "pair", &oldForm, nullptr, {origin}).status, 403);
    EXPECT_EQ(fake::curlRequest(url + "pair", &freshForm, nullptr, {origin}).status, 200);
}

TEST(WiFiTransferControllerTest, WithoutANetworkItSaysSoAndServesNothing)
{
    // With no address to listen on, the page still opens but has nothing to copy, so the button is
    // hidden and the state label gives the reason.
    Page p(std::nullopt);
    EXPECT_FALSE(p.page->serving());
    EXPECT_TRUE(p.page->address().empty());
    EXPECT_TRUE(p.page->copyButton->isHidden());
    EXPECT_NE(p.text(p.page->stateLabel).find("network"), std::string::npos);
}
