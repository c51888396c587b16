/*
 * Declares a list row that archives itself through fnd::Codable; decode builds a fresh shared
 * record, and encode covers only part of the fields.
 */
#pragma once

#include "Model/BtnData.h"
#include "foundation/Coding.h"

#include <memory>

#include <optional>
#include <string>

// A generic list-row record.
class VxModel : public fnd::Codable
{
public:
    static std::shared_ptr<VxModel> decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxModel"; }
    void encode(fnd::KeyedArchiver& coder) const override;

    std::optional<std::string> title;
    std::optional<std::string> subTitle;
    // Not archived: empty after decoding.
    std::optional<std::string> icon;
    bool opened = false;
    bool showMore = true;
    // Not archived either, so it must be filled again.
    BtnDataList buttonInfo;
    std::optional<std::string> cellIndentifier;
    std::optional<std::string> jsonString;
    bool isWEP = false;
};
