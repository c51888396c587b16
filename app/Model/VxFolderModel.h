/*
 * Carries one folder's values as plain optionals, so a value that is absent stays distinct from
 * zero or empty text.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One row of the folder table "tab_folder_5".
class VxFolderModel
{
public:
    std::optional<int64_t> id;
    std::optional<std::string> name;
    std::optional<std::string> path;
    std::optional<std::string> localFilePath;
    std::optional<uint64_t> size;
};

using VxFolderModelPtr = std::shared_ptr<VxFolderModel>;
