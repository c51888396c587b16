#pragma once

#include "foundation/Result.h"
#include "ui/Window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace ui {

// What the desktop shows of a window: its title, the class that groups it with the program's
// desktop entry, and its icon (a PNG file; none when empty).
struct WindowIdentity
{
    std::string title;
    std::string appClass;
    std::filesystem::path icon;
};

// Shows a Window in an SDL2 window of its size in points times the scale asked for (the
// window's scale when opened), scaled down whole to fit the screen's usable area; the user may
// resize it, and it keeps the window's aspect. Draws at the pixels the window really has (HiDPI
// aware) when the window changed, and turns mouse, touch screens, the wheel (Ctrl+wheel: a
// two-finger pinch), keys and text input (with IME composition) into its input, in points.
// Main thread only.
class SdlHost
{
public:
    static fnd::Result<std::unique_ptr<SdlHost>> open(Window& window, const WindowIdentity& identity);
    // A window with only a title (tests).
    static fnd::Result<std::unique_ptr<SdlHost>> open(Window& window, const std::string& title)
    {
        return open(window, WindowIdentity{title, "", {}});
    }
    ~SdlHost();

    // Handles events, waiting up to waitSeconds for the first; false once the user closed it.
    bool pumpEvents(double waitSeconds);
    // Draws the window if something changed.
    void presentIfNeeded();
    // Until the window is closed: events, the main run loop's work, drawing.
    void run();

    // Points of wheel travel per notch.
    static constexpr double kWheelStep = 40;
    // A wheel burst (or a Ctrl+wheel pinch) ends after this long without a notch.
    static constexpr double kWheelBurstEnd = 0.15;

    // The window size for content of `points` at `scale`, scaled down whole (aspect kept) to
    // fit `room` when it is larger; whole units, at least 1.
    static Size fittedSize(Size points, double scale, Size room);
    // Where content of `points` shows inside an area of `area`: as large as fits, aspect kept,
    // centred.
    static Rect contentRect(Size points, Size area);

private:
    SdlHost(Window& w) : window(w) {}
    void handle(const SDL_Event& e);
    void endPinch();
    void updateTextInput();
    // Brings the window back to the content's aspect after the user resized it, and draws at
    // the pixels it has now.
    void windowResized();
    void updateScale();
    // Where the content shows in the window, in window units.
    Rect shownArea() const;
    // A position in window units as a point of the content.
    Point toPoints(double x, double y) const;
    Window& window;
    SDL_Window* sdlWindow = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    bool open_ = true;
    bool mouseDown = false;
    bool textInputOn = false;
    double lastWheel = -1;
    Point wheelPoint;
    bool pinching = false;
    double pinchDistance = 0;
    Point pinchCentre;
    double lastPinch = -1;
};

} // namespace ui
