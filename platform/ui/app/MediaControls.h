#pragma once

#include "ui/controllers/ViewController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct DBusConnection;

namespace ui {

// What plays now, as the desktop's controls show it.
struct NowPlaying
{
    std::string title;
    std::optional<double> duration; // seconds
    double rate = 1.0;
    bool playing = false; // playback status: playing or stopped
};

// The app as a media player of the desktop (MPRIS on the session bus), so that the desktop's
// media keys and controls reach it also while the window has no focus. Commands arrive as
// remote-control events on the main queue; what plays is published with publish().
class MediaControls
{
public:
    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.tembrix";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    // Null (with a log line) when there is no session bus or the name is taken. Never starts
    // a bus of its own. An address other than the session bus's is for tests.
    static std::unique_ptr<MediaControls> start(std::function<void(RemoteControlEvent)> onCommand,
                                                const std::string& busAddress = {});
    // The player started last and still running; null when none is.
    static MediaControls* current();
    ~MediaControls();
    MediaControls(const MediaControls&) = delete;
    MediaControls& operator=(const MediaControls&) = delete;

    // What plays; the desktop hears of the change.
    void publish(const NowPlaying& info);
    NowPlaying nowPlaying() const;

    // Internal: called by the bus's message handler.
    void command(RemoteControlEvent e);

private:
    MediaControls() = default;
    DBusConnection* conn = nullptr;
    std::function<void(RemoteControlEvent)> deliver;
    mutable std::mutex lock;
    NowPlaying now;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

} // namespace ui
