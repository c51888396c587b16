#pragma once

#include "Model/VxProjectModel.h"

#include "ui/View.h"

#include <memory>

namespace ui {
class GestureRecognizer;
class ImageView;
class Label;
} // namespace ui

// Told which project tile was tapped.
class ProjectDelegate
{
public:
    virtual ~ProjectDelegate() = default;
    virtual void projectClick(const VxProjectModelPtr& project) = 0;
};

// A square tile of the recent-projects row: the project's picture (or "p_audio") over its
// name; a blank project shows a "+". A tap sends the project to the delegate. Main thread only.
class VxProjectIconView : public ui::View
{
public:
    using View::View;

    // Shows `projectModel`; call again after changing it.
    void configView();
    void projectClickWithRecognizer(ui::GestureRecognizer& recognizer);

    VxProjectModelPtr projectModel;
    std::weak_ptr<ProjectDelegate> delegate;

    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> nameLabel;
};
