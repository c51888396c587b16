#pragma once

#include "ui/dialogs/AlertController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class TextField;
}

// The app's standard alert dialogs. Each returns the alert unpresented; the caller presents it
// from its own screen. Main thread only.
class VxCommonWidget
{
public:
    using ActionHandler = std::function<void(const ui::AlertAction&)>;
    using NameHandler = std::function<void(const std::string&)>;
    using AlertPtr = std::shared_ptr<ui::AlertController>;

    static AlertPtr makeConfirmAlert(const std::string& title, const std::string& message,
                                     const std::string& cancelTitle,
                                     const std::string& confirmTitle, ActionHandler confirm,
                                     ActionHandler cancel);
    // "取消" and "确定".
    static AlertPtr makeOkCancelAlert(const std::string& title, const std::string& message,
                                      ActionHandler ok, ActionHandler cancel);
    // One name field; "确定" passes a non-empty name on, else shows a tip.
    static AlertPtr makeTextInputAlert(const std::string& title, const std::string& text,
                                       const std::string& placeholder, NameHandler name,
                                       ActionHandler cancel);
    // One name field and "Save & Exit", "Discard", "Cancel".
    static AlertPtr makeSaveBeforeExitAlert(const std::string& title, const std::string& text,
                                            const std::string& placeholder, NameHandler save,
                                            ActionHandler discard, ActionHandler cancel);

    // Calls the handler with the first field's text when it has any; otherwise shows the tip
    // "请输入有效的名字". Blanks count as a name.
    static void checkNameInput(ui::AlertController& alert, const NameHandler& handler);
    static void configureNameField(ui::TextField& field, const std::string& text,
                                   const std::string& placeholder);
};
