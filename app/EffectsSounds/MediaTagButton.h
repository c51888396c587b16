#pragma once

#include "Model/MusicTagModel.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <memory>
#include <string>

// A tile of the sound library's tag grid: an icon and the tag's name. Its tag is the index
// of its tag in the page's list. Made with ui::make<MediaTagButton>(tag, index, frame).
// Main thread only.
class MediaTagButton : public ui::Button
{
public:
    MediaTagButton(MusicTagModelPtr tagModel, long index, const ui::Rect& frame);
    void setupViews() override;

    MusicTagModelPtr tagModel;
    long index = 0;
    // "tag_icon_1" to "tag_icon_10", by the index.
    std::string iconName = "tag_icon_1";

    ui::ImageView& iconIv();
    ui::Label& tagNameLabel();

private:
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> nameLabel;
};
