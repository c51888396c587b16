#pragma once

#include "Model/RawValue.h"

#include "Model/VxFileModel.h"
#include "foundation/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Kind of an edit command, stored as its raw value.
enum class EditCmdType : int32_t
{
    add = 0,
    resize,
    del,
    split,
    copy,
    fade,
    rate,
    volume,
    reduceNoise,
    solo,
    mute,
    move,
    scene,
    reverse,
    initState,
};

inline std::optional<EditCmdType> editCmdTypeFromRaw(int64_t raw)
{
    return caseFromRaw(raw, EditCmdType::initState);
}

class VxEditCmd;
using VxEditCmdPtr = std::shared_ptr<VxEditCmd>;

// One undoable edit of the multitrack editor.
class VxEditCmd : public fnd::Codable
{
public:
    static VxEditCmdPtr decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxEditCmd"; }
    void encode(fnd::KeyedArchiver& coder) const override;

    static VxEditCmdPtr make(EditCmdType type, VxFileModelPtr fileModel)
    {
        auto cmd = std::make_shared<VxEditCmd>();
        cmd->cmdType = type;
        cmd->fileModel = std::move(fileModel);
        return cmd;
    }

    // Appends a deep copy of the item, making the list first when it is absent.
    virtual void appendFileModel(const VxFileModel& item)
    {
        if (!fileModelArray) fileModelArray.emplace();
        fileModelArray->push_back(item.deepCopy());
    }

    std::optional<EditCmdType> cmdType;
    VxFileModelPtr fileModel;     // the clip the edit concerns
    VxFileModelPtr initFileModel; // a copy of the clip before the edit
    // Decoded empty reads as absent.
    std::optional<VxFileModelList> fileModelArray;
    std::optional<int64_t> parentIndex; // track of the edit
    bool newParent = false;
    bool delParent = false;
    std::vector<int64_t> soloList; // per track, 1 = on
    std::vector<int64_t> muteList;
    // Clips an insertion pushed right, as they were before it; absent in older archives.
    std::optional<VxFileModelList> shiftedFileModelArray;
    // Position of a deleted clip within its lane; absent in older archives.
    std::optional<int64_t> clipIndex;
};
