/*
 * Keeps cells only for the positions in view and recycles the rest through a pool. Layout either
 * reloads everything or, like scrolling, just updates the visible cells; the subclass supplies
 * positions and cells on the way. The map of visible cells and the single selection are both keyed
 * by index path, so a selection survives while its cell is scrolled away. Geometry must be
 * computed before cells are placed, which the loaded flag guards.
 */
#include "ui/scroll/ListView.h"

#include "ui/gestures/TapGestureRecognizer.h"

#include <algorithm>

namespace ui {

ListView::ListView(const Rect& frame) : ScrollView(frame)
{
    tap = std::make_shared<TapGestureRecognizer>([](GestureRecognizer& g) {
        // The list is taken from the gesture, not captured, so the recognizer it owns holds no
        // reference back.
        if (auto* l = dynamic_cast<ListView*>(g.view())) l->handleTap(g.locationIn(l));
    });
    tap->cancelsTouchesInView = false;
    addGestureRecognizer(tap);
}

void ListView::layoutSubviews()
{
    // laidOutWidth starts at -1, so a real width differs from it; a change in height alone keeps
    // the geometry.
    if (!loaded || bounds().width() != laidOutWidth) reloadAll();
    else updateVisibleCells();
    ScrollView::layoutSubviews();
}

void ListView::contentOffsetDidChange()
{
    if (loaded) updateVisibleCells();
}

ReusableCell* ListView::visibleCellAt(const IndexPath& ip) const
{
    auto it = visible.find(ip);
    return it == visible.end() ? nullptr : it->second.get();
}

std::vector<IndexPath> ListView::visiblePaths() const
{
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible) out.push_back(ip);
    return out;
}

std::vector<ReusableCell*> ListView::visibleCellList() const
{
    std::vector<ReusableCell*> out;
    for (auto& [ip, c] : visible) out.push_back(c.get());
    return out;
}

std::optional<IndexPath> ListView::pathOfCell(const ReusableCell& c) const
{
    for (auto& [ip, cell] : visible)
        if (cell.get() == &c) return ip;
    return std::nullopt;
}

void ListView::recycle(const IndexPath& ip)
{
    auto it = visible.find(ip);
    if (it == visible.end()) return;
    // Taken out of the map first, so the cell stays alive through the erase and on its way to the
    // pool.
    auto cell = std::move(it->second);
    visible.erase(it);
    cell->removeFromSuperview();
    pool.enqueue(std::move(cell));
}

void ListView::updateVisibleCells()
{
    auto keep = sharedFromThis(); // the data source may drop this view
    std::vector<std::pair<IndexPath, Rect>> wanted;
    forEachCellIn(bounds(), [&](const IndexPath& ip, const Rect& r) { wanted.emplace_back(ip, r); });
    // Cells that left go back to the pool first, so the new rows can reuse them.
    std::vector<IndexPath> gone;
    // Paths are collected first because recycle erases from the map being walked. Going from rows
    // 3-8 to 5-10 recycles 3 and 4, and only 9 and 10 are asked for.
    for (auto& entry : visible) {
        const IndexPath& ip = entry.first;
        if (std::none_of(wanted.begin(), wanted.end(), [&](auto& w) { return w.first == ip; }))
            gone.push_back(ip);
    }
    for (auto& ip : gone) recycle(ip);
    for (auto& [ip, r] : wanted) {
        auto it = visible.find(ip);
        std::shared_ptr<ReusableCell> cell;
        if (it != visible.end()) cell = it->second;
        else {
            cell = askCell(ip);
            if (!cell) continue;
            visible[ip] = cell;
            insertSubview(cell, 0); // cells under headers and indicators
            // A reused cell may still have the selected state of its former position.
            cell->setSelected(selection == ip);
        }
        cell->setFrame(r);
        cellPlaced(*cell, ip);
    }
    placeSupplementaryViews();
}

void ListView::reloadAll()
{
    auto keep = sharedFromThis();
    std::vector<IndexPath> all = visiblePaths();
    for (auto& ip : all) recycle(ip);
    loaded = true;
    laidOutWidth = bounds().width();
    computeGeometry();
    if (selection) {
        // A selection that no longer exists goes.
        bool exists = false;
        // The whole content is scanned, as the selected item need not be in view.
        forEachCellIn(Rect(0, 0, contentSize().width, contentSize().height),
                      [&](const IndexPath& ip, const Rect&) { exists |= ip == *selection; });
        if (!exists) selection.reset();
    }
    updateVisibleCells();
}

void ListView::reloadPaths(const std::vector<IndexPath>& paths)
{
    if (!loaded) return reloadAll();
    // Other visible cells are kept and moved to their new frames by the update below.
    for (auto& ip : paths) recycle(ip);
    computeGeometry();
    updateVisibleCells();
}

void ListView::selectPath(const IndexPath& ip)
{
    if (selection && *selection != ip)
        if (auto* old = visibleCellAt(*selection)) old->setSelected(false);
    // Stored even when no cell shows it; updateVisibleCells applies it once the cell appears.
    selection = ip;
    if (auto* c = visibleCellAt(ip)) c->setSelected(true);
}

void ListView::deselectPath(const IndexPath& ip)
{
    if (selection != ip) return;
    selection.reset();
    if (auto* c = visibleCellAt(ip)) c->setSelected(false);
}

void ListView::handleTap(Point p)
{
    if (!allowsSelection || touchStoppedScrolling()) return;
    auto ip = cellPathAt(p);
    if (!ip) return;
    // The notifications run outside code that may release this view.
    auto keep = sharedFromThis();
    // The old item is deselected and reported before the new one is selected. Tapping the selected
    // item again reports only a selection.
    if (selection && *selection != *ip) {
        IndexPath old = *selection;
        deselectPath(old);
        notifyDeselect(old);
    }
    selectPath(*ip);
    notifySelect(*ip);
}

} // namespace ui
