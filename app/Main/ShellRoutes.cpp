#include "Main/ShellRoutes.h"

#include "Main/AppDelegate.h"
#include "Main/MyTabBarController.h"
#include "ScreenBase/Navigator.h"

#include "ui/app/Application.h"

#include <memory>

namespace {

using Screen = std::shared_ptr<ui::ViewController>;

// One maker per route; a route without one does not build.
struct Maker
{
    Screen operator()(const route::MainTabs&) const
    {
        auto* app = AppDelegate::shared();
        if (app && app->window)
            ui::setRootViewController(*app->window, std::make_shared<MyTabBarController>());
        return nullptr;
    }
};

} // namespace

void installShellRoutes()
{
    navigator::setOpener([](const Route& route) { return std::visit(Maker{}, route); });
}
