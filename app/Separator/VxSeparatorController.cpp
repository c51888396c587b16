/*
 * Takes a song from a tap on a split row to the mixer. tapSeparatorView() opens the mixer directly
 * when resultList() already holds stems; otherwise startSeparation() uploads the song, saves the
 * task id it gets and starts the poll timer, poll() asks for the result, downloadStems() fetches
 * the files and stemsArrived() checks them before openMixer(). trackNum decides which list and
 * service type these steps use, so it is set first. Replies arrive later: they hold the page
 * weakly and check `left`, which backAction() sets before it cancels the transfers.
 */
#include "Separator/VxSeparatorController.h"

#include "Separator/SeparationTheme.h"

#include "Common/VxTools.h"
#include "Common/VxUserDefaultsMgr.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "Network/VxExtractManager.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Separator/VxSeparatorMixController.h"
#include "Separator/VxSeparatorPlayView.h"
#include "Separator/VxSeparatorTypeView.h"
#include "Separator/VxSeparatorWaitingView.h"

#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/TapGestureRecognizer.h"

#include <filesystem>

using ui::Rect;

namespace {

struct SplitRow
{
    int trackNum;
    const char* title;
    const char* eventId;
};

// trackNum is also the tag of the row's tap and the key by which tapSeparatorView() finds the
// event id. The order here is the order of the rows on the page.
constexpr SplitRow splitRows[] = {
    {2, "Vocals,Instruments", "separator_click_2stems"},
    {4, "Vocals,Bass,Drums,Piano", "separator_click_4stems"},
    {6, "Vocals,Bass,Drums,Piano,Guitar,Other", "separator_click_5stems"},
};

// The download callback carries no result, so these two fields are what tells a finished stem from
// a failed one.
bool complete(const VxFileModel& stem)
{
    return stem.endTime && stem.filePath;
}

} // namespace

VxSeparatorController::~VxSeparatorController()
{
    cancelTransfers();
    if (timer) timer->invalidate();
}

void VxSeparatorController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(ui::Image::named("cm_back_white"));
    setupViews();
    VxAnalyseTools::eventTrace("separator_page_enter");
    if (auto saved = VxUserDefaultsMgr::extractTaskId()) VxExtractManager::sendSavedTask(*saved);
}

void VxSeparatorController::setupViews()
{
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    if (fileModel) setTitle(fileModel->title.value_or(""));
    const double w = screenWidth();
    alertLabel = ui::make<ui::Label>(Rect(20, 5, w - 40, 60));
    alertLabel->setFont(ui::Font::named("PingFangSC-Regular", 13));
    alertLabel->setTextColor(colorFromHex("#FEFEFF"));
    alertLabel->setTextAlignment(ui::TextAlignment::Left);
    alertLabel->setNumberOfLines(2);
    alertLabel->setText("Separate voice from music out of a song with powerful AI algorithm");
    view().addSubview(alertLabel);

    const bool small = VxTools::deviceModelName().find("SE") != std::string::npos;
    const double cardHeight = small ? 140 : 180;
    // The label ends at 65. On a small device the card starts there and the rows stand at 205, 295
    // and 385; otherwise the card starts at 115 and the rows stand at 295, 395 and 495.
    const double cardY = alertLabel->frame().maxY() + (small ? 0 : 50);
    const double rowHeight = small ? 80 : 90;
    const double rowDistance = small ? 90 : 100;

    // Without a song the page closes at once, and the card, the rows and the hooks below are not
    // made. playView then stays null, which is why the other methods check it.
    if (!fileModel) {
        dismiss(false);
        return;
    }
    playView = ui::make<VxSeparatorPlayView>(fileModel, SeparatorType::Separator_home,
                                             Rect(0, cardY, w, cardHeight));
    playView->parentController = std::static_pointer_cast<VxBaseViewController>(shared_from_this());
    view().addSubview(playView);

    std::weak_ptr<VxSeparatorController> weak =
        std::static_pointer_cast<VxSeparatorController>(shared_from_this());
    double y = playView->frame().maxY();
    for (const auto& row : splitRows) {
        auto typeView =
            ui::make<VxSeparatorTypeView>(Rect(20, y, w - 40, rowHeight), row.trackNum, row.title);
        const int tag = row.trackNum;
        typeView->addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([weak, tag](ui::GestureRecognizer&) {
                if (auto self = weak.lock()) self->tapSeparatorView(tag);
            }));
        typeView->setUserInteractionEnabled(true);
        view().addSubview(typeView);
        typeViews.push_back(typeView);
        y += rowDistance;
    }

    // The page stores these hooks in its own members, so they capture it weakly; a strong capture
    // would keep the page alive through itself.
    baseShouldShowPlayBar = [] { return VxAudioGraphPlayer::shared().inProgressing; };
    baseAllTracksMaxSecond = [weak] {
        auto self = weak.lock();
        return self && self->fileModel ? self->fileModel->totalTime : 0.0;
    };
    basePlayAudio = [weak] {
        if (auto self = weak.lock(); self && self->playView) self->playView->playButtonClick(true);
    };
    baseStopAllPlay = [weak] {
        if (auto self = weak.lock(); self && self->playView) self->playView->stopPlay();
    };
    // There is a single song here, so next stops it and moves the mark to the end, while previous
    // goes back to 0 and plays again.
    basePlayNextTrack = [weak] {
        auto self = weak.lock();
        if (!self || !self->playView) return;
        self->playView->stopPlay();
        self->playView->waveView().currentPlayTime = self->playView->waveView().totalTime;
    };
    basePlayPreviousTrack = [weak] {
        auto self = weak.lock();
        if (!self || !self->playView) return;
        self->playView->stopPlay();
        self->playView->waveView().currentPlayTime = 0;
        self->playView->playButtonClick(true);
    };
    basePlayAudioName = [weak]() -> std::optional<std::string> {
        auto self = weak.lock();
        return self && self->fileModel ? self->fileModel->title : std::nullopt;
    };
}

void VxSeparatorController::viewDidAppear(bool animated)
{
    VxBaseViewController::viewDidAppear(animated);
    if (!playView || playView->currentTimeOfPlay <= 0) return;
    playView->stopPlay();
    playView->startPlayTime = fnd::now();
    VxAudioGraphPlayer::shared().playAudio(fileModel, playView->currentTimeOfPlay);
}

VxEditType VxSeparatorController::serviceSplit() const
{
    return trackNum > 2 ? VxEditType::extractBass : VxEditType::extractVocal;
}

// The four- and six-stem rows share dataArray_5, and serviceSplit() gives both the same service
// type. Take the reference after trackNum is set, because trackNum picks the list.
VxFileModelList& VxSeparatorController::resultList()
{
    return trackNum == 2 ? dataArray_2 : dataArray_5;
}

void VxSeparatorController::tapSeparatorView(int rowTrackNum)
{
    if (playView) playView->stopPlay();
    trackNum = rowTrackNum;
    for (const auto& row : splitRows)
        if (row.trackNum == rowTrackNum) VxAnalyseTools::eventTrace(row.eventId);
    VxFileModelList& list = resultList();
    // discardStems() empties the list after a failure, so the next tap comes through here and
    // starts a new separation.
    if (list.empty())
        startSeparation();
    else
        openMixer(list);
}

void VxSeparatorController::startSeparation()
{
    VxExtractManager::removeTaskId();
    if (!fileModel || !fileModel->filePath) return;
    // A new separation replaces whatever the earlier one still had under way.
    cancelTransfers();
    stopPollTimer();
    showWaitingView();
    std::weak_ptr<VxSeparatorController> weak =
        std::static_pointer_cast<VxSeparatorController>(shared_from_this());
    upload = VxExtractManager::startExtract(
        *fileModel->filePath, serviceSplit(), {},
        [weak](const std::string& taskId) {
            auto self = weak.lock();
            if (!self || self->left) return;
            self->upload.reset();
            fnd::log("startSeparator success taskId=" + taskId);
            VxExtractManager::saveTaskId(taskId);
            self->startPollTimer();
        },
        [weak](const std::string& text) {
            auto self = weak.lock();
            // A cancelled upload is no failure, so it shows no hint. Returning here also leaves
            // `upload` alone, which may already belong to a newer separation.
            if (!self || self->left || text == net::kCancelledText) return;
            self->upload.reset();
            self->stopPollTimer();
            fnd::mainQueue().asyncAfter(0.2, [weak, text] {
                auto page = weak.lock();
                if (!page || page->left) return;
                page->hideWaitingView();
                VxCommonHud::showFailedHint(text, {});
            });
        });
}

void VxSeparatorController::showWaitingView()
{
    if (!separatorWaitingView) {
        separatorWaitingView = ui::make<VxSeparatorWaitingView>(
            Rect(0, 0, view().bounds().width(), view().bounds().height()));
        view().addSubview(separatorWaitingView);
    }
    separatorWaitingView->setHidden(false);
}

void VxSeparatorController::hideWaitingView()
{
    if (separatorWaitingView) separatorWaitingView->setHidden(true);
}

// The start time is set before the first firing, because forTimer() measures pollDelay from it.
// With an interval of 8 seconds and a delay of 10, the firings at 0 and 8 seconds send nothing,
// and the one at 16 sends the first poll.
void VxSeparatorController::startPollTimer()
{
    startPlayTime = fnd::now();
    stopPollTimer();
    std::weak_ptr<VxSeparatorController> weak =
        std::static_pointer_cast<VxSeparatorController>(shared_from_this());
    timer = fnd::Timer::scheduled(pollInterval, fnd::Repeats::Yes, [weak](fnd::Timer& t) {
        if (auto self = weak.lock())
            self->forTimer();
        else
            t.invalidate();
    });
    timer->fire();
}

void VxSeparatorController::stopPollTimer()
{
    if (timer) timer->invalidate();
    timer.reset();
}

void VxSeparatorController::forTimer()
{
    if (fnd::now() - startPlayTime >= pollDelay) poll();
}

void VxSeparatorController::poll()
{
    const auto taskId = VxUserDefaultsMgr::extractTaskId();
    // One poll at a time: a firing while the last one is unanswered sends nothing.
    if (!taskId || pollUnanswered) return;
    // Cleared by answered() or, for a cancelled query, by cancelTransfers(). If it stayed set, the
    // timer would keep firing without sending anything.
    pollUnanswered = true;
    std::weak_ptr<VxSeparatorController> weak =
        std::static_pointer_cast<VxSeparatorController>(shared_from_this());
    // Every reply of this poll; false when the page no longer wants it.
    auto answered = [weak]() -> std::shared_ptr<VxSeparatorController> {
        auto self = weak.lock();
        if (!self || self->left) return nullptr;
        self->pollUnanswered = false;
        self->query.reset();
        return self;
    };
    auto showFailure = [](VxSeparatorController& self, const std::string& text) {
        fnd::log("startExtract failed errMsg=" + text);
        self.hideWaitingView();
        VxCommonHud::showFailedHint(text, {});
    };
    query = VxExtractManager::queryExtractTaskRequest(
        *taskId, serviceSplit(),
        [answered](const std::vector<std::string>& urls, const std::vector<std::string>& names) {
            auto self = answered();
            if (!self) return;
            std::string list;
            for (const auto& n : names)
                list += (list.empty() ? "" : ",") + n;
            fnd::log("startExtract success fileNames=" + list);
            self->stopPollTimer();
            self->downloadStems(urls, names);
        },
        [answered, showFailure](const std::string& text) {
            // cancelTransfers() has already reset the flag and the handle, and they may now serve
            // a newer poll, so a cancelled query must not touch them. After other failures here
            // the timer keeps running, and a later firing asks about the same task again.
            if (text == net::kCancelledText) return;
            if (auto self = answered()) showFailure(*self, text);
        },
        [answered] { answered(); },
        [answered, showFailure](const std::string& text) {
            auto self = answered();
            if (!self) return;
            // The service gave the task up: polling it again cannot succeed.
            self->stopPollTimer();
            VxExtractManager::removeTaskId();
            showFailure(*self, text);
        });
}

void VxSeparatorController::downloadStems(const std::vector<std::string>& urls,
                                          const std::vector<std::string>& names)
{
    dataArray_2.clear();
    dataArray_5.clear();
    VxFileModelList& list = resultList();
    for (const auto& name : names) {
        auto stem = VxFileModel::make();
        stem->title = name;
        list.push_back(stem);
    }
    const std::string stamp = fnd::formatDate(fnd::nowSeconds(), "MMddHHmmss");
    // The callbacks share this count, and the one that brings it to 0 goes on. With four stems,
    // three callbacks return early and the fourth reaches stemsArrived(). Failed downloads have to
    // call back too, or the waiting view would stay up.
    auto pending = std::make_shared<std::size_t>(list.size());
    std::weak_ptr<VxSeparatorController> weak =
        std::static_pointer_cast<VxSeparatorController>(shared_from_this());
    // A copy, because the member list may be cleared or refilled before the downloads end.
    // stemsArrived() compares the two to notice that.
    const VxFileModelList stems = list;
    downloads.clear();
    for (std::size_t i = 0; i < stems.size(); ++i) {
        downloads.push_back(VxExtractManager::downloadStem(
            stems[i], urls[i], names[i] + "_" + stamp, VxMediaDuration::of, [weak, pending, stems] {
                if (--*pending > 0) return;
                auto self = weak.lock();
                if (!self || self->left) {
                    // No open page is left to use these files, so they are deleted here.
                    // discardStems() empties the list it is given, hence the copy of the captured
                    // one.
                    VxFileModelList orphans = stems;
                    discardStems(orphans);
                    return;
                }
                self->downloads.clear();
                self->stemsArrived(stems);
            }));
    }
}

void VxSeparatorController::stemsArrived(const VxFileModelList& stems)
{
    VxFileModelList& list = resultList();
    if (list != stems) { // a newer separation took the list's place
        VxFileModelList orphans = stems;
        return discardStems(orphans);
    }
    hideWaitingView();
    // One incomplete stem rejects the whole set: the files that did arrive are deleted as well.
    for (const auto& stem : list) {
        if (!complete(*stem)) {
            discardStems(list);
            VxCommonHud::showFailedHint(downloadFailedText, {});
            return;
        }
    }
    openMixer(list);
}

// A stem without a path or a file is skipped, and a removal that reports an error is logged
// without stopping the loop.
void VxSeparatorController::discardStems(VxFileModelList& list)
{
    for (const auto& stem : list) {
        if (!stem->filePath || !std::filesystem::exists(*stem->filePath)) continue;
        fnd::log("file delete,path=" + *stem->filePath);
        std::error_code error;
        if (!std::filesystem::remove(*stem->filePath, error))
            fnd::log("file delete exception,error=" + error.message() + ",path=" + *stem->filePath);
    }
    list.clear();
}

void VxSeparatorController::openMixer(VxFileModelList& list)
{
    // The list is kept between taps, so a file that was there after the download may be gone by
    // now. Then the whole set is dropped and has to be separated again.
    for (const auto& stem : list) {
        if (!complete(*stem) || !std::filesystem::exists(*stem->filePath)) {
            discardStems(list);
            VxCommonHud::showFailedHint(downloadFailedText, {});
            return;
        }
    }
    fnd::log("tapSeparatorView tag=" + std::to_string(trackNum));
    auto mixer = std::make_shared<VxSeparatorMixController>();
    mixer->fileModel = fileModel;
    mixer->trackNum = trackNum;
    mixer->appendTrackFiles(list);
    if (auto* nav = navigationController()) nav->pushViewController(mixer, true);
}

void VxSeparatorController::cancelTransfers()
{
    for (auto* handle : {&upload, &query}) {
        if (*handle) (*handle)->cancel();
        handle->reset();
    }
    for (const auto& d : downloads)
        d->cancel();
    downloads.clear();
    // A set flag left over from the cancelled query would block the polls of the next separation.
    pollUnanswered = false;
}

// The order matters. `left` is set before the transfers are cancelled, so a reply set off by the
// cancel finds the page closed. The song's file is deleted before fileModel, which holds its path,
// is let go, and just for songs that came from the file selector.
void VxSeparatorController::backAction()
{
    if (playView) playView->stopPlay();
    left = true;
    cancelTransfers();
    stopPollTimer();
    dismissToRoot(true);
    if (fileModel && fileModel->filePath && fileModel->dataSource == VxDataSource::FileSelector)
        VxTools::deleteFile(fileModel->filePath);
    if (playView) playView->removeFromSuperview();
    playView.reset();
    fileModel.reset();
    dataArray_2.clear();
    dataArray_5.clear();
    if (separatorWaitingView) separatorWaitingView->removeFromSuperview();
    separatorWaitingView.reset();
}

void VxSeparatorController::applyTheme(const std::string&, const std::string&)
{
    applySeparationTheme(*this);
}
