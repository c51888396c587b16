#pragma once

#include "Engine/VxPlayerDelegate.h"
#include "Model/VxFileModel.h"

#include "ui/View.h"

#include <cstdint>
#include <memory>

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui
class VxHomeViewController;

// Told of taps on a library tile and of its more button (with the tile's tag).
class LibraryItemDelegate
{
public:
    virtual ~LibraryItemDelegate() = default;
    virtual void libraryItemClick(const VxFileModelPtr& item) = 0;
    virtual void libraryMoreClick(int64_t index) = 0;
};

// A square tile of the media-library row: the item's title, a play or pause picture and a more
// button; an item without a file (the blank entry) shows a "+". A tap plays or stops the item
// through the shared whole-file player (stopping the home page's playback first), then reports
// the item. Main thread only.
class VxLibraryIconView : public ui::View, public VxPlayerDelegate
{
public:
    using View::View;

    // Shows `fileModel`; call again after changing it.
    void configView();
    // Shows the item's `played` flag.
    void refreshPlayState();
    void libraryClickWithRecognizer(ui::GestureRecognizer& recognizer);

    void playerFinished() override;

    VxFileModelPtr fileModel;
    std::weak_ptr<LibraryItemDelegate> delegate;
    std::weak_ptr<VxHomeViewController> parentController;

    std::shared_ptr<ui::ImageView> playImageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Button> moreBtn;

private:
    bool hasFile() const;
    void togglePlayback();
};
