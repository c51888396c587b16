#include "Video/VxVideoPageMenuController.h"

#include "Main/PlaceholderPage.h"

void VxVideoPageMenuController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setupPlaceholderPage(*this, "Compose Video", "Remix audio file with video");
}
