#pragma once

#include "Common/Widgets/NameAndFormatDelegate.h"
#include "Common/Widgets/VxRadioButton.h"

#include "ui/View.h"
#include "ui/text/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class ViewController;
} // namespace ui

// A new label "名称" in the dialogs' name-row style; the caller gives it its frame.
std::shared_ptr<ui::Label> makeNameTitleLabel();

// The export sheet: a name field and a format, chosen from the General group (AAC, FLAC, MP3)
// or the Lossless group (WAV), handed to the delegate by "Save to library" or "Share". It
// renders and writes nothing and never hides itself: the presenting screen hides it on
// closeView(). Main thread only.
class VxExportView : public ui::View, public ui::TextFieldDelegate, public VxRadioButtonDelegate
{
public:
    explicit VxExportView(const ui::Rect& frame);

    void setupViews() override;
    // Shows the buttons of the active group only.
    virtual void switchFormatGroup();
    // prefix + "-" + local "MMdd-HHmmss" into the name field.
    virtual void setDefaultFileName(const std::string& prefix);
    virtual std::shared_ptr<ui::Button> makeFormatButton(const std::string& format);

    ui::View& bgView();
    ui::Button& closeBtn();
    ui::View& bgFuncView();
    ui::View& bgQualityView();
    ui::Label& labelQualityLabel();
    ui::Label& labelName();
    ui::Label& aboutSizeLabel();
    ui::TextField& tfFileName();
    ui::Label& formatTitleLabel();
    ui::Button& makeFileBtn();
    ui::Button& shareBtn();

    virtual void closeAction();
    virtual void makeFileAction();
    virtual void shareFileAction();
    // Ends editing and puts the panel back; the dialog stays.
    virtual void tapSelf();
    // A format button: the General choice follows it.
    virtual void buttonAction(ui::Button& sender);

    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void radioSelected(const std::string& title) override;

    // The format the actions hand over: the Lossless choice while Lossless is active.
    std::optional<std::string> activeFormat() const;

    std::weak_ptr<ui::ViewController> parentController;
    std::weak_ptr<NameAndFormatDelegate> delegate;
    std::vector<std::shared_ptr<ui::Button>> btnArrayGeneral;
    std::vector<std::shared_ptr<ui::Button>> btnArrayLossless;
    std::string selectColor = "#FF0000";
    std::string bgColor = "#414141";
    std::optional<std::string> selectGeneralFormat;
    std::optional<std::string> selectLosslessFormat;
    std::shared_ptr<VxRadioButton> generalRadioButton;
    std::shared_ptr<VxRadioButton> losslessRadioButton;
    int funcViewHeight = 380;

private:
    // The panel at the bottom: full width on a phone, the middle half on a tablet.
    void resetPanelFrame();
    void endEditing();
    bool generalActive() const;
    // The shared checks of make file and share; the name when the hand-over may go on.
    std::optional<std::string> checkedName();

    std::shared_ptr<ui::View> backdrop;
    std::shared_ptr<ui::Button> close;
    std::shared_ptr<ui::View> panel;
    std::shared_ptr<ui::View> qualityRow;
    std::shared_ptr<ui::Label> qualityLabel;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Label> sizeLabel;
    std::shared_ptr<ui::TextField> nameField;
    std::shared_ptr<ui::Label> formatLabel;
    std::shared_ptr<ui::Button> makeButton;
    std::shared_ptr<ui::Button> shareButton;
};
