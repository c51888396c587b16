#pragma once

#include "ui/controllers/ViewController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct DBusConnection;

namespace ui {

// The app as a media player of the desktop (MPRIS on the session bus), so that the desktop's
// media keys and controls reach it also while the window has no focus. Commands arrive as
// remote-control events on the main queue.
class MediaControls
{
public:
    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.tembrix";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // Null when there is no session bus or the name is taken. An address other than the
    // session bus's is for tests.
    static std::unique_ptr<MediaControls> start(std::function<void(RemoteControlEvent)> onCommand,
                                                const std::string& busAddress = {});
    ~MediaControls();
    MediaControls(const MediaControls&) = delete;
    MediaControls& operator=(const MediaControls&) = delete;

    // Internal: called by the bus's message handler.
    void command(RemoteControlEvent e);

private:
    MediaControls() = default;
    DBusConnection* conn = nullptr;
    std::function<void(RemoteControlEvent)> deliver;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

} // namespace ui
