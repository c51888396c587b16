#pragma once

#include "Model/VxDataSource.h"
#include "Model/VxFileModel.h"
#include "Model/VxPlayControlModel.h"
#include "Model/VxPlayListModel.h"

#include "foundation/NotificationCenter.h"
#include "ui/View.h"

#include <memory>
#include <optional>

namespace fnd {
class Timer;
}
namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui
class VxAudioGraphCtrl;
class VxBaseViewController;

// The "Music Player" card: plays the library, the edited works, the recordings or one playlist
// in a loop through an engine of its own, announces each item that starts and ends, keeps the
// shared play state and stops when the sleep timer ends the session. Screens ask it to start
// or stop by notification. An item that cannot be started is skipped; when none of the list
// starts, the card stops with a hint. Main thread only.
class VxHomePlayView : public ui::View
{
public:
    static constexpr const char* homePlayStatusNotification = "VxHomePlayStatusNotification";
    static constexpr const char* libraryStopPlayNotification = "VxLibraryStopPlayNotification";
    static constexpr const char* libraryPlayStatusNotification = "VxLibraryPlayStatusNotification";
    static constexpr const char* refreshPlayListNotification = "VxRefreshPlayListNotification";
    static constexpr const char* reloadLibraryNotification = "VxReloadLibraryNotification";
    static constexpr const char* nothingPlayableHint = "列表中的歌曲都无法播放";
    static constexpr double cardHeight = 210;

    // A start or stop request ("VxHomePlayStatusNotification"): userInfo "action" ("start" or
    // "stop") and, with "start", "playType" (the Home_Play_Type's position in its list of
    // cases); the playlist of a PlayList request travels as the notification's object.
    static void postStartRequest(Home_Play_Type type, const VxPlayListModelPtr& playList = {});
    static void postStopRequest();

    // Make with ui::make<VxHomePlayView>(frame).
    explicit VxHomePlayView(const ui::Rect& frame);
    ~VxHomePlayView() override;
    void setupViews() override;

    virtual void setupBottomButtons();
    virtual void layoutPlayRow();
    // A request's userInfo and the playlist it carried.
    virtual void handlePlayStatus(const fnd::Value::Dictionary& userInfo,
                                  const VxPlayListModelPtr& playList);
    virtual void loadPlayData(const fnd::Value::Dictionary& userInfo,
                              const VxPlayListModelPtr& playList);
    virtual void refreshMediaData();
    virtual void refreshPlayListData();
    virtual void loadLibraryMedia();
    virtual void loadFilteredMedia(VxDataSource source);
    virtual void loadPlayListItems();
    virtual void playNext();
    virtual void playCurrent();
    virtual void publishPlayState();
    virtual void stopPlaying();
    virtual void startPlayTimer();
    virtual void checkStopAfterTime(double now);
    virtual void showPlayingText();
    virtual void setPlayingText(const std::string& prefix);
    virtual void moveToItem(int64_t step);

    void playAction();
    void playToEndAction();
    void allAction();
    void playListAction();
    void forTimer();

    ui::Label& titleLabel();
    ui::View& mainBgView();
    ui::View& playBgView();
    ui::ImageView& playIconView();
    ui::Label& contentLabel();
    ui::Button& playButton();
    ui::Button& playToEndButton();
    std::shared_ptr<ui::Button> allButton;
    std::shared_ptr<ui::Button> playListButton;

    // Where an item stops: its end time, or the end of its file when it has none (an archive
    // without one reads it as 0).
    static double itemEnd(const VxFileModel& item);
    // Reads an item archive and roots its paths in Documents; empty when it cannot be read.
    static VxFileModelList readItems(const std::string& path);

    std::shared_ptr<fnd::Timer> timer;
    double currentTimeOfPlay = 0;
    int64_t currentPlayIndex = 0;
    double startPlayTime = 0; // seconds since 1970
    std::optional<VxFileModelList> dataArray;
    VxFileModelPtr currentPlayModel;
    VxPlayListModelPtr currentPlayListModel;
    std::unique_ptr<VxAudioGraphCtrl> audioGraphCtrl;
    std::optional<double> playAllStartTime;
    std::optional<Home_Play_Type> currentDataType;
    std::weak_ptr<VxBaseViewController> parentController;

private:
    bool startSounding(const VxFileModelPtr& item);
    // A failed start: skips to the next item, or stops once every item failed in a row.
    void skipFailedItem();
    void refindPlaying(const std::optional<int64_t>& playingIndex);
    void showCountText();
    void postPlayStatus(const char* action, const VxFileModelPtr& item);
    void clearNowPlaying();
    void updateNowPlaying();

    int64_t failedInRow = 0;
    double currentEnd = 0; // itemEnd of currentPlayModel
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::View> mainBg;
    std::shared_ptr<ui::View> playBg;
    std::shared_ptr<ui::ImageView> playIcon;
    std::shared_ptr<ui::Label> content;
    std::shared_ptr<ui::Button> play;
    std::shared_ptr<ui::Button> playToEnd;
};
