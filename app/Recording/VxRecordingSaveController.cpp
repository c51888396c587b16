/*
 * Runs the page that previews a finished take and puts it into the library as AAC, WAV or AIFF
 * under a typed name. viewDidLoad() builds the rows from top to bottom and queues the waveform
 * load. togglePlay() starts the shared graph player and a 0.1 s timer, which moves the slider, the
 * time text and the play line by the app clock, not by asking the player. saveAction() goes
 * straight to saveRecording() for AAC and through conversionRunner for the other formats. A
 * successful save and a discard both end in closePage(), whose closed flag makes late background
 * results drop out.
 */
#include "Recording/VxRecordingSaveController.h"

#include "Common/UtilityTools.h"
#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxCommonWidget.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "Engine/VxMediaDuration.h"
#include "Network/VxAESUtils.h"
#include "Recording/VxRecordingTools.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/ShellState.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/DbManager.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"
#include "media/WaveformSummary.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

ui::Font regular(double size)
{
    return ui::Font::named("PingFangSC-Regular", size);
}

} // namespace

// Can be replaced with another runner. Whichever thread the work runs on, it posts its own result
// back to the main queue, so a runner only has to call it.
std::function<void(std::function<void()>)> VxRecordingSaveController::conversionRunner =
    [](std::function<void()> work) { fnd::globalQueue().async(std::move(work)); };

VxRecordingSaveController::VxRecordingSaveController()
{
    startPlayTime = fnd::now();
}

VxRecordingSaveController::~VxRecordingSaveController()
{
    // The timer's callback holds the page only weakly, so the page can go away while the timer is
    // still scheduled; this ends it.
    if (timer) timer->invalidate();
}

std::shared_ptr<VxRecordingSaveController> VxRecordingSaveController::self()
{
    // Needs a shared_ptr that already owns the page, so it can't be used from the constructor.
    return std::static_pointer_cast<VxRecordingSaveController>(shared_from_this());
}

void VxRecordingSaveController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(nullptr);
    setupViews();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Queued rather than called, so the load starts after this method has returned and the rows
    // and the take's duration are in place.
    fnd::mainQueue().async([weak] {
        if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
            p->loadWaveform();
    });
    const auto wf = waveView()->frame();
    view().addSubview(playLineView());
    // The line is centred on the wave's height: with the wave at y 20 and 200 high, midY is 120
    // and the line runs from 80 to 160. It starts at the wave's left edge, and the high z position
    // keeps it in front of the wave.
    playLineView()->setFrame({wf.minX(), wf.midY() - 40, 1, 80});
    playLineView()->layer().setZPosition(999);
}

void VxRecordingSaveController::setupViews()
{
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    view().addSubview(waveView());
    waveView()->layer().setCornerRadius(6);
    const double W = view().bounds().width();
    // Leaves a gap of 20 between rows 60 high. The wave ends at 220, so the four rows start at
    // 240, 320, 400 and 480.
    auto rowBelow = [&](const ui::View& above) {
        return ui::Rect(10, above.frame().maxY() + 20, W - 20, 60);
    };
    makePlayerRow(rowBelow(*waveView()));
    // A row builder has to leave its row as the view's last subview, because the next row's place
    // is worked out from back(). A subview added to the page in between would shift the rows below
    // it.
    auto& playerRow = *view().subviews().back();

    // fileModel has to be set before the view loads, as the duration is read here once. endTime
    // decides when the preview ends and totalTime gives the slider its range. The slider is made
    // by makePlayerRow(), so this block can't move above that call.
    if (fileModel) {
        const double d = VxAESUtils::audioDurationSeconds(fileModel->filePath.value_or(""), 1.0);
        fileModel->totalTime = d;
        fileModel->endTime = d;
        bgmPlayTimeLabel()->setText("00:00");
        bgmTotalTimeLabel()->setText(VxAESUtils::audioDurationString(d));
        bgmPlaySlider->currentValue = 0;
        bgmPlaySlider->maxValue = fileModel->totalTime;
        bgmPlaySlider->updateSliderPosition();
    }
    makeFormatRow(rowBelow(playerRow));
    makeNameRow(rowBelow(*view().subviews().back()));
    makeButtonRow(rowBelow(*view().subviews().back()));

    // The hooks that need the page look it up through a weak pointer at each call. Holding them
    // doesn't keep the page alive, and once it is gone they do nothing or return 0 or no name.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto page = [weak] { return std::static_pointer_cast<VxRecordingSaveController>(weak.lock()); };
    baseShouldShowPlayBar = [] { return VxAudioGraphPlayer::shared().inProgressing; };
    baseAllTracksMaxSecond = [page] {
        auto p = page();
        return p && p->fileModel ? p->fileModel->totalTime : 0.0;
    };
    basePlayAudioName = [page]() -> std::optional<std::string> {
        auto p = page();
        return p && p->fileModel ? p->fileModel->title : std::nullopt;
    };
    basePlayAudio = [page] {
        if (auto p = page()) {
            // Cleared first so that togglePlay() takes its starting branch; with the button still
            // selected it would stop the preview instead.
            p->bgmPlayBtn()->setSelected(false);
            p->togglePlay();
        }
    };
    baseStopAllPlay = [page] {
        if (auto p = page()) p->stopPreview();
    };
    basePlayNextTrack = [page] {
        if (auto p = page()) {
            p->stopPreview();
            // A single take has no next track, so playback stops with the position at the end. The
            // next play then runs out almost at once and goes back to 0.
            p->bgmPlaySlider->currentValue = p->bgmPlaySlider->maxValue;
        }
    };
    basePlayPreviousTrack = [page] {
        if (auto p = page()) {
            p->stopPreview();
            p->bgmPlaySlider->currentValue = 0;
            // Starts rather than stops, because stopPreview() has just cleared the button's
            // selected state.
            p->togglePlay();
        }
    };
}

void VxRecordingSaveController::addRow(const std::shared_ptr<ui::View>& row)
{
    row->setBackgroundColor(colorFromHex("#414141"));
    row->layer().setCornerRadius(6);
    view().addSubview(row);
}

void VxRecordingSaveController::makePlayerRow(const ui::Rect& frame)
{
    auto row = std::make_shared<ui::View>(frame);
    addRow(row);
    const double H = frame.height();
    row->addSubview(bgmPlayBtn());
    bgmPlayBtn()->setFrame({0, (H - 30) / 2, 30, 30});
    row->addSubview(bgmPlayTimeLabel());
    bgmPlayTimeLabel()->setFrame({30, (H - 20) / 2, 35, 20});
    row->addSubview(bgmTotalTimeLabel());
    bgmTotalTimeLabel()->setFrame({frame.width() - 40, (H - 20) / 2, 35, 20});
    // The slider reaches 5 points into the label on either side. In a row 355 wide the left label
    // ends at 65 and the right one starts at 315, so x is 60 and w is 260.
    const double x = bgmPlayTimeLabel()->frame().maxX() - 5;
    const double w = bgmTotalTimeLabel()->frame().minX() + 5 - x;
    bgmPlaySlider = ui::make<VxRecordPageSliderView>(ui::Rect(x, (H - 30) / 2, w, 30));
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Only the time text follows this callback. The position to play from is read from
    // currentValue when togglePlay() starts.
    bgmPlaySlider->sliderValueChange = [weak](double value) {
        if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
            p->bgmPlayTimeLabel()->setText(VxAESUtils::audioDurationString(value));
    };
    row->addSubview(bgmPlaySlider);
}

void VxRecordingSaveController::makeFormatRow(const ui::Rect& frame)
{
    auto row = std::make_shared<ui::View>(frame);
    addRow(row);
    row->addSubview(VxRecordingTools::makeLabel({0, 15, 60, 30}, 15, ui::TextAlignment::Left,
                                                "Format", "#FFFFFF"));
    // Three equal buttons with gaps of 10 share what the 60-point caption leaves, in whole points.
    // A row 355 wide gives (295 - 20) / 3 = 91, and the buttons start at 60, 161 and 262. The
    // array's size serves as the column number, so it has to be empty on entry.
    const int64_t n = (int64_t(frame.width() - 60) - 20) / 3;
    for (const char* title : {"AAC", "WAV", "AIFF"}) {
        auto button = makeFormatButton(title);
        button->setFrame({60 + double(btnArray.size()) * double(n + 10), 10, double(n), 40});
        row->addSubview(button);
        btnArray.push_back(button);
    }
    // Takes the same path as a tap, so AAC starts out marked and stored in selectFormat, provided
    // no format was set before.
    buttonAction(*btnArray.front());

    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak = weak_from_this()](auto&) {
        if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock())) p->tapSelf();
    });
    // The recognizer covers the whole page; this lets touches still reach the buttons and the
    // slider beneath it.
    tap->cancelsTouchesInView = false;
    view().addGestureRecognizer(tap);
    view().setUserInteractionEnabled(true);
}

// The title is more than a caption: buttonAction() stores it in selectFormat, and its lower-case
// form becomes the converter's format and the file extension. Changing the text changes what is
// asked of the converters.
std::shared_ptr<ui::Button> VxRecordingSaveController::makeFormatButton(const std::string& title)
{
    auto button = std::make_shared<ui::Button>(ui::Rect());
    button->setBackgroundColor(colorFromHex(bgColor));
    button->setTitle(title);
    button->setTitleColor(colorFromHex("#FFFFFF"));
    button->titleLabel().setFont(regular(14));
    button->layer().setCornerRadius(4);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    button->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
        if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
            p->buttonAction(static_cast<ui::Button&>(c));
    });
    return button;
}

void VxRecordingSaveController::makeNameRow(const ui::Rect& frame)
{
    auto row = std::make_shared<ui::View>(frame);
    addRow(row);
    row->addSubview(VxRecordingTools::makeLabel({0, 15, 60, 30}, 15, ui::TextAlignment::Left,
                                                "Name", "#FFFFFF"));
    row->addSubview(tfFileName());
    tfFileName()->setFrame({60, 5, frame.width() - 60, 50});
    // Set once the field has its width, so the text shows from its start.
    tfFileName()->setText(VxTools::makeDatedTitle("Rec"));
}

void VxRecordingSaveController::makeButtonRow(const ui::Rect& frame)
{
    auto row = std::make_shared<ui::View>(frame);
    addRow(row);
    row->addSubview(saveBtn());
    // 59 is half the button's width, and trunc() keeps x on a whole point: a row 355 wide gives
    // 177.5 - 59 = 118.5, so 118.
    saveBtn()->setFrame({std::trunc(frame.width() / 2 - 59), 8, 118, 44});
}

// Lazily made views.

const std::shared_ptr<ui::View>& VxRecordingSaveController::playLineView()
{
    if (!playLine) {
        // Made with an empty frame; viewDidLoad() places it from the wave's frame, and
        // movePlayLine() then changes only its x.
        playLine = std::make_shared<ui::View>(ui::Rect());
        playLine->setBackgroundColor(colorFromHex("#DB3F3F"));
        playLine->layer().setCornerRadius(0.5);
    }
    return playLine;
}

const std::shared_ptr<VxWavePlotView>& VxRecordingSaveController::waveView()
{
    if (!wave) {
        // The width is taken from the page at the first call and not updated here later, so that
        // call has to come after the view has its size.
        wave =
            std::make_shared<VxWavePlotView>(ui::Rect(10, 20, view().bounds().width() - 20, 200));
        wave->setBackgroundColor(colorFromHex("#414141"));
        wave->setGain(1.0);
        wave->setColor(colorFromHex("#4C96A9"));
    }
    return wave;
}

const std::shared_ptr<ui::Button>& VxRecordingSaveController::bgmPlayBtn()
{
    if (!playButton)
        playButton = VxRecordingTools::makeImageButton(
            "bgm_play", "bgm_stop", false, [weak = weak_from_this()](ui::Button&) {
                if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
                    p->togglePlay();
            });
    return playButton;
}

const std::shared_ptr<ui::Label>& VxRecordingSaveController::bgmPlayTimeLabel()
{
    if (!playTime)
        playTime =
            VxRecordingTools::makeLabel({}, 12, ui::TextAlignment::Center, "00:00", "#666666");
    return playTime;
}

const std::shared_ptr<ui::Label>& VxRecordingSaveController::bgmTotalTimeLabel()
{
    if (!totalTime)
        totalTime =
            VxRecordingTools::makeLabel({}, 12, ui::TextAlignment::Center, "00:00", "#666666");
    return totalTime;
}

const std::shared_ptr<ui::Button>& VxRecordingSaveController::saveBtn()
{
    if (!save) {
        save = std::make_shared<ui::Button>(ui::Rect());
        save->setTitle("Save", ui::StateNormal);
        save->setTitle("Save", ui::StateHighlighted);
        save->setTitleColor(colorFromHex("#FEFEFF"));
        save->titleLabel().setFont(regular(15));
        save->layer().setCornerRadius(6);
        save->layer().setBorderWidth(1);
        save->layer().setBorderColor(colorFromHex("#FFFFFF"));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        save->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
            if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
                p->buttonAction(static_cast<ui::Button&>(c));
        });
    }
    return save;
}

const std::shared_ptr<ui::TextField>& VxRecordingSaveController::tfFileName()
{
    if (!nameField) {
        nameField = ui::make<ui::TextField>(ui::Rect());
        nameField->setFont(regular(15));
        nameField->setBackgroundColor(colorFromHex(bgColor));
        nameField->layer().setCornerRadius(4);
        nameField->setTextColor(colorFromHex("#FFFFFF"));
        nameField->returnKeyType = ui::ReturnKeyType::Done;
        // Because of self(), the field can only be made once a shared_ptr owns the page.
        nameField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    }
    return nameField;
}

bool VxRecordingSaveController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void VxRecordingSaveController::tapSelf()
{
    tfFileName()->resignFirstResponder();
}

void VxRecordingSaveController::loadWaveform()
{
    if (!fileModel || !fileModel->filePath) return;
    const std::string path = *fileModel->filePath;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Reading a long take takes a while: off the main thread, shown when it is ready.
    fnd::globalQueue().async([weak, path] {
        auto summary = media::WaveformSummary::load(path);
        // A take that can't be read leaves the plot empty; previewing and saving don't depend on
        // it.
        if (!summary) return;
        fnd::mainQueue().async([weak, path, s = summary.value()] {
            auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock());
            // By now the page may be gone, closed or set to another file. Comparing the paths
            // keeps the waveform of an earlier file from being shown for the present one.
            if (!p || p->closed || !p->fileModel || p->fileModel->filePath != path) return;
            p->waveView()->showWaveform(*s);
            p->waveView()->totalTime = p->fileModel->totalTime;
            p->waveView()->setNeedsDisplay();
        });
    });
}

// Formats and saving.

void VxRecordingSaveController::buttonAction(ui::Button& sender)
{
    // Save shares this handler with the format buttons and is told apart by identity, so its
    // caption can change freely.
    if (&sender == saveBtn().get()) return saveAction();
    const std::string title = sender.title(ui::StateNormal).value_or("");
    // Tapping the chosen format clears the choice, tapping another moves it, and with none chosen
    // the tapped one is simply marked. At most one format is therefore stored at a time, and
    // having none is a valid state that saveAction() handles.
    if (selectFormat && *selectFormat == title) {
        sender.setBackgroundColor(colorFromHex(bgColor));
        selectFormat.reset();
    } else if (selectFormat) {
        selectFormat = title;
        for (auto& b : btnArray)
            b->setBackgroundColor(colorFromHex(b.get() == &sender ? selectColor : bgColor));
    } else {
        selectFormat = title;
        sender.setBackgroundColor(colorFromHex(selectColor));
    }
}

void VxRecordingSaveController::saveAction()
{
    // The name becomes one plain file name in Documents, never a path.
    const std::string name = plainFileName(tfFileName()->text());
    if (name.empty()) {
        VxCommonHud::showTipsHint(std::string(noNameHint));
        return;
    }
    if (!fileModel || !fileModel->filePath) return;
    // No choice counts as AAC. The lower-case value matches no button title, so if the page stays
    // open after a failed save, a tap on AAC goes to the middle branch above and marks the button
    // rather than clearing the choice.
    if (!selectFormat) selectFormat = "aac";
    const std::string format = VxTools::lowercased(*selectFormat);
    if (format == "aac") {
        // The take is already AAC, so the file itself is moved and no copy is left to delete.
        saveRecording(name, *fileModel->filePath);
        return;
    }
    VxCommonHud::showLoading(std::string("音频处理中..."));
    // The converter writes under a timestamp name, for example with the extension .aiff for
    // "AIFF". The typed name is applied by saveRecordingAt() only after the conversion has
    // succeeded.
    const std::string output =
        UtilityTools::documentsPath() + "/" + VxTools::makeTimestampName() + "." + format;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The delay gives the main loop time to draw the loading sign, which matters if
    // conversionRunner works on the calling thread.
    fnd::mainQueue().asyncAfter(0.1, [weak, output, name] {
        if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
            p->convertAndSave(output, name);
    });
}

void VxRecordingSaveController::convertAndSave(const std::string& output, const std::string& name)
{
    // The page may have been closed during the delay, so the checks are made again. No output has
    // been written yet, so returning here leaves no file behind.
    if (closed || !fileModel || !fileModel->filePath || !selectFormat) return;
    const std::string take = *fileModel->filePath;
    const std::string format = VxTools::lowercased(*selectFormat);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The work gets copies of the paths, format and name, and touches the page only after it is
    // back on the main queue.
    conversionRunner([weak, take, output, format, name] {
        // The second converter runs only when the first one returns false, and it writes to the
        // same output path.
        const bool made = VxFfmpegUtils::audioFormatConvert(take, output, format) ||
                          VxEditAudioTool::convertAudioFromFile(take, output, format);
        fnd::mainQueue().async([weak, take, output, name, made] {
            auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock());
            if (!p || p->closed) {
                if (made) VxTools::deleteFile(output); // the take stays
                return;
            }
            if (!made) {
                // Nothing lost: the AAC take is saved under the name, with its own extension.
                p->saveRecording(name, take, keptAsAacHint);
                return;
            }
            // The take goes only once the converted file is in the library under its name.
            if (p->saveRecordingAt(name, output, savedHint)) VxTools::deleteFile(take);
        });
    });
}

void VxRecordingSaveController::saveRecording(const std::string& name, const std::string& path,
                                              const std::string& hint)
{
    // The result can be dropped here because the file being saved is the take itself: after
    // success there is no second file to delete, and a failure has already been shown.
    saveRecordingAt(name, path, hint);
}

// Returns false only when the move fails. The file then keeps its old path, nothing is added to
// the library and the page stays open. Callers rely on the result before deleting the take.
bool VxRecordingSaveController::saveRecordingAt(const std::string& name, const std::string& path,
                                                const std::string& hint)
{
    std::string destination = path;
    // A file whose base name already matches stays where it is.
    if (fileBaseName(path) != name) {
        destination = uniqueDocumentPath(name, path);
        std::error_code ec;
        // This overload reports an error through ec instead of throwing, so a failed move can be
        // shown as a hint.
        std::filesystem::rename(path, destination, ec);
        if (ec) {
            fnd::log("saveRecording move failed: " + ec.message());
            VxCommonHud::hideLoading();
            VxCommonHud::showFailedHint(std::string(saveFailedHint), {});
            return false;
        }
    }
    // Built after the move because it stores the final path; made earlier, it would point to a
    // file that is no longer there.
    auto model = VxFileModel::make(name, destination, std::string(), std::string(),
                                   VxAESUtils::stringFromDate(fnd::Timestamp{fnd::nowSeconds()}),
                                   {}, false, false);
    // The index, source and times are filled in first, so that both addItem() and
    // insertFileModel() below see them.
    model->index = VxRecordingTools::freeLibraryIndex();
    model->dataSource = VxDataSource::Recorded;
    VxMediaDuration::initTimeParams(*model);
    VxCacheManager::shared().addItem(model, VxCacheManager::libraryArchivePath());
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted only after addItem(), so a listener that reads the archive again finds the new item.
    center.post("VxReloadLibraryNotification");
    VxAnalyseTools::eventTrace("recording_save_record_file");
    // The tab changes are asked for while the page is still up, before closePage() uncovers the
    // screens below.
    center.post(ShellState::changeMainTabNotification, {},
                fnd::Value::Dictionary{{"selectedIndex", fnd::Value(int64_t(1))}});
    center.post("VxChangeLibraryTabIndexNotification", {},
                fnd::Value::Dictionary{{"tabIndex", fnd::Value(int64_t(0))}});
    DbManager::shared().insertFileModel(*model);
    VxCommonHud::showTipsHint(hint);
    closePage();
    return true;
}

// Preview.

void VxRecordingSaveController::togglePlay()
{
    if (!fileModel) {
        VxCommonHud::showTipsHint(std::string("请先选择背景音乐"));
        return;
    }
    // The button's selected state doubles as the playing flag. Stopping this way leaves the
    // slider's value alone, so the next tap resumes from there.
    if (bgmPlayBtn()->isSelected()) {
        stopPlay();
        return;
    }
    bgmPlayBtn()->setSelected(true);
    // The position is later worked out as currentTimeOfPlay plus the time since startPlayTime, so
    // both are set at each start. Starting at 5 and looking 2.5 s later gives 7.5.
    currentTimeOfPlay = bgmPlaySlider->currentValue;
    playTake();
    startPlayTime = fnd::now();
    // basePlayAudio can arrive here with a timer still running; without this, two timers would
    // tick for one preview.
    if (timer) timer->invalidate();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock()))
            p->forTimer();
    });
    // Gives the first update at once instead of after 0.1 s.
    timer->fire();
    updateNowPlayingInfo();
}

void VxRecordingSaveController::playTake()
{
    // Needs a non-null fileModel, which togglePlay() checks. The take sits at 0 on its track; the
    // place to resume from goes to playAudio() as a separate argument.
    fileModel->posOnTrack = 0;
    fileModel->startTime = 0;
    // Posted before playAudio(), so a listener that stops playback can't end the preview just
    // started.
    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    VxAudioGraphPlayer::shared().playAudio(fileModel, bgmPlaySlider->currentValue);
}

void VxRecordingSaveController::forTimer()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().async([weak] {
        auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock());
        // A tick queued here can run after the preview has stopped. stopPreview() resets the
        // timer, so the null check drops that tick before it can move the slider again.
        if (!p || !p->timer || !p->fileModel) return;
        const auto t = p->updatePlayTime();
        if (!t) return;
        // The position is in tenths, so with an end of 12.34 the value 12.3 is still short and the
        // preview ends at 12.4, reached from about 12.35 s. A missing endTime counts as 0 and ends
        // it on the first tick.
        if (*t >= p->fileModel->endTime.value_or(0))
            p->playFinished();
        else
            p->movePlayLine(*t);
    });
}

std::optional<double> VxRecordingSaveController::updatePlayTime()
{
    char text[64];
    // Rounds by way of text: a start at 12 plus 3.46 s gives "15.5", read back as 15.5. Both calls
    // follow the same locale, so the decimal sign matches.
    std::snprintf(text, sizeof text, "%.1f", currentTimeOfPlay + (fnd::now() - startPlayTime));
    char* end = nullptr;
    const double t = std::strtod(text, &end);
    if (end == text || !std::isfinite(t)) return std::nullopt;
    bgmPlayTimeLabel()->setText(VxAESUtils::audioDurationString(t));
    fnd::log("curPlayTime = " + std::string(text));
    // Storing the position at each tick is what lets a stopped preview resume, since togglePlay()
    // starts from this value.
    bgmPlaySlider->currentValue = t;
    bgmPlaySlider->updateSliderPosition();
    return t;
}

// Puts the slider, time text, wave and line back to the start, which stopPlay() doesn't do; the
// next play therefore begins at 0 rather than resuming at the end.
void VxRecordingSaveController::playFinished()
{
    bgmPlaySlider->currentValue = 0;
    bgmPlaySlider->updateSliderPosition();
    bgmPlayTimeLabel()->setText("00:00");
    currentTimeOfPlay = 0;
    waveView()->currentPlayTime = 0;
    auto line = playLineView()->frame();
    playLineView()->setFrame(
        {waveView()->frame().minX(), line.minY(), line.width(), line.height()});
    startPlayTime = fnd::now();
    stopPlay();
}

void VxRecordingSaveController::movePlayLine(double t)
{
    waveView()->currentPlayTime = t;
    const auto wf = waveView()->frame();
    const double end = fileModel->endTime.value_or(0);
    // Maps time to the wave's width: with the wave at x 10 and 355 wide, 5 s of 20 gives 10 +
    // 88.75 = 98.75. An end of 0 would divide by zero, so the line then stays at the left edge.
    const double x = wf.minX() + (end > 0 ? wf.width() * t / end : 0);
    auto line = playLineView()->frame();
    playLineView()->setFrame({x, line.minY(), line.width(), line.height()});
}

// Leaves the slider's position and the now-playing info as they are; stopPlay() clears the info as
// well.
void VxRecordingSaveController::stopPreview()
{
    VxAudioGraphPlayer::shared().stop();
    bgmPlayBtn()->setSelected(false);
    if (timer) timer->invalidate();
    // Reset as well as invalidated, because forTimer() takes a null timer to mean that the preview
    // has stopped.
    timer.reset();
}

void VxRecordingSaveController::stopPlay()
{
    stopPreview();
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

// Closing.

void VxRecordingSaveController::closePage()
{
    // A second call does nothing, so the page is dismissed and the notification posted only once.
    if (closed) return;
    // Set before the rest, so background results that reach the main queue from here on see a
    // closed page.
    closed = true;
    // The player is shared and doesn't belong to the page, so it has to be stopped here or the
    // take could play on after the page is gone.
    stopPlay();
    fnd::NotificationCenter::defaultCenter().removeObservers(this);
    dismissToRoot(true); // also pops the recording screens' stack to its root
    fnd::NotificationCenter::defaultCenter().post("ShowAdViewNotification");
}

void VxRecordingSaveController::backAction()
{
    // The alert's handler holds the page weakly and does nothing if it is gone. Confirming deletes
    // the take's file and then closes the page; the other handler is empty, so the page and the
    // take stay as they are.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = VxCommonWidget::makeConfirmAlert(
        "You haven't saved the recording yet. Do you want to discard it?", "", "Cancel", "Discard",
        [weak](const ui::AlertAction&) {
            auto p = std::static_pointer_cast<VxRecordingSaveController>(weak.lock());
            if (!p) return;
            if (p->fileModel) VxTools::deleteFile(p->fileModel->filePath);
            p->closePage();
        },
        [](const ui::AlertAction&) {});
    present(alert, true);
}
