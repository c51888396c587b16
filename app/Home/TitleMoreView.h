#pragma once

#include "Home/FunctionDelegate.h"

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class GestureRecognizer;
class Label;
} // namespace ui
class ShowAllView;

// A section title row: the title at the left, a show-all link at the right. A tap on the link
// reports the row's title to the delegate. Set the texts, then call refreshView. Main thread only.
class TitleMoreView : public ui::View
{
public:
    using View::View;

    // Applies the texts; builds the title label and the show-all view on first use.
    void refreshView();
    void showAllActionWithRecognizer(ui::GestureRecognizer& recognizer);

    std::optional<std::string> title;
    std::optional<std::string> showAllText;
    std::weak_ptr<FunctionDelegate> delegate;

    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ShowAllView> moreView;
};
