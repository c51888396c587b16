#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"
#include "ScreenBase/ImportSources.h"
#include "ScreenBase/MediaPageType.h"
#include "ScreenBase/VideoMenuPageType.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace ui {
class ViewController;
}
enum class MenuControlType;
class VxBaseViewController;

// Screens open one another by route: a route names a screen and carries what it is opened
// with, results come back through its closures. The shell sets the one function that makes
// the screen of every route, so no screen folder includes another; the caller presents the
// screen it gets as it always did. Main thread only.
namespace route {

// A new, empty editor; once it shows, the opener hands it a file or project (editorOf).
struct Editor
{
};
// The ringtone maker for the file.
struct Ringtone
{
    VxFileModelPtr file;
};
// Stem separation of the file.
struct Separator
{
    VxFileModelPtr file;
};
// The stem mixer of a separation project (its song on the first track, its stems on the second).
struct SeparatorMix
{
    VxProjectModelPtr project;
};
// The effects screen for the file; the item's times are reset to the whole file.
struct Effects
{
    VxFileModelPtr file;
};
// How stem separation works; `openFileSelector` runs once the page has gone.
struct SeparatorTutorial
{
    std::function<void()> openFileSelector;
};
// A download from a web address, handed to `fileDownloaded`.
struct ImportFromWeb
{
    std::function<void(const VxFileModelPtr&)> fileDownloaded;
};
// Text to speech; `saved` hears the path of the rendered file.
struct TextToSpeech
{
    std::function<void(const std::string& path)> saved;
};
// Video composition over the file.
struct ComposeVideo
{
    VxFileModelPtr file;
};
// The sound effects library, by kind (shown in a navigation screen of its own).
struct SoundLibrary
{
};
// The library as a picker: what it picks for, the notification that carries the choice and,
// for one item, where it is handed.
struct MediaPicker
{
    MediaPageType type;
    std::optional<std::string> notificationName;
    std::function<void(const VxFileModelPtr&)> audioSelected;
};
// The import menu for the page type, reporting to the delegate.
struct ImportMenu
{
    ImportPageType type;
    std::weak_ptr<VxMenuDelegate> delegate;
};
// The video page's source menu for the page type, reporting to the delegate, with the screen
// it opens its pages over.
struct VideoMenu
{
    VideoMenuPageType type;
    std::weak_ptr<VxMenuDelegate> delegate;
    std::weak_ptr<VxBaseViewController> parent;
};
// The playlists page of the Library tab.
struct PlayLists
{
};
// The message list.
struct Messages
{
};
// The recording studio.
struct Recording
{
};
// The quick recorder sheet: saving into the library, or posting the take under the name.
struct SimpleRecord
{
    MenuControlType type;
    std::optional<std::string> notificationName;
};
// Files to and from a computer over WiFi.
struct WiFiTransfer
{
};

} // namespace route

using Route =
    std::variant<route::Editor, route::Ringtone, route::Separator, route::SeparatorMix,
                 route::Effects, route::Messages, route::Recording, route::SimpleRecord,
                 route::WiFiTransfer, route::SeparatorTutorial, route::ImportFromWeb,
                 route::TextToSpeech, route::ComposeVideo, route::SoundLibrary, route::MediaPicker,
                 route::ImportMenu, route::VideoMenu, route::PlayLists>;

// What the opener of route::Editor hands the editor (before or after it has loaded).
class OpensInEditor
{
public:
    virtual void openWithFile(const VxFileModelPtr& file) = 0;
    virtual void openWithProject(const VxProjectModelPtr& project) = 0;

protected:
    ~OpensInEditor() = default;
};

namespace navigator {

using Opener = std::function<std::shared_ptr<ui::ViewController>(const Route&)>;

// Set by the shell; replaces the one before.
void setOpener(Opener opener);
// The screen of the route, or nothing when no opener is set.
std::shared_ptr<ui::ViewController> open(const Route& route);
// The editor side of a screen of route::Editor (nothing for any other screen).
OpensInEditor* editorOf(const std::shared_ptr<ui::ViewController>& screen);

} // namespace navigator
