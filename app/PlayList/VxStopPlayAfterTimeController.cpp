/*
 * Lets the user pick after how many minutes playback stops. viewDidLoad builds a header and one
 * row per entry of times, and each row carries its minutes in its tag. A tap reads that tag,
 * stores it in defaultTime, redraws the marks, closes the page and tells the delegate. The back
 * button closes the page without telling it anything.
 */
#include "PlayList/VxStopPlayAfterTimeController.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/gestures/TapGestureRecognizer.h"

using ui::Rect;

void VxStopPlayAfterTimeController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    buildHeader();
    buildTimeRows();
}

void VxStopPlayAfterTimeController::buildHeader()
{
    auto back = std::make_shared<ui::Button>(Rect(10, 55, 30, 30));
    back->setImage(ui::Image::named("cm_back"));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    back->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            static_cast<VxStopPlayAfterTimeController&>(*self).selfBackAction();
    });
    view().addSubview(back);
    const double w = view().bounds().width();
    // Centres the 200-point title: a width of 390 gives x = 95. The back button's centre is at y =
    // 70, so the 30-point label starts at 55, level with the button.
    auto title = std::make_shared<ui::Label>(Rect((w - 200) / 2, back->center().y - 15, 200, 30));
    title->setText("定时停止播放");
    title->setFont(ui::Font::named("PingFangSC-Regular", 18));
    title->setTextColor(colorFromHex("#FFFFFF"));
    title->setTextAlignment(ui::TextAlignment::Center);
    view().addSubview(title);
}

// A negative entry stands for no number of minutes and gets a fixed text; 15 gives "15 " followed
// by the localized unit.
std::string VxStopPlayAfterTimeController::rowText(int64_t minutes)
{
    if (minutes < 0) return "定时停止播放";
    return std::to_string(minutes) + " " + ui::localizedText("分钟");
}

// Meant to run once per page, as it appends to the row lists. Rows are 60 high and start at y =
// 110, 170, 230 and so on.
void VxStopPlayAfterTimeController::buildTimeRows()
{
    const double w = view().bounds().width();
    view().addSubview(std::make_shared<ui::Label>(Rect(22, 105, 200, 5)));
    double y = 110;
    for (int64_t minutes : times) {
        auto row = std::make_shared<ui::View>(Rect(0, y, w, 60));
        row->setUserInteractionEnabled(true);
        // The tag is the only link from a tapped row back to its minutes; handleTap reads it.
        row->setTag(long(minutes));
        auto label = std::make_shared<ui::Label>(Rect(22, 20, 300, 20));
        label->setFont(ui::Font::named("PingFangSC-Regular", 15));
        label->setText(rowText(minutes));
        row->addSubview(label);
        auto check = std::make_shared<ui::ImageView>(Rect(w - 46, 21, 24, 18));
        check->setImage(ui::Image::named("stop_time_check"));
        row->addSubview(check);
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        row->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
                if (auto self = weak.lock())
                    static_cast<VxStopPlayAfterTimeController&>(*self).tapItem(g);
            }));
        view().addSubview(row);
        // The three lists grow together, in the order of times, so one position means the same row
        // in all of them; markRows depends on this.
        timeViews.push_back(row);
        titleLabels.push_back(label);
        checkIvs.push_back(check);
        y += 60;
    }
    markRows();
}

void VxStopPlayAfterTimeController::markRows()
{
    for (size_t i = 0; i < times.size() && i < titleLabels.size(); ++i) {
        // With no defaultTime set, no row is marked.
        const bool chosen = defaultTime && *defaultTime == times[i];
        titleLabels[i]->setTextColor(colorFromHex(chosen ? "#4C96A9" : "#FFFFFF"));
        checkIvs[i]->setHidden(!chosen);
    }
}

void VxStopPlayAfterTimeController::tapItem(ui::GestureRecognizer& recognizer)
{
    if (recognizer.view()) handleTap(*recognizer.view());
}

// The marks change before the page starts to close, so the new choice shows during the animation.
// The delegate is called last, and the tap handler's locked pointer keeps the page alive until
// then.
void VxStopPlayAfterTimeController::handleTap(ui::View& row)
{
    const int64_t minutes = row.tag();
    defaultTime = minutes;
    markRows();
    dismiss(true);
    if (delegate) delegate->stopTimeSelected(minutes);
}

void VxStopPlayAfterTimeController::selfBackAction()
{
    dismiss(true);
}
