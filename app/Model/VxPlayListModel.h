/*
 * Declares a playlist that is both a list cell and an archivable record.
 */
#pragma once

#include "Model/VxBaseCellModel.h"
#include "foundation/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VxPlayListModel;
using VxPlayListModelPtr = std::shared_ptr<VxPlayListModel>;

// One playlist; its items are stored in "VxPlayListPath_<index>.archive".
class VxPlayListModel : public VxBaseCellModel, public fnd::Codable
{
public:
    static VxPlayListModelPtr decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxPlayListModel"; }
    // Runs from the class itself up to its root, so the cell base is named as well.
    std::vector<std::string> codingClassChain() const override
    {
        return {"VxPlayListModel", "VxBaseCellModel", "NSObject"};
    }
    void encode(fnd::KeyedArchiver& coder) const override;

    static VxPlayListModelPtr make() { return std::make_shared<VxPlayListModel>(); }

    std::optional<std::string> name;
    std::optional<std::string> desc;
    // Empty in a new record until one is assigned; decode yields 0 instead of empty.
    std::optional<int64_t> index; // persistent identity
    // A stored number, not computed from the items.
    int64_t songCount = 0;
};
