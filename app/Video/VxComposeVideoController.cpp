#include "Video/VxComposeVideoController.h"

#include "Main/PlaceholderPage.h"

void VxComposeVideoController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    fileTitleLabel = setupPlaceholderPage(*this, "Compose Video",
                                          fileModel ? fileModel->title.value_or("") : "");
}
