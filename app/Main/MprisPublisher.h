#pragma once

#include "Main/NowPlayingInfoCenter.h"
#include "foundation/Result.h"
#include "ui/controllers/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct DBusConnection;
namespace fnd {
class Timer;
}

// Shows the now-playing information to the desktop as an MPRIS player on the session bus and
// turns the desktop's play, pause, stop, next and previous commands into remote-control
// events. Main thread only: the bus is read from a timer of the main run loop.
class MprisPublisher
{
public:
    static constexpr const char* defaultBusName = "org.mpris.MediaPlayer2.tembrix";

    // Connects to the bus at `address` (empty: the session bus) and takes the name. Nothing,
    // with the reason, when there is no bus or the name is taken.
    static fnd::Result<std::unique_ptr<MprisPublisher>>
    connect(const std::string& address = {}, const std::string& busName = defaultBusName);
    ~MprisPublisher();
    MprisPublisher(const MprisPublisher&) = delete;
    MprisPublisher& operator=(const MprisPublisher&) = delete;

    // What plays (nothing: stopped); the desktop hears of the change.
    void publish(const std::optional<NowPlayingInfo>& info);
    // Answers what has arrived from the bus (the timer calls it).
    void dispatch();

    std::function<void(ui::RemoteControlEvent)> onCommand;

    // Internal: the bus message handler.
    int handle(void* message);

private:
    explicit MprisPublisher(DBusConnection* c) : conn(c) {}
    DBusConnection* conn = nullptr;
    std::optional<NowPlayingInfo> current;
    std::shared_ptr<fnd::Timer> pump;
};
