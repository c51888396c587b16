/*
 * Saves and restores the undo history, keeping its position within the commands.
 */
#include "Model/VxEditCmdQueue.h"

#include "Model/ModelCoding.h"

void VxEditCmdQueue::encode(fnd::KeyedArchiver& coder) const
{
    coder.encodeObject("cmdArray", cmdArray);
    coder.encodeInteger("curIndex", curIndex);
}

std::shared_ptr<VxEditCmdQueue> VxEditCmdQueue::decode(fnd::KeyedUnarchiver& coder)
{
    auto q = std::make_shared<VxEditCmdQueue>();
    if (auto cmds = coder.decodeObject("cmdArray").asRecords<VxEditCmd>()) q->cmdArray = *cmds;
    // With three commands a stored 5 becomes 2; with none the signed upper bound is -1, so the
    // result is -1.
    q->curIndex = std::clamp<int64_t>(coding::integerOr(coder, "curIndex", -1), -1,
                                      int64_t(q->cmdArray.size()) - 1);
    return q;
}
