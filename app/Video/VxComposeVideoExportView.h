#pragma once

#include "Common/Widgets/NameAndFormatDelegate.h"

#include "ui/View.h"
#include "ui/text/TextField.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class GestureRecognizer;
class Label;
} // namespace ui

// The name and container (MOV or MP4) of a composed video: a faint backdrop over the whole
// page with a small panel at the top right. "Save to library" hands the name, exactly as typed,
// and "mov" or "mp4" to the delegate's makeFile; the dialog never hides itself after that.
// Main thread only.
class VxComposeVideoExportView : public ui::View, public ui::TextFieldDelegate
{
public:
    explicit VxComposeVideoExportView(const ui::Rect& frame);

    void setupViews() override;
    virtual std::shared_ptr<ui::Button> makeFormatButton(const std::string& title,
                                                         const ui::Rect& frame);

    virtual void makeFileAction();
    // Tag 1 selects MOV, tag 2 MP4; any other tag does nothing.
    virtual void videoFormatButtonAction(ui::Button& sender);
    // A backdrop tap at `location` (the dialog's coordinates).
    virtual void tapSelf(ui::Point location);

    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // "mov" while MOV is selected, else "mp4".
    std::string selectedFormat() const;

    std::weak_ptr<NameAndFormatDelegate> delegate;
    std::shared_ptr<ui::Button> MOVBtn;
    std::shared_ptr<ui::Button> MP4Btn;
    bool keyboardShowed = false;

    ui::View& bgView();
    ui::View& bgFuncView();
    ui::TextField& tfFileName();
    ui::Label& formatTitleLabel();
    ui::Button& makeFileBtn();

private:
    void endEditing();
    static void showCheck(ui::Button& button, bool selected);

    std::shared_ptr<ui::View> backdrop;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::TextField> nameField;
    std::shared_ptr<ui::Label> formatLabel;
    std::shared_ptr<ui::Button> makeButton;
};
