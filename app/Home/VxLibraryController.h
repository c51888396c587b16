#pragma once

#include "Main/VxBaseViewController.h"

// The Library tab. FIXME: the library list comes with the home and library screens; the page
// shows its heading until then.
class VxLibraryController : public VxBaseViewController
{
public:
    void viewDidLoad() override;
};
