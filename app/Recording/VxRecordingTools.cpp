#include "Recording/VxRecordingTools.h"

#include "Common/VxTools.h"
#include "Storage/VxCacheManager.h"

#include <algorithm>

int64_t VxRecordingTools::freeLibraryIndex()
{
    int64_t index = VxTools::nowSeconds();
    auto items = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    if (!items) return index;
    for (bool taken = true; taken;) {
        taken = std::any_of(items->begin(), items->end(),
                            [&](const VxFileModelPtr& i) { return i->index == index; });
        if (taken) ++index;
    }
    return index;
}
