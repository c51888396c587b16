/*
 * Shows a table of action buttons and turns the tapped one into a PurperEvent for the delegate. A
 * tap looks up the button's code in btns, sendEvent maps it through eventForCode, send boxes the
 * result for the listener, and hide takes the view away. Rows come from btns and events refer to
 * rowIndex, so the owner sets both before the view is used.
 */
#include "Common/Widgets/RwdCarMoreBtnsView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/Log.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Constraint.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <string>

namespace {

// A plain row: icon on the left, title beside it.
class MoreBtnCell : public ui::TableViewCell
{
public:
    void setupViews() override
    {
        icon = std::make_shared<ui::ImageView>(ui::Rect(12, 11, 24, 24));
        contentView().addSubview(icon);
        title = std::make_shared<ui::Label>();
        contentView().addSubview(title);
    }
    // The title starts at 46 when the icon has an image and at 15 when it has none, with 10 left
    // free on the right. In a cell 200 wide that gives title widths of 144 and 175.
    void layoutSubviews() override
    {
        double x = icon->image() ? 46 : 15;
        title->setFrame(ui::Rect(x, 0, bounds().width() - x - 10, bounds().height()));
    }
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> title;
};

} // namespace

void RwdCarMoreBtnsView::setupViews()
{
    setUserInteractionEnabled(true);
    addSubview(jianjiaoBtn().sharedFromThis());
    auto t = std::static_pointer_cast<ui::TableView>(tableView().sharedFromThis());
    addSubview(t);
    t->makeConstraints([](ui::ConstraintMaker& m) {
        m.top().equalToSuperview();
        m.left().equalToSuperview().offset(1);
        m.bottom().equalToSuperview().offset(-1);
        m.right().equalToSuperview().offset(-1);
    });
}

ui::TableView& RwdCarMoreBtnsView::tableView()
{
    if (!table) {
        table = ui::make<ui::TableView>(ui::Rect());
        table->rowHeight = moreButtonRowHeight;
        auto& l = table->layer();
        l.setShadowColor(colorFromHex("adadad"));
        l.setShadowOffset({0, 6});
        l.setShadowOpacity(1);
        l.setShadowRadius(18);
        l.setCornerRadius(10);
        // Clipping would cut off the shadow, which falls outside the table's bounds.
        table->setClipsToBounds(false);
        table->separatorColor = colorFromHex("F1F3F6");
        table->separatorInset = ui::EdgeInsets{0, 10, 0, 10};
        setThemeBackgroundColor(*table, "FFFFFF", "000000");
        table->setTableFooterView(std::make_shared<View>());
        table->registerCell<MoreBtnCell>(kCellId);
        // The view must already be owned by a shared_ptr here, so tableView cannot first be called
        // from a constructor.
        auto self = std::dynamic_pointer_cast<RwdCarMoreBtnsView>(sharedFromThis());
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
    return *table;
}

ui::Button& RwdCarMoreBtnsView::jianjiaoBtn()
{
    if (!pointer) {
        pointer = std::make_shared<ui::Button>();
        pointer->setImage(ui::Image::named("car_more"), ui::StateNormal);
    }
    return *pointer;
}

// A missing list counts as no rows, which is why cellForRow can dereference btns without a check.
int RwdCarMoreBtnsView::numberOfRows(ui::TableView&, int)
{
    return btns ? int(btns->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> RwdCarMoreBtnsView::cellForRow(ui::TableView& t,
                                                                  const ui::IndexPath& ip)
{
    auto cell = std::static_pointer_cast<MoreBtnCell>(t.dequeueReusableCell(kCellId));
    if (!cell) return nullptr;
    cell->setBackgroundColor(ui::Color::clear());
    cell->contentView().setBackgroundColor(ui::Color::clear());
    const BtnData& item = *(*btns)[size_t(ip.row)];
    cell->title->setText(item.name.value_or(""));
    cell->title->setFont(ui::Font::named("PingFangSC-Regular", 14));
    setThemeTextColor(*cell->title, "6C7384", "ffffff");
    // The row with code 48 is shown without an icon even when its data names one. Its title then
    // moves left, as for a row with no icon name.
    bool share = item.code == 48;
    cell->icon->setImage(share || !item.icon ? nullptr : ui::Image::named(*item.icon));
    // A reused cell may have been laid out for a row with an icon, so the title's position has to
    // be worked out again.
    cell->setNeedsLayout();
    return cell;
}

void RwdCarMoreBtnsView::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, false);
    fnd::log("RwdCarMoreBtnsView row " + std::to_string(ip.row));
    // btns is public and may have changed since the table was loaded, so the row is checked
    // against the present list.
    if (!btns || size_t(ip.row) >= btns->size()) return;
    // The events name the owner's list row, not the button's row in this table.
    sendEvent((*btns)[size_t(ip.row)]->code.value_or(0), rowIndex);
}

// Row actions carry the row and the three imports do not: code 2 with row 5 gives Delete for row
// 5, while code 5 with row 5 gives AppleImport with row 0. An unknown code, such as the 0 used for
// a button without one, gives nothing.
std::optional<PurperEvent> RwdCarMoreBtnsView::eventForCode(int64_t code, int64_t row)
{
    using C = PurperEvent::Case;
    switch (code) {
    case 1:
        return PurperEvent::withRow(C::Edit, row);
    case 2:
        return PurperEvent::withRow(C::Delete, row);
    case 3:
        return PurperEvent::withRow(C::reName, row);
    case 48:
        return PurperEvent::withRow(C::ShareAudio, row);
    case 5:
        return PurperEvent::plain(C::AppleImport);
    case 6:
        return PurperEvent::plain(C::AssetImport);
    case 7:
        return PurperEvent::plain(C::FileImport);
    default:
        return std::nullopt;
    }
}

void RwdCarMoreBtnsView::send(const PurperEvent& e)
{
    if (auto d = delegate.lock()) d->transferAction(std::any(e));
}

// Stores the index first, so later calls to the WithIndex actions refer to the same row. A code
// with no event sends nothing but still closes the view.
void RwdCarMoreBtnsView::sendEvent(int64_t code, int64_t index)
{
    rowIndex = index;
    if (auto e = eventForCode(code, index)) send(*e);
    hide();
}

void RwdCarMoreBtnsView::hide()
{
    // Leaving the superview may release the last other owner, so the closures hold the view until
    // the animation is over.
    auto self = sharedFromThis();
    ui::animate(
        0.3, [self] { self->removeFromSuperview(); },
        [self](bool) { self->removeFromSuperview(); });
}

void RwdCarMoreBtnsView::eidtEventWithIndex()
{
    // The dereference is unchecked because eventForCode has a case for this fixed code, and the
    // actions below rely on the same. Removing one of those cases would leave its action
    // dereferencing an empty optional.
    send(*eventForCode(1, rowIndex));
}
void RwdCarMoreBtnsView::shareAudioEventWithIndex()
{
    send(*eventForCode(48, rowIndex));
}
void RwdCarMoreBtnsView::deleteEventWithIndex()
{
    send(*eventForCode(2, rowIndex));
}
void RwdCarMoreBtnsView::reNameWithIndex()
{
    send(*eventForCode(3, rowIndex));
}
void RwdCarMoreBtnsView::appleImportWithIndex()
{
    send(*eventForCode(5, rowIndex));
}
void RwdCarMoreBtnsView::assetImportWithIndex()
{
    send(*eventForCode(6, rowIndex));
}
void RwdCarMoreBtnsView::fileImportWithIndex()
{
    send(*eventForCode(7, rowIndex));
}
