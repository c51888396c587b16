#pragma once

#include "Main/VxBaseViewController.h"

#include <string>

// A titled page with a close button, standing in for a screen this build does not have yet.
// Main thread only.
class VxPlaceholderController : public VxBaseViewController
{
public:
    explicit VxPlaceholderController(std::string pageTitle);
    void viewDidLoad() override;

    std::string pageTitle;
};
