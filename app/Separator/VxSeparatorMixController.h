#pragma once

#include "Main/VxBaseViewController.h"
#include "Model/VxFileModel.h"
#include "Model/VxProjectModel.h"

#include <memory>
#include <vector>

namespace ui {
class Label;
}

// The stems mixer of one song. FIXME: for now the page lists the titles of the stems it was
// given. Main thread only.
class VxSeparatorMixController : public VxBaseViewController
{
public:
    void viewDidLoad() override;

    // Takes copies of the stems, each with its time parameters initialised.
    void appendTrackFiles(const VxFileModelList& files);

    VxFileModelPtr fileModel;
    int64_t trackNum = 0;
    VxProjectModelPtr projectModel;
    VxFileModelList trackFiles;
    std::vector<std::shared_ptr<ui::Label>> stemLabels;
};
