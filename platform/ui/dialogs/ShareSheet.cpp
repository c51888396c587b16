/*
 * Builds a sheet with a button for each offered activity plus Cancel, and reports the outcome
 * through the completion. The offer is worked out from the items and the exclusions, once when the
 * view loads to make the buttons and again when one is tapped. A button passes its activity name
 * to perform, where an empty name means Cancel. Copying and opening finish at once, while saving
 * waits for a callback from the document picker. Closing goes through finish, which lets just the
 * first outcome count.
 */
#include "ui/dialogs/ShareSheet.h"

#include "ui/Button.h"
#include "ui/Clipboard.h"
#include "ui/Label.h"
#include "ui/app/Application.h"
#include "ui/app/DeviceProfile.h"
#include "ui/dialogs/DocumentPicker.h"

#include <algorithm>
#include <filesystem>

namespace ui {

namespace {

std::string labelFor(const std::string& a, bool files)
{
    if (a == activity::saveToFolder) return "Save a Copy…";
    if (a == activity::openInDefaultApp) return "Open with Default Application";
    return files ? "Copy Path" : "Copy";
}

} // namespace

ShareSheetController::ShareSheetController(std::vector<ShareItem> items) : shared(std::move(items))
{
    modalPresentationStyle = PresentationStyle::PageSheet;
}

// Saving needs at least one item with a file path; opening and copying need just some item. A lone
// text therefore gives open and copy, and an empty list gives nothing, leaving Cancel alone on the
// sheet.
std::vector<std::string> ShareSheetController::offeredActivities() const
{
    bool hasFile = std::any_of(shared.begin(), shared.end(),
                               [](const ShareItem& i) { return !i.filePath.empty(); });
    std::vector<std::string> all;
    if (hasFile) all.push_back(activity::saveToFolder);
    if (!shared.empty()) all.push_back(activity::openInDefaultApp);
    if (!shared.empty()) all.push_back(activity::copyToPasteboard);
    std::erase_if(all, [&](const std::string& a) {
        return std::find(excludedActivityTypes.begin(), excludedActivityTypes.end(), a) !=
               excludedActivityTypes.end();
    });
    return all;
}

void ShareSheetController::viewDidLoad()
{
    View& v = view();
    v.setBackgroundColor(Color::gray(0.95));
    auto heading = make<Label>();
    heading->setTag(1);
    std::string what = subject;
    if (what.empty() && !shared.empty())
        what = shared.front().filePath.empty()
                   ? shared.front().text
                   : std::filesystem::path(shared.front().filePath).filename().string();
    heading->setText(what);
    heading->setFont(Font::system(15, FontWeight::Semibold));
    heading->setTextColor(Color::black()); // the sheet is light in either style
    heading->setTextAlignment(TextAlignment::Center);
    heading->setLineBreakMode(LineBreakMode::TruncateMiddle);
    v.addSubview(heading);
    // Subject and exclusions are read while the view loads, so changing them later does not alter
    // the heading or the buttons.
    auto offers = offeredActivities();
    offers.push_back({}); // Cancel
    for (const auto& a : offers) {
        auto b = make<Button>();
        // The empty name is tested first, so front() is not reached when there are no items and
        // Cancel is the one button.
        b->setTitle(a.empty() ? "Cancel" : labelFor(a, !shared.front().filePath.empty()));
        b->setTitleColor(Color::systemBlue());
        b->titleLabel().setFont(
            Font::system(17, a.empty() ? FontWeight::Semibold : FontWeight::Regular));
        b->setBackgroundColor(Color::white());
        b->layer().setCornerRadius(10);
        b->addTarget(TouchUpInside, [this, a](Control&) { perform(a); });
        v.addSubview(b);
        rows.push_back(b);
    }
}

void ShareSheetController::viewDidLayoutSubviews()
{
    Rect b = view().bounds();
    double x = 16, w = b.width() - 32, y = 16;
    if (auto* h = view().viewWithTag(1)) h->setFrame(Rect(x, y, w, 24));
    y += 40;
    for (auto& r : rows) {
        // The last row is Cancel, set apart by 8 more points: with three activities the rows start
        // at 56, 114 and 172, and Cancel at 238 instead of 230.
        if (&r == &rows.back()) y += 8;
        r->setFrame(Rect(x, y, w, 50));
        y += 58;
    }
}

void ShareSheetController::perform(const std::string& a)
{
    if (finished) return;
    if (a.empty()) return finish({}, false);
    auto offers = offeredActivities();
    // The offer is computed afresh, so an activity excluded since the buttons were made does
    // nothing and the sheet stays open.
    if (std::find(offers.begin(), offers.end(), a) == offers.end()) return;
    if (a == activity::copyToPasteboard) {
        std::string text;
        for (const auto& i : shared) {
            if (!text.empty()) text += "\n";
            text += i.filePath.empty() ? i.text : i.filePath;
        }
        Clipboard::setText(text);
        return finish(a, true);
    }
    if (a == activity::openInDefaultApp) {
        const ShareItem& first = shared.front();
        bool ok = first.filePath.empty() ? Application::shared().openUrl(first.text)
                                         : Application::shared().openFile(
                                               std::filesystem::absolute(first.filePath).string());
        return finish(a, ok);
    }
    // Save a copy: the folder is chosen in the document picker, presented over this sheet.
    std::vector<std::string> files;
    // Text items have nothing to copy to a folder and are left out; the offer check above ensures
    // at least one file remains.
    for (const auto& i : shared)
        if (!i.filePath.empty()) files.push_back(i.filePath);
    auto picker =
        std::make_shared<DocumentPickerController>(DocumentPickerController::exportCopies(files));
    // The picker's callbacks hold the sheet weakly, so they neither keep it alive nor touch it
    // once it is gone.
    std::weak_ptr<ViewController> weak = weak_from_this();
    picker->onPick = [weak, a](const std::vector<std::string>&) {
        if (auto self = std::static_pointer_cast<ShareSheetController>(weak.lock()))
            self->finish(a, true);
    };
    picker->onCancel = [weak, a] {
        if (auto self = std::static_pointer_cast<ShareSheetController>(weak.lock()))
            self->finish(a, false);
    };
    present(picker, true);
}

void ShareSheetController::finish(const std::string& a, bool completed)
{
    if (finished) return;
    // Set before dismissing, so a tap or picker callback that arrives while the sheet closes
    // cannot report a second outcome.
    finished = true;
    auto keep = shared_from_this();
    auto done = std::move(completion);
    dismiss(true, [done, a, completed] {
        if (done) done(a, completed);
    });
}

} // namespace ui
