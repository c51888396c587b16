#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/controllers/ViewController.h"
#include "ui/text/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class AlertStyle
{
    Alert,
    ActionSheet
};
enum class AlertActionStyle
{
    Default,
    Cancel,
    Destructive
};

struct AlertAction
{
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void(const AlertAction&)> handler;
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style,
                                             std::function<void(const AlertAction&)> handler = {})
    {
        return std::make_shared<AlertAction>(
            AlertAction{std::move(title), style, std::move(handler)});
    }
};

// An alert or an action sheet drawn by us. Buttons are placed as the platform places them:
// an alert with two actions puts them side by side, the cancel one on the left; otherwise
// they stack with the cancel one last (an action sheet sets it apart at the bottom). A tap
// starts closing the alert and then runs the action's handler, once.
class AlertController : public ViewController
{
public:
    AlertController(std::string title, std::string message, AlertStyle style);

    const std::string& alertTitle() const { return heading; }
    const std::string& message() const { return text; }
    AlertStyle preferredStyle() const { return style; }
    void addAction(std::shared_ptr<AlertAction> a);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actionList; }
    void addTextField(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields; }

    // The action indices in the order they are placed: left to right, then top to bottom.
    std::vector<size_t> placementOrder() const;
    // Their buttons, in placement order (built when the alert shows).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return placed; }
    // What a tap on an action does.
    void runAction(size_t index);
    // The one action of the default style, which Return in the alert's text field runs.
    std::optional<size_t> defaultAction() const;

    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void build();
    std::string heading, text;
    AlertStyle style;
    std::vector<std::shared_ptr<AlertAction>> actionList;
    std::vector<std::shared_ptr<TextField>> fields;
    std::vector<std::shared_ptr<Button>> placed;
    std::shared_ptr<View> card, header, cancelCard;
    bool built = false;
    bool done = false;
};

} // namespace ui
