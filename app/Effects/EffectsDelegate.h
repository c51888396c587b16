#pragma once

#include "Effects/EffectsType.h"
#include "Model/VxFileModel.h"

#include <memory>
#include <vector>

class VxEffectsItemView;
class VxEffectsPlayView;

// What the player bar and the tool items ask of their page (they hold it weakly). Main thread
// only.
class EffectsDelegate
{
public:
    virtual ~EffectsDelegate() = default;

    // The page's player bar (null once the page has closed).
    virtual std::shared_ptr<VxEffectsPlayView> effectsPlayView() = 0;
    // The page's tool items, in display order (empty once the page has closed).
    virtual std::vector<std::shared_ptr<VxEffectsItemView>> effectsItemViews() = 0;
    // An item's download: asks for a name and a format for its result.
    virtual void showExportView(Effects_Type type, const VxFileModelPtr& result) = 0;
};
