/*
 * Builds alerts with their buttons already wired and leaves presenting them to the caller. The two
 * plain dialogs share makeConfirmAlert(), and the two name dialogs share nameAlert() for the field
 * and nameCheck() for the accepting button. When that button is tapped, checkNameInput() reads the
 * field and either passes the name on or shows a tip through VxCommonHud.
 */
#include "Common/Widgets/VxCommonWidget.h"

#include "Common/Widgets/VxCommonHud.h"

#include "ui/text/TextField.h"

using ui::AlertAction;
using ui::AlertActionStyle;

namespace {

// The action's handler holds the alert weakly: the alert owns its actions.
VxCommonWidget::ActionHandler nameCheck(const std::shared_ptr<ui::AlertController>& alert,
                                        VxCommonWidget::NameHandler handler)
{
    // A strong pointer here would form a cycle of alert, action and handler, and the alert would
    // never be freed.
    std::weak_ptr<ui::AlertController> weak = alert;
    return [weak, handler = std::move(handler)](const AlertAction&) {
        // If the alert is already gone there is no field to read, so neither the handler nor the
        // tip runs.
        if (auto a = weak.lock()) VxCommonWidget::checkNameInput(*a, handler);
    };
}

// Makes the alert with an empty message and its one field, but no buttons; the callers add those
// in their own order.
std::shared_ptr<ui::AlertController> nameAlert(const std::string& title, const std::string& text,
                                               const std::string& placeholder)
{
    auto alert = std::make_shared<ui::AlertController>(title, "", ui::AlertStyle::Alert);
    // The lambda holds text and placeholder by reference, so it must not be kept beyond this call.
    alert->addTextField(
        [&](ui::TextField& f) { VxCommonWidget::configureNameField(f, text, placeholder); });
    return alert;
}

} // namespace

// The cancel button is added before the confirm button. The handlers go into the actions
// unwrapped, so either may be empty only as far as AlertAction allows.
VxCommonWidget::AlertPtr
VxCommonWidget::makeConfirmAlert(const std::string& title, const std::string& message,
                                 const std::string& cancelTitle, const std::string& confirmTitle,
                                 ActionHandler confirm, ActionHandler cancel)
{
    auto alert = std::make_shared<ui::AlertController>(title, message, ui::AlertStyle::Alert);
    alert->addAction(AlertAction::make(cancelTitle, AlertActionStyle::Cancel, std::move(cancel)));
    alert->addAction(
        AlertAction::make(confirmTitle, AlertActionStyle::Default, std::move(confirm)));
    return alert;
}

VxCommonWidget::AlertPtr VxCommonWidget::makeOkCancelAlert(const std::string& title,
                                                           const std::string& message,
                                                           ActionHandler ok, ActionHandler cancel)
{
    return makeConfirmAlert(title, message, "取消", "确定", std::move(ok), std::move(cancel));
}

VxCommonWidget::AlertPtr VxCommonWidget::makeTextInputAlert(const std::string& title,
                                                            const std::string& text,
                                                            const std::string& placeholder,
                                                            NameHandler name, ActionHandler cancel)
{
    auto alert = nameAlert(title, text, placeholder);
    // The alert must exist before this action is made, because nameCheck() takes its weak pointer
    // from it.
    alert->addAction(
        AlertAction::make("确定", AlertActionStyle::Default, nameCheck(alert, std::move(name))));
    alert->addAction(AlertAction::make("取消", AlertActionStyle::Cancel, std::move(cancel)));
    return alert;
}

// Only the save button goes through the name check; the other two pass straight to their handlers
// whatever the field holds.
VxCommonWidget::AlertPtr
VxCommonWidget::makeSaveBeforeExitAlert(const std::string& title, const std::string& text,
                                        const std::string& placeholder, NameHandler save,
                                        ActionHandler discard, ActionHandler cancel)
{
    auto alert = nameAlert(title, text, placeholder);
    alert->addAction(AlertAction::make("Save & Exit", AlertActionStyle::Default,
                                       nameCheck(alert, std::move(save))));
    alert->addAction(AlertAction::make("Discard", AlertActionStyle::Default, std::move(discard)));
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, std::move(cancel)));
    return alert;
}

void VxCommonWidget::checkNameInput(ui::AlertController& alert, const NameHandler& handler)
{
    const auto& fields = alert.textFields();
    // The list is tested first because front() on an empty one is undefined.
    if (!fields.empty() && !fields.front()->text().empty()) {
        // The return below also covers an empty handler: a valid name then does nothing, and no
        // tip appears.
        if (handler) handler(fields.front()->text());
        return;
    }
    VxCommonHud::showTipsHint("请输入有效的名字");
}

void VxCommonWidget::configureNameField(ui::TextField& field, const std::string& text,
                                        const std::string& placeholder)
{
    field.setPlaceholder(placeholder);
    field.setText(text);
}
