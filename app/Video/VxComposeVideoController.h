#pragma once

#include "Main/VxBaseViewController.h"
#include "Model/VxFileModel.h"

#include <memory>

// The video-composition page for one film. FIXME: for now it only names the film it was given.
// Main thread only.
class VxComposeVideoController : public VxBaseViewController
{
public:
    void viewDidLoad() override;

    VxFileModelPtr fileModel;
    std::shared_ptr<ui::Label> fileTitleLabel;
};
