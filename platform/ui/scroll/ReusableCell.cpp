/*
 * Keeps list cells alive between uses. A cell that leaves the screen goes through enqueue into a
 * stack for its identifier, and dequeue takes the newest from there before it asks the registered
 * factory for another.
 */
#include "ui/scroll/ReusableCell.h"

#include "foundation/Log.h"

namespace ui {

ReusableCell::ReusableCell() : content(std::make_shared<View>())
{
    content->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(content);
}

void ReusableCell::setSelected(bool s, bool)
{
    if (s == selected) return;
    selected = s;
    setNeedsDisplay();
}

void ReusableCell::setHighlighted(bool h, bool)
{
    if (h == highlighted) return;
    highlighted = h;
    setNeedsDisplay();
}

std::shared_ptr<ReusableCell> ReusePool::dequeue(const std::string& id)
{
    auto& waitingCells = idle[id];
    if (!waitingCells.empty()) {
        auto cell = std::move(waitingCells.back());
        waitingCells.pop_back();
        // Selection and highlight are cleared first, so prepareForReuse already sees a plain cell.
        // Cells fresh from the factory skip all three calls.
        cell->setSelected(false);
        cell->setHighlighted(false);
        cell->prepareForReuse();
        return cell;
    }
    auto f = factories.find(id);
    if (f == factories.end()) {
        if (unknown.insert(id).second)
            fnd::log("no cell class registered for reuse identifier \"" + id + "\"");
        return nullptr;
    }
    auto cell = f->second();
    if (cell) cell->setReuseIdentifier(id);
    return cell;
}

void ReusePool::enqueue(std::shared_ptr<ReusableCell> cell)
{
    // A cell without an identifier could not be found again, so it is not kept.
    if (!cell || cell->reuseIdentifier().empty()) return;
    cell->removeFromSuperview();
    idle[cell->reuseIdentifier()].push_back(std::move(cell));
}

size_t ReusePool::waiting(const std::string& id) const
{
    auto it = idle.find(id);
    return it == idle.end() ? 0 : it->second.size();
}

} // namespace ui
