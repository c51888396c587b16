/*
 * Saves and restores one undoable edit with the clips it needs. Its optional parts must come back
 * as absent when they were not stored, so decode checks the kind of a number before taking it and
 * turns empty clip lists into absent ones.
 */
#include "Model/VxEditCmd.h"

#include "Model/ModelCoding.h"

void VxEditCmd::encode(fnd::KeyedArchiver& coder) const
{
    // Without a type the key is left out, and decode then leaves cmdType empty.
    if (cmdType) coder.encodeObject("cmdType", int64_t(*cmdType));
    coder.encodeObject("fileModel", fileModel);
    coder.encodeObject("initFileModel", initFileModel);
    coder.encodeObject("fileModelArray", fileModelArray);
    coder.encodeObject("parentIndex", parentIndex);
    coder.encodeBool("newParent", newParent);
    coder.encodeBool("delParent", delParent);
    coder.encodeObject("soloList", soloList);
    coder.encodeObject("muteList", muteList);
    if (shiftedFileModelArray) coder.encodeObject("shiftedFileModelArray", shiftedFileModelArray);
    if (clipIndex) coder.encodeObject("clipIndex", clipIndex);
}

VxEditCmdPtr VxEditCmd::decode(fnd::KeyedUnarchiver& coder)
{
    auto cmd = std::make_shared<VxEditCmd>();
    const fnd::ArchiveValue type = coder.decodeObject("cmdType");
    // A number beyond the known kinds also leaves cmdType empty: 14 is initState, 15 gives
    // nothing.
    if (type.kind() == fnd::ArchiveValue::Kind::Integer)
        cmd->cmdType = editCmdTypeFromRaw(*type.asInteger());
    cmd->fileModel = coder.decodeObject("fileModel").asRecord<VxFileModel>();
    cmd->initFileModel = coder.decodeObject("initFileModel").asRecord<VxFileModel>();
    cmd->fileModelArray = coder.decodeObject("fileModelArray").asRecords<VxFileModel>();
    if (cmd->fileModelArray && cmd->fileModelArray->empty()) cmd->fileModelArray.reset();
    cmd->shiftedFileModelArray =
        coder.decodeObject("shiftedFileModelArray").asRecords<VxFileModel>();
    if (cmd->shiftedFileModelArray && cmd->shiftedFileModelArray->empty())
        cmd->shiftedFileModelArray.reset();
    const fnd::ArchiveValue at = coder.decodeObject("clipIndex");
    // Position 0 is a real place in the lane, so a missing value must stay absent and not become
    // 0.
    if (at.kind() == fnd::ArchiveValue::Kind::Integer) cmd->clipIndex = at.asInteger();
    const fnd::ArchiveValue parent = coder.decodeObject("parentIndex");
    if (parent.kind() == fnd::ArchiveValue::Kind::Integer) cmd->parentIndex = parent.asInteger();
    cmd->newParent = coder.decodeBool("newParent");
    cmd->delParent = coder.decodeBool("delParent");
    // A missing list reads as empty, so check its length before indexing it by track.
    cmd->soloList = coder.decodeObject("soloList").asIntegers().value_or(std::vector<int64_t>{});
    cmd->muteList = coder.decodeObject("muteList").asIntegers().value_or(std::vector<int64_t>{});
    return cmd;
}
