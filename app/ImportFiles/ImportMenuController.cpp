/*
 * Lists import sources as buttons and acts on the one tapped. pageType must be set before the view
 * loads, because viewDidLoad takes both the rows and the decision to create a file selector from
 * it. rowTapped then either handles the source here or closes the page and passes the code to
 * menuDelegate. Files picked through the selector come back by fileSelected or multiFileSelected,
 * and both end in importAndClose.
 */
#include "ImportFiles/ImportMenuController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxMenuController.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/VxImportTools.h"

#include "ui/Button.h"
#include "ui/Font.h"

namespace {

// Returns the lookup key that viewDidLoad passes to localizedString. The default covers the
// clipboard link, and a code added to rowCodes without a case here would get that title too.
const char* rowTitle(int64_t code)
{
    switch (code) {
    case ImportMenuController::musicLibraryCode:
        return "Music folder";
    case ImportMenuController::photoLibraryCode:
        return "Photo library";
    case ImportMenuController::filesCode:
        return "文件";
    case ImportMenuController::mediaLibraryCode:
        return "媒体库";
    case ImportMenuController::recordingCode:
        return "Record";
    case ImportMenuController::cloudDriveCode:
        return "Cloud drive";
    default:
        return "Link in the clipboard";
    }
}

constexpr double rowHeight = 56;

} // namespace

std::vector<int64_t> ImportMenuController::rowCodes(ImportPageType type)
{
    // The home type leaves out 30 and the separator type leaves out 46; other types get all seven
    // rows. The order given is the order on screen.
    switch (type) {
    case ImportPageType::import_to_library_at_home:
        return {33, 32, 34, 46, 44, 45};
    case ImportPageType::select_for_separator:
        return {33, 32, 34, 30, 44, 45};
    default:
        return {33, 32, 34, 30, 46, 44, 45};
    }
}

void ImportMenuController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setTitle("Import");
    view().setBackgroundColor(ui::Color::fromHex("#1F1F1F"));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Makes a separate handler for each row with its code captured by value, since the loop
    // variable is gone when a tap arrives.
    auto tapped = [weak](int64_t code) {
        return [weak, code](ui::Control&) {
            if (auto self = weak.lock()) static_cast<ImportMenuController&>(*self).rowTapped(code);
        };
    };
    for (int64_t code : rowCodes(pageType)) {
        auto row = ui::make<ui::Button>(ui::Rect(0, 0, screenWidth(), rowHeight));
        row->setTitle(localizedString(rowTitle(code)));
        row->setTitleColor(ui::Color::white());
        row->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 17));
        row->setTag(code);
        row->addTarget(ui::TouchUpInside, tapped(code));
        view().addSubview(row);
        rows.push_back(row);
    }
    closeButton = ui::make<ui::Button>(ui::Rect(0, 0, screenWidth(), rowHeight));
    closeButton->setTitle(localizedString("取消"));
    closeButton->setTitleColor(ui::Color::fromHex("#8A8A8A"));
    closeButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dismiss(true);
    });
    view().addSubview(closeButton);
    // Other page types leave the selector null, because their choice goes to menuDelegate.
    // shared_from_this needs the controller to be owned by a shared_ptr already, and the dynamic
    // cast reaches the delegate interface, which is a separate base class.
    if (pageType == ImportPageType::import_to_library_at_home)
        fileSelector = VxFileSelector::init(
            std::static_pointer_cast<ui::ViewController>(shared_from_this()),
            std::dynamic_pointer_cast<VxFileSelectortDelegate>(shared_from_this()), true);
}

void ImportMenuController::viewDidLayoutSubviews()
{
    VxBaseViewController::viewDidLayoutSubviews();
    double y = statusBarHeight() + navigationBarHeight() + 16;
    // Inside a navigation controller the offset for the bars is dropped. Without one, bars of 20
    // and 44 put the first row at 80; seven rows of 56 end at 472 and the cancel button starts at
    // 488.
    if (navigationController()) y = 16;
    for (const auto& row : rows) {
        row->setFrame(ui::Rect(pageMargin, y, view().bounds().width() - 2 * pageMargin, rowHeight));
        y += rowHeight;
    }
    closeButton->setFrame(
        ui::Rect(pageMargin, y + 16, view().bounds().width() - 2 * pageMargin, rowHeight));
}

void ImportMenuController::rowTapped(int64_t code)
{
    if (pageType == ImportPageType::import_to_library_at_home && code != cloudDriveCode &&
        code != clipboardLinkCode) {
        // The recorder is presented over this page, which stays open beneath it.
        if (code == recordingCode) {
            present(
                navigator::open(route::SimpleRecord{MenuControlType::Simple_Record_To_Media, {}}),
                true);
            return;
        }
        // The picker takes the music folder under code 41; the other codes pass through unchanged.
        if (fileSelector) fileSelector->presentPicker(code == musicLibraryCode ? 41 : code);
        return;
    }
    const bool animated = pageType != ImportPageType::select_for_separator &&
                          pageType != ImportPageType::select_for_ringtone;
    // The delegate is copied because this page may be released before the completion runs. It is
    // called after the dismissal, so it can present a page of its own without this one in the way.
    std::weak_ptr<VxMenuDelegate> target = menuDelegate;
    dismiss(animated, [target, code] {
        if (auto d = target.lock()) d->menuItemSelected(code, "");
    });
}

void ImportMenuController::fileSelected(const VxFileModelPtr& file)
{
    importAndClose({file});
}

void ImportMenuController::multiFileSelected(const VxFileModelList& files)
{
    importAndClose(files);
}

// Common end for one picked file, wrapped in a list, and for several: the import is started before
// the page is dismissed.
void ImportMenuController::importAndClose(const VxFileModelList& files)
{
    VxImportTools::importIntoLibrary(files);
    dismiss(true);
}
