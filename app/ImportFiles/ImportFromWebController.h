#pragma once

#include "Model/VxFileModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class TextField;
} // namespace ui

// The cloud-drive page: a field for the address of a shared or direct file link (filled from
// the clipboard when it holds one) and "Download", which imports the sound behind it, hands it
// to `fileDownloaded` and closes the page. Presented full screen. Main thread only.
class ImportFromWebController : public VxBaseViewController
{
public:
    std::function<void(const VxFileModelPtr&)> fileDownloaded;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    virtual void downloadAction();

    std::shared_ptr<ui::Label> titleBar;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::Label> hintLabel;
    std::shared_ptr<ui::TextField> addressField;
    std::shared_ptr<ui::Button> downloadButton;
};
