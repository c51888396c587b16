#pragma once

#include "Main/VxBaseViewController.h"

// The More tab. FIXME: its rows come with the settings pages; the page shows its heading until
// then.
class VxMoreController : public VxBaseViewController
{
public:
    void viewDidLoad() override;
};
