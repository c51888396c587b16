#pragma once

#include <functional>
#include <memory>
#include <variant>

namespace ui {
class ViewController;
}

// Screens open one another by route: a route names a screen and carries what it is opened
// with, results come back through its closures. The shell sets the one function that makes
// the screen of every route, so no screen folder includes another; the caller presents the
// screen it gets as it always did. Main thread only.
namespace route {

// The main tab screen as the window's root; the shell places it (and gives nothing back).
struct MainTabs
{
};

} // namespace route

using Route = std::variant<route::MainTabs>;

namespace navigator {

using Opener = std::function<std::shared_ptr<ui::ViewController>(const Route&)>;

// Set by the shell; replaces the one before.
void setOpener(Opener opener);
// The screen of the route, or nothing (no opener set, or a route that shows no screen).
std::shared_ptr<ui::ViewController> open(const Route& route);

} // namespace navigator
