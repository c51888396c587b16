#include "Settings/VxMoreController.h"

#include "Main/PageHeading.h"

void VxMoreController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    addPageHeading(view(), "更多");
}
