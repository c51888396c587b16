/*
 * Turns the sections and rows of a data source into vertical positions and answers the list's
 * questions from them. computeGeometry asks for all counts and heights once and stores the top of
 * each row; finding cells for an area, hit testing and row rectangles then search these sorted
 * tops without asking again. Cells come from the data source through askCell, and cellPlaced adds
 * the table's separator settings. Section headers and footers are fetched when they come into view
 * and dropped when they leave it. A changed height therefore shows only after the geometry is
 * computed again.
 */
#include "ui/scroll/TableView.h"

#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

const Color kSelectedFill = Color::fromRgb(0xD1D1D6);
constexpr double kSeparatorHeight = 0.5;

} // namespace

// Cells

TableViewCell::TableViewCell() : separator(std::make_shared<View>())
{
    separator->setUserInteractionEnabled(false);
    separator->setHidden(true);
    addSubview(separator);
}

void TableViewCell::draw(GraphicsContext& ctx, const Rect&)
{
    if (selectionStyle == SelectionStyle::None || !(isSelected() || isHighlighted())) return;
    ctx.setFillColor(kSelectedFill);
    ctx.fillRect(bounds());
}

// Delegate defaults

double TableViewDelegate::heightForRow(TableView& t, const IndexPath&)
{
    return t.rowHeight;
}

double TableViewDelegate::heightForHeader(TableView& t, int)
{
    return t.sectionHeaderHeight;
}

double TableViewDelegate::heightForFooter(TableView& t, int)
{
    return t.sectionFooterHeight;
}

// Table

TableView::TableView() : TableView(Rect()) {}

TableView::TableView(const Rect& frame) : ListView(frame)
{
    // Lets a table whose rows all fit still be dragged and spring back.
    alwaysBounceVertical = true;
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d)
{
    source = std::move(d);
    setNeedsLayout();
}

// The delegate is stored twice: the scroll view's copy gets the scroll events, this one the row,
// header and footer calls.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d)
{
    ScrollView::setDelegate(d);
    tableDelegate = std::move(d);
    setNeedsLayout();
}

// The view's own frame gives the height reserved above the rows, so it should have its height
// before it is passed in. Its width is set by the table. Null removes the header.
void TableView::setTableHeaderView(std::shared_ptr<View> v)
{
    if (tableHeader) tableHeader->removeFromSuperview();
    tableHeader = std::move(v);
    if (tableHeader) addSubview(tableHeader);
    reloadAll();
}

void TableView::setTableFooterView(std::shared_ptr<View> v)
{
    if (tableFooter) tableFooter->removeFromSuperview();
    tableFooter = std::move(v);
    if (tableFooter) addSubview(tableFooter);
    reloadAll();
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& id)
{
    // Null also when the registered class is not a TableViewCell.
    return std::dynamic_pointer_cast<TableViewCell>(dequeueCell(id));
}

int TableView::numberOfRows(int section) const
{
    if (section < 0 || section >= int(sections.size())) return 0;
    // rowTops holds one extra entry for the end of the rows, so a section without rows has size 1
    // and gives 0.
    return int(sections[section].rowTops.size()) - 1;
}

TableViewCell* TableView::cellForRow(const IndexPath& ip) const
{
    // The cast holds because askCell only hands out what the data source returns, which is a
    // TableViewCell.
    return static_cast<TableViewCell*>(visibleCellAt(ip));
}

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> out;
    for (auto* c : visibleCellList()) out.push_back(static_cast<TableViewCell*>(c));
    return out;
}

Rect TableView::rectForRow(const IndexPath& ip) const
{
    if (ip.row < 0 || ip.row >= numberOfRows(ip.section)) return {};
    auto& tops = sections[ip.section].rowTops;
    return Rect(0, tops[ip.row], bounds().width(), tops[ip.row + 1] - tops[ip.row]);
}

View* TableView::headerView(int section) const
{
    auto it = headers.find(section);
    return it == headers.end() ? nullptr : it->second.get();
}

View* TableView::footerView(int section) const
{
    auto it = footers.find(section);
    return it == footers.end() ? nullptr : it->second.get();
}

void TableView::deselectRow(const IndexPath& ip, bool)
{
    deselectPath(ip);
}

// Lays out everything from top to bottom with y as the running position. A section with a header
// of 20, two rows of 44 and a footer of 10 at the top gets rowTops 20, 64, 108 and ends at 118.
// Negative counts and heights count as 0, so the tops never decrease, which the binary searches
// rely on.
void TableView::computeGeometry()
{
    // Shown headers and footers are keyed by section number, which may mean another section after
    // a reload, so all are dropped and asked for again.
    for (auto& [s, v] : headers) v->removeFromSuperview();
    for (auto& [s, v] : footers) v->removeFromSuperview();
    headers.clear();
    footers.clear();
    sections.clear();
    auto data = source.lock();
    auto del = tableDelegate.lock();
    double y = tableHeader ? tableHeader->frame().height() : 0;
    int count = data ? std::max(0, data->numberOfSections(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        sec.header = std::max(0.0, del ? del->heightForHeader(*this, s) : sectionHeaderHeight);
        y += sec.header;
        int rows = std::max(0, data->numberOfRows(*this, s));
        sec.rowTops.reserve(rows + 1);
        for (int r = 0; r < rows; ++r) {
            sec.rowTops.push_back(y);
            y += std::max(0.0, del ? del->heightForRow(*this, {s, r}) : rowHeight);
        }
        sec.rowTops.push_back(y);
        sec.footer = std::max(0.0, del ? del->heightForFooter(*this, s) : sectionFooterHeight);
        y += sec.footer;
        sections.push_back(std::move(sec));
    }
    if (tableFooter) y += tableFooter->frame().height();
    setContentSize({bounds().width(), y});
    // Comes after setContentSize, because the footer's position is measured from the end of the
    // content.
    placeEnds();
}

void TableView::placeEnds()
{
    double w = bounds().width();
    if (tableHeader) tableHeader->setFrame(Rect(0, 0, w, tableHeader->frame().height()));
    if (tableFooter) {
        double h = tableFooter->frame().height();
        tableFooter->setFrame(Rect(0, contentSize().height - h, w, h));
    }
}

// Visits the rows touching the area in order, passing over whole sections outside it. The tops are
// used by reference during the calls, so fn must not cause computeGeometry to run.
void TableView::forEachCellIn(const Rect& area,
                              const std::function<void(const IndexPath&, const Rect&)>& fn)
{
    double w = bounds().width();
    for (int s = 0; s < int(sections.size()); ++s) {
        auto& tops = sections[s].rowTops;
        if (tops.size() < 2 || tops.back() <= area.minY() || tops.front() >= area.maxY()) continue;
        // First row ending below the top of the area.
        auto it = std::upper_bound(tops.begin(), tops.end(), area.minY());
        // The search finds the first top below the start of the area, and the row before it is the
        // one that spans that start. With tops 20, 64, 108 and an area from 70, it finds 108 at
        // index 2, giving row 1. If the area starts above the first row, there is nothing before
        // it and row 0 is used.
        size_t r = it == tops.begin() ? 0 : size_t(it - tops.begin()) - 1;
        for (; r + 1 < tops.size() && tops[r] < area.maxY(); ++r) {
            if (tops[r + 1] <= tops[r]) continue; // rows of no height are never shown
            fn({s, int(r)}, Rect(0, tops[r], w, tops[r + 1] - tops[r]));
        }
    }
}

std::shared_ptr<ReusableCell> TableView::askCell(const IndexPath& ip)
{
    auto data = source.lock();
    return data ? data->cellForRow(*this, ip) : nullptr;
}

std::optional<IndexPath> TableView::cellPathAt(Point p) const
{
    for (int s = 0; s < int(sections.size()); ++s) {
        auto& tops = sections[s].rowTops;
        // Only the height of the point matters. A row owns its top edge but not its bottom edge:
        // with tops 20, 64, 108, y = 64 is row 1 and y = 108 is no row. Header and footer space
        // gives no path.
        if (tops.size() < 2 || p.y < tops.front() || p.y >= tops.back()) continue;
        auto it = std::upper_bound(tops.begin(), tops.end(), p.y);
        return IndexPath{s, int(it - tops.begin()) - 1};
    }
    return std::nullopt;
}

void TableView::notifySelect(const IndexPath& ip)
{
    if (auto d = tableDelegate.lock()) d->didSelectRow(*this, ip);
}

void TableView::notifyDeselect(const IndexPath& ip)
{
    if (auto d = tableDelegate.lock()) d->didDeselectRow(*this, ip);
}

// Applies the current separator settings each time a cell is placed, so a reused cell does not
// keep old ones. With insets of 15 left and 0 right, a cell 320 wide gets a line from 15 with
// width 305.
void TableView::cellPlaced(ReusableCell& c, const IndexPath&)
{
    auto& line = static_cast<TableViewCell&>(c).separatorView();
    line.setHidden(separatorStyle == SeparatorStyle::None);
    line.setBackgroundColor(separatorColor);
    Rect b = c.bounds();
    line.setFrame(Rect(separatorInset.left, b.height() - kSeparatorHeight,
                       std::max(0.0, b.width() - separatorInset.left - separatorInset.right),
                       kSeparatorHeight));
    c.bringSubviewToFront(&line);
}

// Brings the shown headers and footers in line with the visible area. A view is asked for once on
// entering and then only moved; if the delegate returns null, it is asked again on the next pass.
void TableView::placeSupplementaryViews()
{
    auto del = tableDelegate.lock();
    Rect area = bounds();
    double w = area.width();
    auto place = [&](std::map<int, std::shared_ptr<View>>& shown, int s, Rect r, bool header) {
        auto it = shown.find(s);
        // Covers both a view that scrolled out and one whose height is 0.
        if (r.height() <= 0 || !r.intersects(area)) {
            if (it != shown.end()) {
                it->second->removeFromSuperview();
                shown.erase(it);
            }
            return;
        }
        if (it == shown.end()) {
            auto v = del ? (header ? del->viewForHeader(*this, s) : del->viewForFooter(*this, s))
                         : nullptr;
            if (!v) return;
            it = shown.emplace(s, std::move(v)).first;
            addSubview(it->second);
        }
        it->second->setFrame(r);
    };
    for (int s = 0; s < int(sections.size()); ++s) {
        auto& sec = sections[s];
        double rowsEnd = sec.rowTops.back();
        // A header stays at the top of the view while its section is in view.
        double y = std::clamp(area.minY(), sec.top, std::max(sec.top, rowsEnd - sec.header));
        place(headers, s, Rect(0, y, w, sec.header), true);
        // Footers do not stick; they stay right below the last row.
        place(footers, s, Rect(0, rowsEnd, w, sec.footer), false);
    }
}

} // namespace ui
