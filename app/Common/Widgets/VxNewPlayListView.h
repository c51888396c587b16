#pragma once

#include "Common/Widgets/NewPlayListDelegate.h"

#include "ui/View.h"
#include "ui/text/TextField.h"

#include <memory>

namespace ui {
class ViewController;
}

// The dialog that asks for a new playlist's name. It refuses an empty name with a hint,
// reports the name as typed and dismisses its host. Main thread only.
class VxNewPlayListView : public ui::View, public ui::TextFieldDelegate
{
public:
    using View::View;
    void setupViews() override;

    void closeAction();
    void createAction();
    // Ends editing and puts the panel back.
    void tapSelf();
    ui::View& bgFunctionView();

    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    std::weak_ptr<ui::ViewController> parentController;
    std::weak_ptr<NewPlayListDelegate> delegate;
    int funcViewHeight = 250;
    std::shared_ptr<ui::TextField> tfName;

private:
    void lowerPanel();
    void finish();
    std::shared_ptr<ui::View> panel;
};
