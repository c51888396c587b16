#pragma once

#include "Common/Widgets/NameAndFormatDelegate.h"

#include "ui/View.h"
#include "ui/text/TextField.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui

// The editor's name dialog for an unnamed project: a panel in the lower 40 % with a name field,
// a close button and "保存项目". It hands a non-empty name to saveName and the close to
// closeView; the delegate hides it. Main thread only.
class VxProjectNameEditView : public ui::View, public ui::TextFieldDelegate
{
public:
    explicit VxProjectNameEditView(const ui::Rect& frame);

    void setupViews() override;
    virtual void closeAction();
    virtual void makeFileAction();
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    ui::View& bgView();
    ui::View& bgFuncView();
    ui::Label& labelName();
    ui::TextField& tfFileName();
    ui::Button& closeBtn();
    ui::Button& makeFileBtn();

    std::weak_ptr<NameAndFormatDelegate> delegate;
    std::string bgColor = "#414141";

private:
    // The panel back at 0.6 of the height, the keyboard gone.
    void lowerPanel();

    std::shared_ptr<ui::View> backdrop;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::TextField> nameField;
    std::shared_ptr<ui::Button> close;
    std::shared_ptr<ui::Button> saveButton;
};
