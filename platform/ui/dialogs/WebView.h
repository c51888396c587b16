#pragma once

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {

// Stands in for an embedded web page: shows the address and a button that opens it: an http
// or https address in the desktop's browser, a file address of one of the app's own resources
// with the desktop's default application.
class WebView : public View
{
public:
    void load(const std::string& url);
    const std::string& url() const { return address; }
    // What the button does.
    bool openInBrowser();
    Button& openButton() { return *open; }
    Label& addressLabel() { return *shown; }

    void setupViews() override;
    void layoutSubviews() override;

private:
    std::string address;
    std::string localFile;
    std::shared_ptr<Label> note, shown;
    std::shared_ptr<Button> open;
};

// A review prompt and a haptic tick have no counterpart here: they only log.
void requestStoreReview();
void hapticTick();

} // namespace ui
