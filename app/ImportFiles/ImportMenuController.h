#pragma once

#include "Common/Widgets/VxMenuDelegate.h"
#include "ScreenBase/ImportSources.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFileSelector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class Button;
}

// The page of import sources, shown full screen. In the tool page types a row closes the page
// and then reports its code with an empty title to `menuDelegate`; at home the music folder,
// the photo library and the documents import into the library themselves, recording opens the
// quick recorder saving into the library, and only the cloud drive (44) and the clipboard
// link (45) are reported. Main thread only.
class ImportMenuController : public VxBaseViewController,
                             public VxFileSelectortDelegate,
                             public ImportSource
{
public:
    ImportPageType pageType = ImportPageType::select_for_edit;
    std::weak_ptr<VxMenuDelegate> menuDelegate;

    // The codes of the rows the page type shows, top to bottom.
    static std::vector<int64_t> rowCodes(ImportPageType type);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    virtual void rowTapped(int64_t code);

    void fileSelected(const VxFileModelPtr& file) override;
    void multiFileSelected(const VxFileModelList& files) override;

    std::vector<std::shared_ptr<ui::Button>> rows;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<VxFileSelector> fileSelector;

private:
    void importAndClose(const VxFileModelList& files);
};
