/*
 * Saves a multitrack project and restores it with defaults for what is missing. Decoding fills the
 * tracks and the command queue first, then checks that the clips in both came with their archived
 * ids. If one did not, the history is replaced by an empty queue while the tracks are kept.
 */
#include "Model/VxProjectModel.h"

#include "Model/ModelCoding.h"

#include "foundation/Log.h"

#include <algorithm>

namespace {

// Null entries pass, as they hold no clip to match; an empty list passes too.
bool allIdsArchived(const VxFileModelList& clips)
{
    return std::all_of(clips.begin(), clips.end(),
                       [](const VxFileModelPtr& c) { return !c || c->idFromArchive; });
}

// Whether every clip of the tracks and of the history came with its stored id; commands of an
// archive without ids would name clips that are not there.
bool historyMatchesClips(const VxProjectModel& p)
{
    for (const auto& track : p.trackDataArray)
        if (!allIdsArchived(track)) return false;
    // Relies on cmdQueue being non-null, which decode ensures by keeping the default queue.
    for (const auto& cmd : p.cmdQueue->cmdArray) {
        if (!cmd) continue;
        if (!allIdsArchived({cmd->fileModel, cmd->initFileModel})) return false;
        if (cmd->fileModelArray && !allIdsArchived(*cmd->fileModelArray)) return false;
    }
    return true;
}

} // namespace

void VxProjectModel::encode(fnd::KeyedArchiver& coder) const
{
    // buttonInfo and showMore are left out and return to their defaults on decoding.
    coder.encodeObject("name", name);
    coder.encodeObject("index", index);
    coder.encodeInteger("projectType", int64_t(projectType));
    coder.encodeObject("trackDataArray", trackDataArray);
    coder.encodeObject("cmdQueue", cmdQueue);
    coder.encodeInteger("sampleRate", sampleRate);
    coder.encodeObject("image", coding::imageObject(image));
}

VxProjectModelPtr VxProjectModel::decode(fnd::KeyedUnarchiver& coder)
{
    using namespace coding;
    auto p = make();
    p->name = textOrEmpty(coder, "name");
    p->index = coder.decodeObject("index").asInteger().value_or(0);
    // A missing kind is a project of the editor, not an empty placeholder.
    p->projectType =
        coder.containsValue("projectType")
            ? projectTypeFromRaw(coder.decodeInteger("projectType")).value_or(ProjectType::draft)
            : ProjectType::draft;
    if (auto tracks = coder.decodeObject("trackDataArray").asRecordArrays<VxFileModel>())
        p->trackDataArray = std::move(*tracks);
    if (auto queue = coder.decodeObject("cmdQueue").asRecord<VxEditCmdQueue>()) p->cmdQueue = queue;
    // Has to follow both reads above, because the check walks tracks and history together. Without
    // commands there is nothing to drop.
    if (!p->cmdQueue->cmdArray.empty() && !historyMatchesClips(*p)) {
        fnd::log("project archive without clip ids: its edit history is dropped");
        p->cmdQueue = std::make_shared<VxEditCmdQueue>();
    }
    // Read as an object so that a missing rate becomes 44100 while a stored number is kept.
    p->sampleRate = coder.decodeObject("sampleRate").asInteger().value_or(44100);
    p->image = imageOr(coder, "image", "p_audio");
    return p;
}
