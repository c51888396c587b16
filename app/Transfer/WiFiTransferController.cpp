/*
 * Runs an upload server for as long as its screen is showing, and displays the address, the
 * pairing code and the names received. Appearing starts the server; disappearing, going back and
 * destruction all stop it through stopServer, which may run repeatedly. The server's callbacks
 * only store what they are told and call showState, which redraws the labels from the stored
 * fields. A controller must be owned by a shared_ptr before its view loads or its server starts,
 * because both take weak pointers to it.
 */
#include "Transfer/WiFiTransferController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxTitleView.h"
#include "Transfer/WiFiTransferServer.h"

#include "foundation/Log.h"
#include "net/Reachability.h"
#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Text.h"

#include <algorithm>

using ui::Rect;

namespace {

std::shared_ptr<ui::Label> makeLabel(const std::string& font, double size, const std::string& hex)
{
    // The frame starts empty; setupViews gives each label its place.
    auto label = ui::make<ui::Label>(Rect());
    label->setFont(ui::Font::named(font, size));
    label->setTextColor(ui::Color::fromHex(hex));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(0);
    return label;
}

} // namespace

WiFiTransferController::WiFiTransferController()
{
    // Only a default: startServer calls whatever is stored here anew at each start, so a changed
    // network address is picked up.
    listenAddress = [] { return net::Reachability::shared().localAddress(); };
}

WiFiTransferController::~WiFiTransferController()
{
    // Covers a controller released without viewDidDisappear. This works here because stopServer
    // touches no views.
    stopServer();
}

void WiFiTransferController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::fromHex("#232323"));
    // Has to precede showState, which returns early without stateLabel and otherwise uses the
    // other labels and the button unchecked.
    setupViews();
    showState();
}

void WiFiTransferController::applyTheme(const std::string&, const std::string&)
{
    // The colours passed in are ignored, so the screen stays dark under any theme.
    VxBaseViewController::applyTheme("232323", "232323");
}

void WiFiTransferController::setupViews()
{
    const double width = view().frame().width();
    titleView = ui::make<VxTitleView>(Rect(0, statusBarHeight(), width, 50),
                                      std::string("WiFi Transfer"), weak_from_this());
    titleView->backBtn().setImage(ui::Image::named("cm_back_white"));
    titleView->titleLabel().setTextColor(ui::Color::fromHex("#FFFFFF"));
    // The closures are kept by views this controller owns. A strong pointer in them would form a
    // cycle, and the destructor would never run to stop the server.
    std::weak_ptr<WiFiTransferController> weak =
        std::static_pointer_cast<WiFiTransferController>(shared_from_this());
    titleView->backClicked = [weak] {
        if (auto self = weak.lock()) self->backAction();
    };
    view().addSubview(titleView);

    // Everything below hangs off this line. With a status bar of 20 the title ends at 70 and top
    // is 100, which puts the address at 150, the code at 212, the button at 256, the state at 312
    // and the names at 366.
    const double top = titleView->frame().maxY() + 30;
    instructionLabel = makeLabel("PingFangSC-Regular", 14, "#B4B4B4");
    instructionLabel->setFrame(Rect(20, top, width - 40, 40));
    instructionLabel->setText(localizedString("wifi_transfer_open"));
    view().addSubview(instructionLabel);

    addressLabel = makeLabel("PingFangSC-Semibold", 24, "#FFFFFF");
    addressLabel->setFrame(Rect(20, top + 50, width - 40, 60));
    view().addSubview(addressLabel);

    codeLabel = makeLabel("PingFangSC-Semibold", 20, "#FFFFFF");
    codeLabel->setFrame(Rect(20, top + 112, width - 40, 32));
    view().addSubview(codeLabel);

    copyButton = ui::make<ui::Button>(Rect(width / 2 - 60, top + 156, 120, 36));
    copyButton->setTitle(localizedString("复制"));
    copyButton->setTitleColor(ui::Color::fromHex("#FFFFFF"));
    copyButton->setBackgroundColor(ui::Color::fromHex("#5B5CE2"));
    copyButton->layer().setCornerRadius(18);
    copyButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->copyAddress();
    });
    view().addSubview(copyButton);

    stateLabel = makeLabel("PingFangSC-Regular", 14, "#B4B4B4");
    stateLabel->setFrame(Rect(20, top + 212, width - 40, 44));
    view().addSubview(stateLabel);

    namesLabel = makeLabel("PingFangSC-Regular", 13, "#FFFFFF");
    namesLabel->setFrame(Rect(20, top + 266, width - 40, 200));
    view().addSubview(namesLabel);
}

void WiFiTransferController::viewDidAppear(bool animated)
{
    VxBaseViewController::viewDidAppear(animated);
    startServer();
}

void WiFiTransferController::viewDidDisappear(bool animated)
{
    VxBaseViewController::viewDidDisappear(animated);
    stopServer();
}

void WiFiTransferController::backAction()
{
    // The server stops before the base class handles the way back; a later viewDidDisappear then
    // finds no server and changes nothing.
    stopServer();
    VxBaseViewController::backAction();
}

bool WiFiTransferController::serving() const
{
    // Holding a server object is not enough: one that no longer runs counts as not serving, and
    // startServer may replace it.
    return server && server->running();
}

void WiFiTransferController::startServer()
{
    // A repeated appearance keeps the running server, and with it the port and code already on
    // screen.
    if (serving()) return;
    // Calling an empty std::function throws, so a cleared listenAddress is treated like a missing
    // network.
    const auto address = listenAddress ? listenAddress() : std::nullopt;
    noNetwork = !address;
    if (address) {
        server = WiFiTransferServer::make();
        // The limit source and the callbacks are set before start, so that they are in place when
        // the first upload comes in.
        server->freeBytes = freeBytes;
        std::weak_ptr<WiFiTransferController> weak =
            std::static_pointer_cast<WiFiTransferController>(shared_from_this());
        server->received = [weak](const std::string& name) {
            if (auto self = weak.lock()) {
                self->names.push_back(name);
                self->showState();
            }
        };
        server->failed = [weak](const std::string& reason) {
            if (auto self = weak.lock()) {
                self->lastError = reason;
                self->showState();
            }
        };
        server->codeChanged = [weak](const std::string& fresh) {
            // stopServer empties the code. Without the serving test, a late callback would put a
            // code back for a server that is gone.
            if (auto self = weak.lock(); self && self->serving()) {
                self->code = fresh;
                self->showState();
            }
        };
        // After a failed start the server is dropped, so serving() turns false and both url and
        // code below come out empty. The reason stays in lastError for showState.
        if (auto s = server->start(*address); !s) {
            fnd::log("wifi transfer: " + s.message());
            lastError = s.message();
            server.reset();
        }
    }
    // An IPv6 address has colons of its own, so it needs brackets to keep them apart from the
    // colon before the port. Without an address serving() is false, and *address is not read.
    const bool v6 = address && address->find(':') != std::string::npos;
    url = serving() ? "http://" + (v6 ? "[" + *address + "]" : *address) + ":" +
                          std::to_string(server->port()) + "/"
                    : std::string();
    code = serving() ? server->pairingCode() : std::string();
    // The server can be started before the view is loaded; viewDidLoad then draws the state
    // itself.
    if (isViewLoaded()) showState();
}

void WiFiTransferController::stopServer()
{
    // The names received stay, so the list carries on when the screen appears again. The labels
    // keep their old text until the next showState.
    if (server) server->stop();
    server.reset();
    url.clear();
    code.clear();
}

void WiFiTransferController::copyAddress()
{
    if (url.empty()) return;
    ui::Clipboard::setText(url);
    VxCommonHud::showTipsHint(localizedString("wifi_transfer_copied"));
}

void WiFiTransferController::showState()
{
    if (!stateLabel) return;
    addressLabel->setText(url.empty() ? "—" : url);
    codeLabel->setText(code.empty() ? "" : localizedString("wifi_transfer_code") + " " + code);
    copyButton->setHidden(url.empty());
    std::string state;
    // A missing network takes precedence over the count, even when names have been received
    // earlier. An error is added on a line below rather than replacing the state.
    if (noNetwork)
        state = localizedString("wifi_transfer_no_network");
    else if (names.empty())
        state = localizedString("wifi_transfer_waiting");
    else
        state = localizedString("wifi_transfer_received") + " " + std::to_string(names.size());
    if (!lastError.empty()) state += "\n" + localizedString("wifi_transfer_failed") + " " + lastError;
    stateLabel->setText(state);
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : "\n") + name;
    namesLabel->setText(list);
    // The names from the top of their space, the last ones when they do not fit.
    Rect f = namesLabel->frame();
    // Each name gets 18 points, up to 20 short of the view's bottom. In a view 800 high with the
    // label at 366 there is room for 414: 3 names take 54, 23 fill it exactly, and 24 would need
    // 432 but are held to 414.
    f.size.height = std::min(view().frame().height() - f.minY() - 20, 18.0 * double(names.size()));
    namesLabel->setFrame(f);
}
