#pragma once

#include "ui/View.h"

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {

// A row (table) or an item (collection) in a section.
struct IndexPath
{
    int section = 0;
    int row = 0;
    int item() const { return row; }
    auto operator<=>(const IndexPath&) const = default;
};

// A cell of a list: subviews go into the content view, which fills it. Cells leaving the
// screen are kept by reuse identifier and handed out again (prepareForReuse runs first).
class ReusableCell : public View
{
public:
    ReusableCell();
    const std::string& reuseIdentifier() const { return reuseId; }
    View& contentView() { return *content; }
    bool isSelected() const { return selected; }
    virtual void setSelected(bool s, bool animated = false);
    bool isHighlighted() const { return highlighted; }
    virtual void setHighlighted(bool h, bool animated = false);
    // Before the cell is handed out again: clear what the last row left.
    virtual void prepareForReuse() {}

    // Internal: set by the list that made the cell.
    void setReuseIdentifier(std::string id) { reuseId = std::move(id); }

private:
    std::string reuseId;
    std::shared_ptr<View> content;
    bool selected = false;
    bool highlighted = false;
};

// Cell classes registered by reuse identifier, and the cells waiting to be used again.
class ReusePool
{
public:
    using Factory = std::function<std::shared_ptr<ReusableCell>()>;
    void registerFactory(const std::string& id, Factory f) { factories[id] = std::move(f); }
    // A waiting cell (prepared for reuse), or a new one of the registered class; null (and a
    // console line, once) when the identifier was never registered.
    std::shared_ptr<ReusableCell> dequeue(const std::string& id);
    void enqueue(std::shared_ptr<ReusableCell> cell);
    size_t waiting(const std::string& id) const;

private:
    std::map<std::string, Factory> factories;
    std::map<std::string, std::vector<std::shared_ptr<ReusableCell>>> idle;
    std::set<std::string> unknown; // identifiers already reported
};

} // namespace ui
