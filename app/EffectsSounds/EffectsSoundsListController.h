#pragma once

#include "Model/MusicTagModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include "audio/stream/StreamPlayer.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace ui

// The sources of one tag: a list of rows, from the database or, while it holds none for the
// tag, from the server, and a play bar that previews the selected source and adds it to the
// project ("VxEffectsSoundsAddedNotification" with the source, after the page closed).
// Main thread only.
class EffectsSoundsListController : public VxBaseViewController
{
public:
    static constexpr double rowHeight = 42;

    EffectsSoundsListController();
    void viewDidLoad() override;
    // The page keeps its own dark background in either theme.
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;
    void backAction() override;

    std::shared_ptr<ui::ScrollView> musicScrollView;
    MusicTagModelPtr musicTagModel; // set by the opener before the page loads
    std::vector<MusicModelPtr> allMusicModel;
    std::vector<std::shared_ptr<ui::Button>> allMusicBtn;
    long selectedIndex = 0;

    virtual void setupViews();
    virtual void loadSourceData();
    // The server failed or refused: its text over the page, with a button to ask again.
    void showLoadFailure(const std::string& text);
    virtual void showMusicSources();
    virtual void selectItem(long index);
    virtual void itemAction(ui::Button& row);
    virtual void playAction();
    virtual void addAction();
    virtual void previewStateChanged(const MusicModelPtr& musicModel, audio::StreamState previous,
                                     audio::StreamState state);

    ui::ImageView& tagIconIv();
    ui::Label& tagNameLabel();
    ui::View& playBarView();
    ui::Button& playBtn();
    ui::Button& addBtn();
    ui::Label& selectedTitleLabel();
    ui::Label& selectedArtistLabel();

private:
    void appendSources(std::vector<MusicModelPtr> sources);
    void emptyLists();
    // The listener handed to the preview player; it reaches this page while it lives.
    std::function<void(const MusicModelPtr&, audio::StreamState, audio::StreamState)> listener();

    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::View> barView;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Button> addButton;
    std::shared_ptr<ui::Label> titleLabelOfBar;
    std::shared_ptr<ui::Label> artistLabel;
};
