/*
 * Builds the one menu or dialog that `type` selects inside a clear host view, then carries the
 * user's choice out to the matching delegate or callback. viewDidLoad runs showMenu, so `type`,
 * the models and the delegates belong in place before the view loads. Cases that lack their data
 * go through closeEmpty. Bottom menus answer through menuItemSelected, which dismisses first and
 * reports afterwards, while the playlist dialogs dismiss the host themselves and use this class
 * only to pass their results on.
 */
#include "Common/Widgets/VxMenuController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxNewPlayListView.h"
#include "Common/Widgets/VxPlayListEditView.h"
#include "Common/Widgets/VxPlayListMenuView.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Label.h"

namespace {

// A null icon leaves the row's icon at its default, as in the import menus, whose rows pass only a
// name and a code.
std::shared_ptr<BtnData> btn(const char* name, int64_t code, const char* icon = nullptr)
{
    auto b = std::make_shared<BtnData>();
    b->name = name;
    b->code = code;
    if (icon) b->icon = icon;
    return b;
}

// Holds the one maker that all hosts share. As a function-local static it is constructed on first
// use, so installing a maker during start-up does not depend on the order in which source files
// are initialised.
VxMenuController::SimpleRecordMaker& simpleRecordMaker()
{
    static VxMenuController::SimpleRecordMaker maker;
    return maker;
}

} // namespace

void VxMenuController::setSimpleRecordMaker(SimpleRecordMaker maker)
{
    simpleRecordMaker() = std::move(maker);
}

std::optional<MenuControlType> menuControlTypeFromRaw(int64_t raw)
{
    // The limit is the last enumerator: 8 gives Home_Library_Item_More_Menu, while 9 and -1 give
    // nullopt. Raise it together with the enum, or the new value is rejected here.
    if (raw < 0 || raw > 8) return std::nullopt;
    return MenuControlType(raw);
}

VxMenuController::VxMenuController() = default;

VxMenuController::~VxMenuController()
{
    fnd::log("VxMenuController deinit...");
}

void VxMenuController::viewDidLoad()
{
    showMenu();
}

// Walks the pieces between dots and keeps the last non-empty one. "a/take.one.m4a" yields "m4a",
// and "take." yields "take" because the empty piece after the dot is skipped. A path without a dot
// comes back whole, and an empty path gives an empty string.
std::string VxMenuController::formatOfPath(const std::string& path)
{
    std::string last;
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.size();
        if (dot > start) last = path.substr(start, dot - start);
        // Steps past the dot. When no dot was left, this makes start one more than the size, which
        // ends the loop.
        start = dot + 1;
    }
    return last;
}

BtnDataList VxMenuController::itemMoreMenuRows()
{
    return {btn("格式转换", 56, "menu_format_convert"),
            btn("编辑", 1, "menu_edit"),
            btn("音效处理", 57, "menu_effects"),
            btn("重命名", 3, "menu_rename"),
            btn("设置铃声", 4, "menu_ringtone"),
            btn("分享", 48, "menu_share"),
            btn("WiFi Transfer", 49, "menu_wifi_transfer"),
            btn("删除", 2, "menu_delete"),
            btn("取消", 99, "icon_close")};
}

std::shared_ptr<BottomMenuView>
VxMenuController::makeItemMoreMenuForMenuController(const std::shared_ptr<VxMenuController>& host,
                                                    bool belowNavigationBar)
{
    auto menu = ui::make<BottomMenuView>(itemMoreMenuRows(), belowNavigationBar);
    menu->setHidden(true);
    menu->delegate = host;
    return menu;
}

// Uses shared_from_this, so the host must already be owned by a shared_ptr; this cannot be called
// from the constructor. The menu comes back hidden and unattached, and runBottomMenuSteps does the
// rest.
std::shared_ptr<BottomMenuView> VxMenuController::buildMenu(BtnDataList rows)
{
    auto menu = ui::make<BottomMenuView>(std::move(rows), true);
    menu->setHidden(true);
    menu->delegate = std::static_pointer_cast<VxMenuController>(shared_from_this());
    return menu;
}

void VxMenuController::runBottomMenuSteps(BottomMenuView& menu)
{
    view().addSubview(menu.sharedFromThis());
    menu.setHidden(false);
    auto& panel = menu.menuBackView();
    auto f = panel.frame();
    // Shifts the panel relative to where it is: with a bar of 44, a panel at y 500 moves to 544. A
    // second run on the same menu would shift it again, so run these steps once for each menu
    // built.
    f.origin.y += navigationBarHeight();
    panel.setFrame(f);
    menu.tapBlankClose = false;
}

void VxMenuController::showMenu()
{
    view().setBackgroundColor(ui::Color::clear());
    if (!type) return;
    auto self = std::static_pointer_cast<VxMenuController>(shared_from_this());
    ui::Rect full(0, 0, view().frame().width(), view().frame().height());
    // There is no default case. A new enumerator needs a case here as well as the higher limit in
    // menuControlTypeFromRaw; without one the host would stay up with nothing in it.
    switch (*type) {
    case MenuControlType::Library_Import_Menu:
        importMediaBottomMenu =
            buildMenu({btn("相册音频", 25), btn("文件", 27), btn("录音", 46), btn("取消", 99)});
        runBottomMenuSteps(*importMediaBottomMenu);
        break;
    case MenuControlType::Separator_Import_Menu:
        vocalSeparatorMenu =
            buildMenu({btn("Choose from Library", 30), btn("Extract from album", 32),
                       btn("Choose from Files", 34), btn("Apple Music", 33), btn("Cancel", 99)});
        runBottomMenuSteps(*vocalSeparatorMenu);
        break;
    case MenuControlType::Library_Item_More_Menu:
        // The format row needs the item's path; without it there is nothing to act on.
        if (!fileModel || !fileModel->filePath) return closeEmpty();
        libraryItemBottomMenu = makeItemMoreMenuForMenuController(self, true);
        runBottomMenuSteps(*libraryItemBottomMenu);
        // This is the one menu that is told the item's format; for "x/take.m4a" it receives "m4a".
        libraryItemBottomMenu->currentFormat = formatOfPath(*fileModel->filePath);
        break;
    case MenuControlType::ShareTypeMenu:
        // A repeated showMenu replaces the earlier view instead of stacking a second one over it.
        if (shareTypeMenuView) shareTypeMenuView->removeFromSuperview();
        shareTypeMenuView = ui::make<ShareTypeMenuView>(full);
        view().addSubview(shareTypeMenuView);
        // The host owns this view and the view owns the callback, so a strong capture would form a
        // cycle and neither would be freed.
        shareTypeMenuView->shareTypeSelected = [weak = std::weak_ptr(self)](ShareType t) {
            if (auto host = weak.lock()) host->shareTypeChosen(t);
        };
        break;
    case MenuControlType::Home_Library_Item_More_Menu:
        if (homeLibraryItemBottomMenu) homeLibraryItemBottomMenu->removeFromSuperview();
        homeLibraryItemBottomMenu.reset();
        homeLibraryItemBottomMenu =
            buildMenu({btn("分享", 48, "menu_share"), btn("删除", 2, "menu_delete"),
                       btn("取消", 99, "icon_close")});
        runBottomMenuSteps(*homeLibraryItemBottomMenu);
        break;
    case MenuControlType::Simple_Record_To_Media:
    case MenuControlType::Select_Simple_Record:
        // Tests whether a maker is installed, since calling an empty std::function throws.
        if (!simpleRecordMaker()) return closeEmpty();
        simpleRecordView =
            simpleRecordMaker()(*this, ui::Rect(0, 0, screenWidth(), view().frame().height()));
        // A maker may also decline by returning null, which ends the same way as having no maker.
        if (!simpleRecordView) return closeEmpty();
        view().addSubview(simpleRecordView);
        simpleRecordView->setHidden(false);
        break;
    case MenuControlType::PlayListNewPlayListView:
        newPlayListView = ui::make<VxNewPlayListView>(full);
        newPlayListView->delegate = self;
        newPlayListView->parentController = self;
        view().addSubview(newPlayListView);
        newPlayListView->setHidden(false);
        break;
    case MenuControlType::PlayListMenuView:
        // The model is dereferenced for its name and index just below. Either of those may be
        // absent, but the model itself may not.
        if (!playListModel) return closeEmpty();
        playListMenuView =
            ui::make<VxPlayListMenuView>(playListModel->name, playListModel->index, full);
        playListMenuView->parentController = self;
        playListMenuView->delegate = self;
        view().addSubview(playListMenuView);
        playListMenuView->title = playListModel->name;
        // titleLabel is created in the view's setupViews, so this line relies on that having run
        // by now.
        playListMenuView->titleLabel->setText(playListModel->name.value_or(""));
        playListMenuView->setHidden(false);
        break;
    }
}

void VxMenuController::closeEmpty()
{
    fnd::log("VxMenuController: nothing to show for menu type " +
             std::to_string(type ? int(*type) : -1));
    // The queued block must not keep the host alive. If the host is gone before the block runs,
    // there is nothing left to dismiss.
    std::weak_ptr<ViewController> weak = shared_from_this();
    // After the presentation in progress, which this host is part of.
    fnd::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->dismiss(false);
    });
}

void VxMenuController::removeMenus()
{
    // Iterates over the addresses of the members so that reset clears the members themselves and
    // not copies of the pointers. The playlist dialogs are not touched here.
    for (auto* m : {&importMediaBottomMenu, &libraryItemBottomMenu, &vocalSeparatorMenu,
                    &homeLibraryItemBottomMenu}) {
        if (*m) (*m)->removeFromSuperview();
        m->reset();
    }
    if (shareTypeMenuView) shareTypeMenuView->removeFromSuperview();
    shareTypeMenuView.reset();
    if (simpleRecordView) simpleRecordView->removeFromSuperview();
    simpleRecordView.reset();
}

void VxMenuController::menuItemSelected(int64_t code, const std::string& title)
{
    auto self = std::static_pointer_cast<VxMenuController>(shared_from_this());
    // The strong capture keeps the host alive until the completion has run, and the title is
    // copied because the caller's string need not last that long. The menus are removed only after
    // the delegate has heard the choice.
    dismiss(false, [self, code, title] {
        if (auto d = self->delegate.lock()) d->menuItemSelected(code, title);
        self->removeMenus();
    });
}

// Deletion is only forwarded, because VxPlayListMenuView has already asked the host to dismiss.
// Editing keeps the host up and swaps the menu for the edit dialog, which works from playListModel
// and not from the index passed in.
void VxMenuController::playListMenuItemSelected(int64_t index, bool isDelete)
{
    if (isDelete) {
        if (auto d = playListMenuDelegate.lock()) d->playListMenuItemSelected(index, true);
        return;
    }
    if (!playListEditView) {
        ui::Rect full(0, 0, view().frame().width(), view().frame().height());
        playListEditView = ui::make<VxPlayListEditView>(playListModel, full);
        playListEditView->parentController = shared_from_this();
        playListEditView->delegate = std::static_pointer_cast<VxMenuController>(shared_from_this());
        view().addSubview(playListEditView);
    }
    // Refreshes the model on each showing, as a dialog kept from earlier may hold a previous one.
    // It must come before fillFields, which reads it.
    playListEditView->playListModel = playListModel;
    playListEditView->fillFields();
    playListEditView->setHidden(false);
    if (playListMenuView) playListMenuView->setHidden(true);
}

void VxMenuController::playListEdited(int64_t index, const std::string& title,
                                      const std::optional<std::string>& desc)
{
    // Does not dismiss: VxPlayListEditView closes itself and the host right after this call
    // returns.
    if (auto d = playListEditDelegate.lock()) d->playListEdited(index, title, desc);
}

void VxMenuController::newPlayListCreated(const std::string& name)
{
    if (auto d = newPlayListDelegate.lock()) d->newPlayListCreated(name);
}

void VxMenuController::shareTypeChosen(ShareType t)
{
    // No completion is passed, so the callback runs as soon as dismiss returns, unlike in
    // menuItemSelected.
    dismiss(true);
    if (shareTypeSelected) shareTypeSelected(t);
}
