#pragma once

#include "Main/VxBaseViewController.h"
#include "Model/VxFileModel.h"

#include <memory>

namespace ui {
class Label;
}

// The voice and accompaniment separation page for one song. FIXME: for now the page only names the
// file it was given. Main thread only.
class VxSeparatorController : public VxBaseViewController
{
public:
    void viewDidLoad() override;

    VxFileModelPtr fileModel;
    std::shared_ptr<ui::Label> fileTitleLabel;
};
