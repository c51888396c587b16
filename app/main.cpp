#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/sample/SampleScreen.h"
#include "ui/sdl/SdlHost.h"

#include <algorithm>

// Process entry: shows the sample screen in a window and runs the main run loop until the
// window closes (Ctrl+C in the terminal closes it too).
int main()
{
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    window->addSubview(ui::makeSampleScreen(window->bounds()));
    auto host = ui::SdlHost::open(*window, "Tembrix");
    if (!host) {
        fnd::log(host.message());
        return 1;
    }
    auto& loop = fnd::RunLoop::main();
    (*host)->run([&loop] { loop.pump(); });
    return 0;
}
