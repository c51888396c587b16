#pragma once

#include "Main/VxBaseViewController.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
}

// The separation tutorial. FIXME: for now one button that closes the page and asks for a file
// through `openFileSelectorForSep`. Main thread only.
class VxSepTutorialController : public VxBaseViewController
{
public:
    void viewDidLoad() override;
    void chooseFileAction();

    std::function<void()> openFileSelectorForSep;
    std::shared_ptr<ui::Button> chooseFileBtn;
};
