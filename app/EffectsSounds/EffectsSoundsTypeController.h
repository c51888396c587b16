#pragma once

#include "Model/MusicTagModel.h"
#include "ScreenBase/VxBaseViewController.h"

#include <memory>
#include <vector>

class MediaTagButton;
namespace ui {
class NavigationController;
class ScrollView;
} // namespace ui

// The sound library's tag page ("Add Sounds"): the tags as a grid of tiles, from the database
// or, while it holds none, from the server; a tile opens its source page. Main thread only.
class EffectsSoundsTypeController : public VxBaseViewController
{
public:
    static constexpr double tileHeight = 134;

    EffectsSoundsTypeController();
    void viewDidLoad() override;
    // The page keeps its own dark background in either theme.
    void applyTheme(const std::string& lightBackgroundHex,
                    const std::string& darkBackgroundHex) override;

    // Presents the library from `host` (the editor's "Effects" entry): a new tag page at the
    // root of a new navigation screen, full screen, without animation. The host keeps the
    // navigation screen to close the library once a sound was added.
    static std::shared_ptr<ui::NavigationController> presentLibrary(ui::ViewController& host);

    std::shared_ptr<ui::ScrollView> musicScrollView;
    std::vector<MusicTagModelPtr> allMusicTags;
    std::vector<std::shared_ptr<MediaTagButton>> allMediaTagView;

    virtual void setupViews();
    virtual void loadTagData();
    virtual void loadMusicTagDatas(std::vector<MusicTagModelPtr> tags);
    virtual void makeTagButton(const MusicTagModelPtr& tag, long index, const ui::Rect& frame);
    virtual void itemAction(MediaTagButton& tile);
    // The server failed or refused: its text over the page, with a button to ask again.
    void showLoadFailure(const std::string& text);
};
