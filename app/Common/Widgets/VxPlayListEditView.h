#pragma once

#include "Common/Widgets/PlayListEditDelegate.h"
#include "Model/VxPlayListModel.h"

#include "ui/View.h"
#include "ui/text/TextField.h"

#include <memory>

namespace ui {
class ViewController;
}

// The dialog that edits a playlist's title and description. It refuses an empty title with a
// hint, reports the texts as typed and never changes the playlist itself. Made once per host
// and shown again with `fillFields`. Main thread only.
class VxPlayListEditView : public ui::View, public ui::TextFieldDelegate
{
public:
    // Make with ui::make<VxPlayListEditView>(playList, frame).
    VxPlayListEditView(VxPlayListModelPtr playListModel, const ui::Rect& frame);
    void setupViews() override;

    // Copies the playlist's name and description into the fields (empty when absent).
    void fillFields();
    void cancelAction();
    void confirmAction();
    // Hides the dialog, empties and ends both fields, lowers the panel, dismisses the host.
    void close();
    ui::View& bgFuncView();
    // The panel's y while a field edits.
    double raisedPanelY() const;

    // The entry fields of the playlist dialogs: white text, `owner` as delegate, the left view
    // always shown, a Done return key.
    static std::shared_ptr<ui::TextField> makeTextField(const ui::Rect& frame,
                                                        std::weak_ptr<ui::TextFieldDelegate> owner);

    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    VxPlayListModelPtr playListModel;
    std::weak_ptr<ui::ViewController> parentController;
    std::weak_ptr<PlayListEditDelegate> delegate;
    double funcViewHeight = 220;
    std::shared_ptr<ui::TextField> tfTitle;
    std::shared_ptr<ui::TextField> tfDesc;

private:
    void lowerPanel();
    std::shared_ptr<ui::View> panel;
};
