#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class VxTitleView;
class WiFiTransferServer;
namespace ui {
class Label;
}

// The WiFi transfer page: the address to open in a browser on another device of the same
// network with the code the browser pairs with, and the files received while it is shown. Its
// server runs from the page's appearance until it closes. Created plainly and presented full
// screen. Main thread only.
class WiFiTransferController : public VxBaseViewController
{
public:
    WiFiTransferController();
    ~WiFiTransferController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void backAction() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    // The address the server listens on; the machine's network address by default (tests
    // point it at loopback).
    std::function<std::optional<std::string>()> listenAddress;
    // The bytes free where uploads land; the disk's by default.
    std::function<uint64_t()> freeBytes;

    std::shared_ptr<VxTitleView> titleView;
    std::shared_ptr<ui::Label> addressLabel;
    std::shared_ptr<ui::Label> codeLabel;
    std::shared_ptr<ui::Button> copyButton;
    std::shared_ptr<ui::Label> instructionLabel;
    std::shared_ptr<ui::Label> stateLabel;
    std::shared_ptr<ui::Label> namesLabel;

    // "http://<address>:<port>/" while the server runs, else empty.
    const std::string& address() const { return url; }
    // The server's pairing code while it runs, else empty.
    const std::string& pairingCode() const { return code; }
    const std::vector<std::string>& receivedNames() const { return names; }
    bool serving() const;

    void startServer();
    void stopServer();
    void copyAddress();

private:
    void setupViews();
    void showState();
    std::shared_ptr<WiFiTransferServer> server;
    std::string url;
    std::string code;
    std::vector<std::string> names;
    std::string lastError;
    bool noNetwork = false;
};
