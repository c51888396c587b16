#include "Home/VxLibraryController.h"

#include "Main/PageHeading.h"

void VxLibraryController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    addPageHeading(view(), "媒体库");
}
