#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// An album row of a photo-library picker. Not archived.
class VxlbumModel
{
public:
    std::optional<std::string> albumName;
    std::optional<int64_t> count;
    std::shared_ptr<void> asset;  // the album's key picture, owned by the photo library
    std::shared_ptr<void> result; // the album's assets, owned by the photo library
    std::optional<int64_t> index;
    std::optional<int64_t> selectedCount;
};
