/*
 * Covers its view with the guide over a clear background and turns a tap on the guide into an
 * animated dismissal.
 */
#include "EditAudio/VxEditGuideController.h"

#include "Common/Widgets/AppConstants.h"

#include "ui/gestures/TapGestureRecognizer.h"

void VxEditGuideController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::clear());
    editGuideView =
        ui::make<VxEditGuideView>(ui::Rect(0, 0, screenWidth(), view().bounds().size.height));
    view().addSubview(editGuideView);
    // The handler is stored under a view this controller owns, so a strong pointer here would keep
    // the controller alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    editGuideView->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) static_cast<VxEditGuideController*>(self.get())->tapSelf();
        }));
    editGuideView->setUserInteractionEnabled(true);
}

void VxEditGuideController::tapSelf()
{
    dismiss(true);
}
