#pragma once

#include "Model/VxEditType.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include "net/TransferHandle.h"

#include <memory>
#include <vector>

namespace fnd {
class Timer;
}
namespace ui {
class GestureRecognizer;
class Label;
} // namespace ui
class VxSeparatorPlayView;
class VxSeparatorTypeView;
class VxSeparatorWaitingView;

// The page that splits one song into stems: the song's player card, three split rows (two,
// four, six stems), the waiting dialog while the service works, and the stems mixer once the
// stems are downloaded. Main thread only.
class VxSeparatorController : public VxBaseViewController
{
public:
    ~VxSeparatorController() override;
    void viewDidLoad() override;
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    void viewDidAppear(bool animated) override;
    void backAction() override;

    // A tap on the row with this stem count.
    void tapSeparatorView(int rowTrackNum);
    // The poll timer's firing.
    void forTimer();

    VxFileModelPtr fileModel; // set by the opener before the page loads
    std::shared_ptr<VxSeparatorPlayView> playView;
    int trackNum = 2;
    VxFileModelList dataArray_2;
    VxFileModelList dataArray_5;
    std::shared_ptr<VxSeparatorWaitingView> separatorWaitingView;
    std::shared_ptr<fnd::Timer> timer;
    double startPlayTime = 0; // monotonic seconds of the poll timer's last start
    std::shared_ptr<ui::Label> alertLabel;
    std::vector<std::shared_ptr<VxSeparatorTypeView>> typeViews;

    // The seconds the poll waits after a start, and its interval.
    static constexpr double pollDelay = 10;
    static constexpr double pollInterval = 8;
    static constexpr const char* downloadFailedText = "音频下载失败，请稍后重试";

private:
    void setupViews();
    void startSeparation();
    void showWaitingView();
    void hideWaitingView();
    void startPollTimer();
    void stopPollTimer();
    void poll();
    void downloadStems(const std::vector<std::string>& urls, const std::vector<std::string>& names);
    void stemsArrived(const VxFileModelList& list);
    void openMixer(VxFileModelList& list);
    // Deletes the files of the list's stems and empties it.
    static void discardStems(VxFileModelList& list);
    VxEditType serviceSplit() const;
    VxFileModelList& resultList();
    void cancelTransfers();

    net::TransferHandlePtr upload;
    net::TransferHandlePtr query;
    std::vector<net::TransferHandlePtr> downloads;
    bool pollUnanswered = false;
    bool left = false;
};
