#pragma once

#include "ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The dialog that covers the separation page while a song is uploaded, separated and its stems
// downloaded: a dimmed layer with a card showing the moving "wave.gif", a title and a note. The
// page shows and hides it through its hidden flag. Make with ui::make. Main thread only.
class VxSeparatorWaitingView : public ui::View
{
public:
    using View::View;
    void setupViews() override;
    // Starts the picture's animation; a missing picture leaves it empty.
    void playGif();

    ui::View& bgFullScreen();
    ui::View& bgDialog();
    ui::ImageView& gifIv();
    ui::Label& titleLabel();
    ui::Label& descLabel();

private:
    std::shared_ptr<ui::View> dim;
    std::shared_ptr<ui::View> card;
    std::shared_ptr<ui::ImageView> gif;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> desc;
};
