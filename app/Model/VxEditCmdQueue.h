#pragma once

#include "Model/VxEditCmd.h"
#include "foundation/Coding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A project's undo history: commands oldest first and the position of the last one in effect.
// Invariant: -1 <= curIndex <= count - 1.
class VxEditCmdQueue : public fnd::Codable
{
public:
    // A missing position reads as -1; a stored one is clamped to the commands.
    static std::shared_ptr<VxEditCmdQueue> decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxEditCmdQueue"; }
    void encode(fnd::KeyedArchiver& coder) const override;

    // The next command to redo (curIndex moves onto it), or nullptr at the end of the history.
    virtual VxEditCmdPtr redoCmd()
    {
        if (curIndex + 1 >= int64_t(cmdArray.size())) return nullptr;
        ++curIndex;
        return cmdArray[size_t(curIndex)];
    }

    // Records a new command; the commands that could be redone are dropped.
    virtual void pushCmd(VxEditCmdPtr cmd)
    {
        cmdArray.resize(size_t(std::clamp<int64_t>(curIndex + 1, 0, int64_t(cmdArray.size()))));
        cmdArray.push_back(std::move(cmd));
        curIndex = int64_t(cmdArray.size()) - 1;
    }

    std::vector<VxEditCmdPtr> cmdArray;
    int64_t curIndex = -1;
};
