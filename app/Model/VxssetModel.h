#pragma once

#include "Model/VxFileModel.h"
#include "Model/VxImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// An asset row of a photo-library picker. Not archived; made only with its item.
class VxssetModel
{
public:
    VxssetModel() = delete;
    explicit VxssetModel(VxFileModelPtr file) : file(std::move(file)) {}

    VxFileModelPtr file;
    std::shared_ptr<VxImage> assetImage;
    std::shared_ptr<void> asset;                          // owned by the photo library
    std::optional<std::pair<int64_t, int64_t>> indexPath; // section, row
    bool isSelect = false;
};
