/*
 * A bottom sheet that records one AAC take at a time and hands it on when Done is tapped. The
 * record button's selected state drives the flow: a tap flips it, then starts or stops the
 * recorder, while a repeating timer copies the elapsed time and channel levels to the screen.
 * recordingFilePath and recordFileName describe the current take and outlive the recorder, so Done
 * can build a library model from them and Cancel can delete the file. Done either posts the model
 * to the screen that asked for it or stores it in the library. Both buttons first stop a running
 * take.
 */
#include "Recording/VxSimpleRecordView.h"

#include "Engine/VxMediaDuration.h"
#include "Recording/VxRecordingTools.h"

#include "Common/UtilityTools.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxAudioPlayer.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"

#include "audio/device/AudioPlayer.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPanelHeight = 520;
constexpr const char* kReloadLibrary = "VxReloadLibraryNotification";

ui::Font regular(double size)
{
    return ui::Font::named("PingFangSC-Regular", size);
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, double size, ui::TextAlignment align,
                                     const std::string& text = {})
{
    return VxRecordingTools::makeLabel(frame, size, align, text);
}

std::shared_ptr<ui::Button> makeTitleButton(const ui::Rect& frame, const std::string& text)
{
    auto button = std::make_shared<ui::Button>(frame);
    button->setTitle(text);
    button->setTitleColor(colorFromHex("#FFFFFF"));
    button->titleLabel().setFont(regular(18));
    return button;
}

} // namespace

VxSimpleRecordView::VxSimpleRecordView(const ui::Rect& frame) : ui::View(frame)
{
    startRecordTime = fnd::now();
}

VxSimpleRecordView::~VxSimpleRecordView()
{
    // The timer's callback holds the sheet weakly, so the timer cannot keep it alive; the ticks
    // still have to be ended here.
    if (displayLink) displayLink->invalidate();
}

std::shared_ptr<VxMenuController> VxSimpleRecordView::make(MenuControlType type,
                                                           std::optional<std::string> name)
{
    // Registered before the host exists, so the host finds the maker when it needs its sheet. What
    // is returned is the host to present, not the sheet.
    installInMenuHost();
    auto host = std::make_shared<VxMenuController>();
    host->modalPresentationStyle = ui::PresentationStyle::OverCurrentContext;
    host->type = type;
    // For other types the name is dropped, because their takes go to the library and no
    // notification is awaited.
    if (type == MenuControlType::Select_Simple_Record) host->notificationName = std::move(name);
    return host;
}

void VxSimpleRecordView::installInMenuHost()
{
    VxMenuController::setSimpleRecordMaker([](VxMenuController& host, const ui::Rect& frame) {
        auto sheet = ui::make<VxSimpleRecordView>(frame);
        // The sheet refers back to its host through parentController, which dismissParent has to
        // lock before use.
        sheet->parentController =
            std::static_pointer_cast<ui::ViewController>(host.shared_from_this());
        // This flag decides in doneAction whether the take is posted to the asking screen or
        // stored in the library.
        sheet->isRecordForInput = host.type == MenuControlType::Select_Simple_Record;
        if (sheet->isRecordForInput) sheet->notificationName = host.notificationName;
        return std::shared_ptr<ui::View>(sheet);
    });
}

void VxSimpleRecordView::setupViews()
{
    const double W = screenWidth();
    setBackgroundColor(colorHexInit("#FFFFFF", 0.2));
    addSubview(bgFuncView());
    auto& panel = *bgFuncView();
    const double P = panel.frame().width();
    panel.addSubview(cancelBtn());
    panel.addSubview(titleLabel());
    panel.addSubview(doneBtn());
    // The 20-point title row at y 16, with room for the 18-point font about its middle.
    cancelBtn()->setFrame({12, 13, 60, 26});
    titleLabel()->setFrame({(P - 60) / 2, 13, 60, 26});
    doneBtn()->setFrame({P - 72, 13, 60, 26});

    panel.addSubview(timeLabel());
    // The 40-point row (70 to 110) of a 50-point font: the label is given the height the font
    // needs about the same middle, since labels here cut what overflows.
    timeLabel()->setFrame({80, 60, W, 60});
    constexpr double timeRowBottom = 110;
    leftWave = std::make_shared<VxRecordingLineWaveView>(
        "L", ui::Rect(40, timeRowBottom + 30, W - 80, 15));
    rightWave = std::make_shared<VxRecordingLineWaveView>(
        "R", ui::Rect(40, leftWave->frame().maxY() + 10, leftWave->frame().width(), 15));
    panel.addSubview(leftWave);
    panel.addSubview(rightWave);

    panel.addSubview(recordBtn());
    // From here down each row takes its y from the frame of the row above, so the order of these
    // steps matters: bars, button, microphone text, monitoring box, headphones line.
    recordBtn()->setFrame({(P - 115) / 2, rightWave->frame().maxY() + 10, 115, 115});
    panel.addSubview(microphoneLabel());
    const auto rb = recordBtn()->frame();
    microphoneLabel()->setFrame({rb.minX(), rb.maxY(), rb.width(), 40});
    setupMonitorView();
    panel.addSubview(headphonesLabel());
    headphonesLabel()->setFrame({0, monitorView()->frame().maxY() + 20, W, 20});

    recordingSession = &audio::AudioSession::shared();
    // Permission is asked for only when both the category and the activation succeed. The answer
    // is just logged; whether a take can run is found out in startRecord.
    if (recordingSession->setCategory(audio::SessionCategory::PlayAndRecord) &&
        recordingSession->setActive(true))
        recordingSession->requestRecordPermission(
            [](bool allowed) { fnd::log(allowed ? "allowed" : "用户未允许"); });
    else
        fnd::log("展示一些提示用户的UI");
    startDisplayLink();
    std::weak_ptr<ui::View> weak = sharedFromThis();
    // The headphones line stays empty until this call fills it. The weak reference lets the sheet
    // close within the delay.
    fnd::mainQueue().asyncAfter(0.1, [weak] {
        if (auto v = weak.lock()) static_cast<VxSimpleRecordView&>(*v).updateHeadphonesLabel();
    });
    VxAnalyseTools::eventTrace("recording_for_edit_page");
}

void VxSimpleRecordView::setupMonitorView()
{
    const double W = screenWidth();
    bgFuncView()->addSubview(monitorView());
    monitorView()->setFrame({16, microphoneLabel()->frame().maxY() + 25, W - 32, 64});
    VxRecordingTools::fillMonitorView(*monitorView(), monitorRadioBtn());
}

// This getter and those below build their view on first use and return the same one afterwards.
// Those that add a tap action call sharedFromThis, so the sheet must already be owned by a
// shared_ptr: do not call them from the constructor. The actions capture the sheet weakly, since
// the sheet owns the buttons that store them.
const std::shared_ptr<ui::View>& VxSimpleRecordView::bgFuncView()
{
    if (!bgFunc) {
        bgFunc = std::make_shared<ui::View>(
            ui::Rect(0, frame().height() - kPanelHeight, frame().width(), kPanelHeight));
        bgFunc->setBackgroundColor(colorFromHex("#0B0B0B"));
    }
    return bgFunc;
}

const std::shared_ptr<ui::Button>& VxSimpleRecordView::cancelBtn()
{
    if (!cancelButton) {
        cancelButton = makeTitleButton({}, "Cancel");
        std::weak_ptr<ui::View> weak = sharedFromThis();
        cancelButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto v = weak.lock()) static_cast<VxSimpleRecordView&>(*v).cancelAction();
        });
    }
    return cancelButton;
}

const std::shared_ptr<ui::Button>& VxSimpleRecordView::doneBtn()
{
    if (!doneButton) {
        doneButton = makeTitleButton({}, "Done");
        std::weak_ptr<ui::View> weak = sharedFromThis();
        doneButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto v = weak.lock()) static_cast<VxSimpleRecordView&>(*v).doneAction();
        });
    }
    return doneButton;
}

const std::shared_ptr<ui::Label>& VxSimpleRecordView::titleLabel()
{
    if (!title) title = makeLabel({}, 18, ui::TextAlignment::Center, "录音");
    return title;
}

const std::shared_ptr<ui::Label>& VxSimpleRecordView::timeLabel()
{
    if (!time) time = makeLabel({}, 50, ui::TextAlignment::Left, "00:00:00");
    return time;
}

const std::shared_ptr<ui::Button>& VxSimpleRecordView::recordBtn()
{
    if (!record) {
        record = std::make_shared<ui::Button>(ui::Rect());
        record->setImage(ui::Image::named("start_record"), ui::StateNormal);
        record->setImage(ui::Image::named("stop_record"), ui::StateSelected);
        std::weak_ptr<ui::View> weak = sharedFromThis();
        record->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto v = weak.lock()) static_cast<VxSimpleRecordView&>(*v).recordButtonAction();
        });
    }
    return record;
}

const std::shared_ptr<ui::Label>& VxSimpleRecordView::microphoneLabel()
{
    if (!microphone) {
        microphone =
            makeLabel({}, 12, ui::TextAlignment::Center, "iphone Microphone Ready to record");
        microphone->setNumberOfLines(3);
    }
    return microphone;
}

const std::shared_ptr<ui::Label>& VxSimpleRecordView::headphonesLabel()
{
    if (!headphones) headphones = makeLabel({}, 15, ui::TextAlignment::Center);
    return headphones;
}

const std::shared_ptr<ui::View>& VxSimpleRecordView::monitorView()
{
    if (!monitor) monitor = VxRecordingTools::makePanel();
    return monitor;
}

const std::shared_ptr<ui::Button>& VxSimpleRecordView::monitorRadioBtn()
{
    if (!monitorRadio) {
        std::weak_ptr<ui::View> weak = sharedFromThis();
        // Starts selected, so recordingOptions includes DefaultToSpeaker until the user turns the
        // switch off.
        monitorRadio = VxRecordingTools::makeSwitch(true, [weak](ui::Button& b) {
            if (auto v = weak.lock()) static_cast<VxSimpleRecordView&>(*v).radioAction(b);
        });
    }
    return monitorRadio;
}

void VxSimpleRecordView::updateHeadphonesLabel()
{
    headphonesLabel()->setText(isHeadphonesConnected() ? "Headphones connected"
                                                       : "Headphones are not connected");
}

bool VxSimpleRecordView::isHeadphonesConnected()
{
    // One matching output is enough. The Bluetooth types name profiles, not devices, so a
    // Bluetooth speaker counts as headphones too.
    for (const auto& port : audio::AudioSession::shared().currentOutputs()) {
        fnd::log("output type=" + port.portType + ", name = " + port.portName);
        if (port.portType == "Headphones" || port.portType == "BluetoothA2DPOutput" ||
            port.portType == "BluetoothHFP")
            return true;
    }
    return false;
}

void VxSimpleRecordView::startDisplayLink()
{
    // Ending the old timer first keeps two from ticking at once. The new one runs six times a
    // second.
    if (displayLink) displayLink->invalidate();
    std::weak_ptr<ui::View> weak = sharedFromThis();
    displayLink = fnd::Timer::scheduled(1.0 / 6, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto v = weak.lock()) static_cast<VxSimpleRecordView&>(*v).handleDisplayLink();
    });
}

void VxSimpleRecordView::didMoveToWindow()
{
    if (window()) {
        // setupViews may have started the timer already, so a valid one is kept. Leaving the
        // window stops the display updates but not the recorder; the time is right again on return
        // because it is computed from startRecordTime, not counted in ticks.
        if (!displayLink || !displayLink->isValid()) startDisplayLink();
    } else if (displayLink) {
        displayLink->invalidate();
        displayLink.reset();
    }
}

uint64_t VxSimpleRecordView::recordingOptions()
{
    using namespace audio::SessionOption;
    return monitorRadioBtn()->isSelected() ? (MixWithOthers | DefaultToSpeaker) : MixWithOthers;
}

void VxSimpleRecordView::recordButtonAction()
{
    // The flip comes first and the branch acts on the new state. doneAction and cancelAction rely
    // on this: they call here while the button is selected in order to stop the take.
    recordBtn()->setSelected(!recordBtn()->isSelected());
    VxMediaViewTools::playHapticFeedback();
    auto& session = audio::AudioSession::shared();
    if (recordBtn()->isSelected()) {
        // A session failure is logged and the start is still tried; the recorder's own result
        // decides whether the take fails.
        if (!session.setActive(true) ||
            !session.setCategory(audio::SessionCategory::PlayAndRecord, recordingOptions()))
            fnd::log("展示一些提示用户的UI");
        startRecordTime = fnd::now();
        startRecord();
    } else {
        stopRecord(true);
        if (recordFileName)
            recordingFilePath = UtilityTools::documentsPath() + "/" + *recordFileName;
        stopOtherPlayers();
    }
}

void VxSimpleRecordView::stopOtherPlayers()
{
    auto& holder = VxAudioPlayer::shared();
    if (holder.player) {
        holder.player->stop();
        // The player's timer is ended and dropped along with it, so it does not tick on for a
        // stopped player.
        if (holder.timer) holder.timer->invalidate();
        holder.timer.reset();
    }
    VxAudioGraphPlayer::shared().stop();
}

void VxSimpleRecordView::startRecord()
{
    // The take before this one was never handed on: it goes once this one runs.
    const auto previousPath = recordingFilePath;
    const auto previousName = recordFileName;
    recordFileName = VxTools::makeTimestampName() + ".aac";
    recordingFilePath = UtilityTools::documentsPath() + "/" + *recordFileName;
    VxAnalyseTools::eventTrace("recording_start_record");

    // Puts the earlier take back when the new one cannot start. If take A is finished and the next
    // start fails, the path is A's again, so Done still hands on A and Cancel still deletes it.
    auto restorePrevious = [&] {
        recordingFilePath = previousPath;
        recordFileName = previousName;
    };
    auto made = audio::Recorder::make(*recordingFilePath, {});
    if (!made) {
        fnd::log("recorder: " + made.message());
        stopRecord(false);
        restorePrevious();
        return takeFailed("The microphone cannot record");
    }
    audioRecorder = made.value();
    audioRecorder->delegate = std::static_pointer_cast<VxSimpleRecordView>(sharedFromThis());
    audioRecorder->prepareToRecord();
    // handleDisplayLink reads the levels of this recorder, which is why metering is switched on
    // before recording starts.
    audioRecorder->setMeteringEnabled(true);
    if (!audio::AudioSession::shared().setActive(true)) fnd::log("session active failed");
    resetBars();
    const bool started = audioRecorder->record();
    fnd::log(std::string("start record result=") + (started ? "true" : "false"));
    if (!started) {
        // The file has to go before stopRecord, which drops the recorder needed to delete it.
        audioRecorder->deleteRecording();
        stopRecord(false);
        restorePrevious();
        return takeFailed("The microphone cannot record");
    }
    if (previousPath) VxTools::deleteFile(previousPath);
}

// Ends the recorder and clears the bars; `success` only picks the log text. It works without a
// recorder, as when making one failed. The button and the take's path are left alone: failures
// reset the button through takeFailed.
void VxSimpleRecordView::stopRecord(bool success)
{
    if (audioRecorder) audioRecorder->stop();
    resetBars();
    audioRecorder.reset();
    fnd::log(success ? "录音成功，继续录音" : "录音失败，继续录音");
}

void VxSimpleRecordView::resetBars()
{
    for (auto* bar : {leftWave.get(), rightWave.get()}) {
        // The bars are null until setupViews has made them.
        if (!bar) continue;
        bar->volumeGain = 0;
        bar->setNeedsDisplay();
    }
}

void VxSimpleRecordView::takeFailed(const std::string& hint)
{
    // Set directly, because recordButtonAction would run its stop branch again. recordingFilePath
    // is not cleared here, so after a take breaks off midway doneAction still passes its path on
    // and cancelAction deletes it.
    recordBtn()->setSelected(false);
    resetBars();
    VxCommonHud::showTipsHint(hint);
}

void VxSimpleRecordView::handleDisplayLink()
{
    // Without a running recorder nothing is touched, so the last time stays on screen after a stop
    // and the bars stay at the zero set by resetBars.
    if (!audioRecorder || !audioRecorder->isRecording()) return;
    audioRecorder->updateMeters();
    timeLabel()->setText(recordTimeText(fnd::now() - startRecordTime));
    const float left = audioRecorder->averagePower(0);
    fnd::log("averagePower=" + std::to_string(left));
    // Channel 0 feeds the L bar and channel 1 the R bar.
    leftWave->volumeGain = gainOfPower(left);
    rightWave->volumeGain = gainOfPower(audioRecorder->averagePower(1));
    leftWave->setNeedsDisplay();
    rightWave->setNeedsDisplay();
}

float VxSimpleRecordView::gainOfPower(float power)
{
    // Maps power to a gain from 0 to 250, in a straight line above -46: -46 gives 0, -26 gives 50
    // and -6 gives 100. The upper limit joins the line without a jump, as 100 * 2.5 = 250.
    const float above = power + 46;
    if (above < 0) return 0;
    if (above > 100) return 250;
    return above * 2.5f;
}

std::string VxSimpleRecordView::recordTimeText(double seconds)
{
    const long s = long(VxAESUtils::clockSeconds(seconds));
    char text[64];
    // For s = 3725 the parts are 1, 62 - 60 = 2 and 5, giving "01:02:05". Two digits are a
    // minimum, so 100 hours print as "100".
    std::snprintf(text, sizeof text, "%02li:%02li:%02li", s / 3600, s / 60 - (s / 3600) * 60,
                  s % 60);
    return text;
}

void VxSimpleRecordView::radioAction(ui::Button& sender)
{
    // Flipped before the session call, since recordingOptions reads the switch. The change is
    // applied at once, even during a take.
    sender.setSelected(!sender.isSelected());
    if (&sender != monitorRadioBtn().get()) return;
    if (!audio::AudioSession::shared().setCategory(audio::SessionCategory::PlayAndRecord,
                                                   recordingOptions()))
        fnd::log("setCategory报错了");
}

void VxSimpleRecordView::doneAction()
{
    // A running take is stopped before its file is used below. With no take at all, the sheet just
    // closes.
    if (recordBtn()->isSelected()) recordButtonAction();
    if (recordingFilePath) {
        auto model = VxFileModel::make();
        model->filePath = recordingFilePath;
        // Runs after filePath is set, since the model is all it is given to work from.
        VxMediaDuration::initTimeParams(*model);
        model->dataSource = VxDataSource::Recorded;
        model->title = VxTools::makeDatedTitle("Rec");
        model->index = VxRecordingTools::freeLibraryIndex();
        auto& center = fnd::NotificationCenter::defaultCenter();
        // A take made for another screen is only posted, and only if a name was given; it does not
        // enter the library here.
        if (isRecordForInput) {
            if (notificationName) center.post(*notificationName, model);
        } else {
            // Stored before the reload notice, so a listener that reads the library on that notice
            // finds the new item.
            VxCacheManager::shared().addItem(model, VxCacheManager::libraryArchivePath());
            center.post(kReloadLibrary);
            DbManager::shared().insertFileModel(*model);
        }
        VxAnalyseTools::eventTrace("recording_for_edit_done");
    }
    dismissParent();
}

void VxSimpleRecordView::cancelAction()
{
    // Stopping comes first for two reasons: the recorder must not be writing while the file is
    // deleted, and the stop branch sets recordingFilePath again, which would undo deleteTake's
    // reset.
    if (recordBtn()->isSelected()) recordButtonAction();
    deleteTake();
    dismissParent();
}

void VxSimpleRecordView::deleteTake()
{
    if (recordingFilePath) VxTools::deleteFile(recordingFilePath);
    recordingFilePath.reset();
    // The name is cleared with the path because recordButtonAction rebuilds the path from it.
    recordFileName.reset();
}

void VxSimpleRecordView::dismissParent()
{
    if (auto host = parentController.lock()) host->dismiss(false);
}

void VxSimpleRecordView::audioRecorderDidFinishRecording(audio::Recorder&, bool ok)
{
    // Nothing to settle here: the normal stop has its state handled by stopRecord and
    // recordButtonAction.
    fnd::log(std::string("audioRecorderDidFinishRecording flag=") + (ok ? "true" : "false"));
}

void VxSimpleRecordView::audioRecorderEncodeErrorDidOccur(audio::Recorder& r,
                                                          const std::string& error)
{
    fnd::log("audioRecorderEncodeErrorDidOccur flag=" + error);
    // Reports from a recorder that has been dropped or replaced are ignored, so a late one cannot
    // stop a newer take. After stopRecord the sheet no longer holds `r`, so it is not used below.
    if (audioRecorder.get() != &r) return;
    stopRecord(false);
    takeFailed("The recording stopped: it could not be written");
}

void VxSimpleRecordView::audioRecorderBeginInterruption(audio::Recorder& r)
{
    fnd::log("audioRecorderBeginInterruption");
    if (audioRecorder.get() != &r) return;
    // An interruption ends the take for good: the end of the interruption is only logged, and
    // recording again needs a new tap, which starts a new file.
    stopRecord(false);
    takeFailed("The recording stopped: the microphone is gone");
}

void VxSimpleRecordView::audioRecorderEndInterruption(audio::Recorder&, uint64_t options)
{
    fnd::log("audioRecorderEndInterruption flag=" + std::to_string(options));
}
