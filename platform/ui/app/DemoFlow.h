#pragma once

#include "ui/app/Application.h"
#include "ui/controllers/TabBarController.h"

#include <functional>
#include <memory>
#include <string>

namespace media {
class VideoFrameSource;
}

namespace ui {

// Makes a playing film of a file; given by the program, which has the sound engine.
using DemoFilmOpener =
    std::function<std::shared_ptr<media::VideoFrameSource>(const std::string& path)>;

// A walk through the screen machinery, shown by `tembrix --demo-ui`: a tab screen whose first
// tab is a navigation stack with buttons that push a screen, present a sheet, raise an alert
// and open the share sheet; with a film opener, one more opens a film picked with the document
// picker in a player view.
std::shared_ptr<TabBarController> makeDemoFlow(DemoFilmOpener openFilm = {});

enum DemoTag : long
{
    DemoPush = 201,
    DemoSheet = 202,
    DemoAlert = 203,
    DemoShare = 204,
    DemoFilm = 205
};

// Shows the demo as the window's root at launch.
class DemoDelegate : public ApplicationDelegate
{
public:
    explicit DemoDelegate(DemoFilmOpener openFilm = {}) : openFilm(std::move(openFilm)) {}
    bool didFinishLaunching(Application&) override;

private:
    DemoFilmOpener openFilm;
};

} // namespace ui
