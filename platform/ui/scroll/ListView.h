#pragma once

#include "ui/scroll/ReusableCell.h"
#include "ui/scroll/ScrollView.h"

#include <map>
#include <optional>
#include <vector>

namespace ui {

class TapGestureRecognizer;

// What tables and collections share: cells made from registered classes and reused, only
// the cells in view kept, single selection by a tap (one that stops moving content selects
// nothing). Subclasses give the geometry and ask their data source.
class ListView : public ScrollView
{
public:
    explicit ListView(const Rect& frame);

    template <typename T>
    void registerCell(const std::string& reuseIdentifier)
    {
        pool.registerFactory(reuseIdentifier, [] { return make<T>(); });
    }
    bool allowsSelection = true;
    // Cells kept for reuse under an identifier.
    size_t reusableCellCount(const std::string& reuseIdentifier) const
    {
        return pool.waiting(reuseIdentifier);
    }

    void layoutSubviews() override;

protected:
    // Counts, frames and the content size, from the data source.
    virtual void computeGeometry() = 0;
    // Every cell position that meets the area (content coordinates).
    virtual void forEachCellIn(const Rect& area,
                               const std::function<void(const IndexPath&, const Rect&)>& fn) = 0;
    virtual std::shared_ptr<ReusableCell> askCell(const IndexPath& ip) = 0;
    virtual std::optional<IndexPath> cellPathAt(Point p) const = 0;
    virtual void notifySelect(const IndexPath&) {}
    virtual void notifyDeselect(const IndexPath&) {}
    // A cell was put at its place (tables set separators here).
    virtual void cellPlaced(ReusableCell&, const IndexPath&) {}
    // Headers and footers follow the offset.
    virtual void placeSupplementaryViews() {}

    std::shared_ptr<ReusableCell> dequeueCell(const std::string& id) { return pool.dequeue(id); }
    ReusableCell* visibleCellAt(const IndexPath& ip) const;
    std::vector<IndexPath> visiblePaths() const;
    std::vector<ReusableCell*> visibleCellList() const;
    std::optional<IndexPath> pathOfCell(const ReusableCell& c) const;
    std::optional<IndexPath> selectedPath() const { return selection; }
    void selectPath(const IndexPath& ip);
    void deselectPath(const IndexPath& ip);
    void reloadAll();
    void reloadPaths(const std::vector<IndexPath>& paths);
    // Puts the cells in view and recycles the others.
    void updateVisibleCells();
    void contentOffsetDidChange() override;

private:
    void handleTap(Point p);
    void recycle(const IndexPath& ip);
    ReusePool pool;
    std::map<IndexPath, std::shared_ptr<ReusableCell>> visible;
    std::optional<IndexPath> selection;
    std::shared_ptr<TapGestureRecognizer> tap;
    bool loaded = false;
    double laidOutWidth = -1;
};

} // namespace ui
