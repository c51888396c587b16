// The app library's first unit; the app's folders fill it.
namespace tembrix {
const char* appName() { return "Tembrix"; }
} // namespace tembrix
