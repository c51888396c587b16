#pragma once

#include "Common/Widgets/VxCommonHud.h"
#include "Home/QueryTextField.h"
#include "ScreenBase/MediaPageType.h"

#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Image.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The order and the name search the saved lists share (projects, library, works). A list has
// `sortDirection`, `sortBtn` and its shown rows `dataArray`; the list's own members that do the
// rest come in as member pointers, so they may stay private. Main thread only.
namespace vxlist {

// The rows of `all` whose name contains `text` (case-sensitive); all of them when the text is
// absent or empty.
template <class Ptr, class Name>
std::vector<Ptr> rowsMatching(const std::vector<Ptr>& all, const std::optional<std::string>& text,
                              Name name)
{
    if (!text || text->empty()) return all;
    std::vector<Ptr> rows;
    for (const auto& item : all) {
        const std::optional<std::string>& n = name(*item);
        if (n && n->find(*text) != std::string::npos) rows.push_back(item);
    }
    return rows;
}

// Flips the order and shows it on the button; the rows are reversed and reloaded on the next
// turn of the main queue, behind the sorting HUD, if the list is still there.
template <class List> void flipOrder(List& list, std::weak_ptr<List> weak, void (List::*reload)())
{
    list.sortDirection =
        list.sortDirection == SortDirection::DESC ? SortDirection::ASC : SortDirection::DESC;
    const char* image = list.sortDirection == SortDirection::DESC ? "sort_desc" : "sort_asc";
    list.sortBtn->setImage(ui::Image::named(image));
    list.sortBtn->setImage(ui::Image::named(image), ui::StateSelected);
    VxCommonHud::showLoading("数据排序中");
    fnd::mainQueue().async([weak, reload] {
        auto l = weak.lock();
        if (!l) return;
        std::reverse(l->dataArray.begin(), l->dataArray.end());
        ((*l).*reload)();
        VxCommonHud::hideLoading();
    });
}

// A search field's change: the search runs on the next turn of the main queue, if the list is
// still there.
template <class List>
void searchOnChange(const char* who, std::weak_ptr<List> weak,
                    void (List::*search)(const std::optional<std::string>&), TextFieldEvent event,
                    const std::optional<std::string>& text)
{
    fnd::log(std::string(who) + " event=" + std::to_string(int(event)) +
             " textFieldChanged=" + text.value_or("nil"));
    if (event != TextFieldEvent::Text_Change) return;
    fnd::mainQueue().async([weak, search, text] {
        if (auto l = weak.lock()) ((*l).*search)(text);
    });
}

} // namespace vxlist
