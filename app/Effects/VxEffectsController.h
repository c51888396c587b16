#pragma once

#include "Common/Widgets/NameAndFormatDelegate.h"
#include "Common/Widgets/ShareTypeMenuView.h"
#include "Effects/EffectsDelegate.h"
#include "Effects/EffectsType.h"
#include "Model/VxFileModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Label;
class ScrollView;
} // namespace ui
class VxEffectsItemView;
class VxEffectsPlayView;
class VxExportView;

// The audio tools page: the file's name, a player bar for the untreated file and one item per
// shown tool; a result goes through the export dialog into the library or to the share menu.
// Pushed, or presented as the root of a navigation screen; closing tears it down once. Main
// thread only.
class VxEffectsController : public VxBaseViewController,
                            public EffectsDelegate,
                            public NameAndFormatDelegate
{
public:
    VxEffectsController();
    ~VxEffectsController() override;

    void viewDidLoad() override;
    // The page and its bar stay dark in both themes.
    void viewWillAppear(bool animated) override;
    // The tools' scroll view ends where the page stops showing (above a tab bar).
    void viewDidLayoutSubviews() override;
    void setupViews();
    void backAction() override;
    // Drops the page's views, lists and results; the second call does nothing.
    void removeItemViews();

    std::shared_ptr<VxEffectsPlayView> effectsPlayView() override { return playView; }
    std::vector<std::shared_ptr<VxEffectsItemView>> effectsItemViews() override
    {
        return effectsItems;
    }
    void showExportView(Effects_Type type, const VxFileModelPtr& result) override;

    // Converts the result to `saveFormat` (lower-cased) into Documents/<ms>.<format>, then
    // saves it as a library item under `name` or hands it to the share menu.
    void startExport(const std::string& name, bool share);
    void convertExport(const std::string& destination, const std::string& name, bool share);
    void finishExport(const std::string& name, const std::string& path, bool share);
    void shareResult(ShareType type, const std::string& path);

    void makeFile(const std::string& name, const std::string& format) override;
    void shareFile(const std::string& name, const std::string& format) override;
    void saveName(const std::string& name) override;
    void closeView() override;

    // The tool table: titles, subtitles, kinds and whether each is shown.
    static const std::vector<std::string>& titles();
    static const std::vector<std::string>& subTitles();

    VxFileModelPtr fileModel;
    std::vector<std::string> itemTitles;
    std::vector<std::string> itemSubTitles;
    std::vector<Effects_Type> itemTypes;
    std::vector<bool> itemValids;
    int page_margin = 20;
    int item_margin = 15;
    std::shared_ptr<VxEffectsPlayView> playView;
    std::vector<std::shared_ptr<VxEffectsItemView>> effectsItems;
    std::shared_ptr<ui::ScrollView> contentScrollView;
    std::shared_ptr<VxExportView> exportView;
    VxFileModelPtr releaseFileModel;
    std::optional<Effects_Type> currentType;
    std::optional<std::string> saveFormat;
    std::shared_ptr<ui::Label> fileNameLabel;

private:
    std::shared_ptr<VxEffectsController> self();
    void installHooks();
    // Stops every sound of the page.
    void stopAll();
    bool closed = false;
};
