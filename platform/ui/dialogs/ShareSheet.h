#pragma once

#include "ui/controllers/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Button;

// What can be shared: a local file, or a text (an address, usually).
struct ShareItem
{
    std::string filePath;
    std::string text;
    static ShareItem file(std::string path) { return {std::move(path), {}}; }
    static ShareItem plain(std::string text) { return {{}, std::move(text)}; }
};

// Activity types: callers exclude them by name. The first three are offered here; the others
// name services this system does not have, so excluding them changes nothing.
namespace activity {
inline constexpr const char* saveToFolder = "saveToFolder";
inline constexpr const char* openInDefaultApp = "openInDefaultApp";
inline constexpr const char* copyToPasteboard = "copyToPasteboard";
inline constexpr const char* mail = "mail";
inline constexpr const char* airDrop = "airDrop";
inline constexpr const char* print = "print";
} // namespace activity

// The share sheet: on this system it offers to save a copy of the files to a folder (through
// the document picker), to open the first item with the desktop's default application, and
// to copy the paths (or the text) to the clipboard, less what the caller excluded.
class ShareSheetController : public ViewController
{
public:
    explicit ShareSheetController(std::vector<ShareItem> items);

    const std::vector<ShareItem>& items() const { return shared; }
    std::string subject;
    std::vector<std::string> excludedActivityTypes;
    // Runs once when the sheet closes: the activity chosen (empty when cancelled) and whether
    // it was carried out.
    std::function<void(const std::string& activity, bool completed)> completion;

    // The activities offered, in order.
    std::vector<std::string> offeredActivities() const;
    // What a tap on an activity (or on Cancel, with an empty name) does.
    void perform(const std::string& activity);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void finish(const std::string& activity, bool completed);
    std::vector<ShareItem> shared;
    std::vector<std::shared_ptr<Button>> rows;
    bool finished = false;
};

} // namespace ui
