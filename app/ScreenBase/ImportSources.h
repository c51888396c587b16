#pragma once

#include <cstdint>

// What the import menu is opened for.
enum class ImportPageType
{
    import_to_library_at_home = 0,
    select_for_separator = 1,
    select_for_edit = 2,
    select_for_ringtone = 3,
    select_for_compose_video = 4,
};

// The codes of the import menu's rows, as it reports them to its delegate.
struct ImportSource
{
    static constexpr int64_t musicLibraryCode = 33;
    static constexpr int64_t photoLibraryCode = 32;
    static constexpr int64_t filesCode = 34;
    static constexpr int64_t mediaLibraryCode = 30;
    static constexpr int64_t recordingCode = 46;
    static constexpr int64_t cloudDriveCode = 44;
    static constexpr int64_t clipboardLinkCode = 45;
};
