#pragma once

#include "Model/RawValue.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Download state of a sound-library source, stored as its raw value.
enum class MusicDownloadStatus : int32_t
{
    Init = 0,
    Downloading = 1,
    Downloaded = 2,
    Failed = 3,
    Canceled = 4,
};

inline std::optional<MusicDownloadStatus> musicDownloadStatusFromRaw(int64_t raw)
{
    return caseFromRaw(raw, MusicDownloadStatus::Canceled);
}

class MusicModel;
using MusicModelPtr = std::shared_ptr<MusicModel>;

// One source of the sound library: a piece of music or a sound effect.
class MusicModel
{
public:
    // createTime = today, "yyyy-MM-dd".
    MusicModel();

    static MusicModelPtr make() { return std::make_shared<MusicModel>(); }
    static MusicModelPtr make(std::optional<int64_t> id, std::optional<std::string> sourceName,
                              std::optional<std::string> coverUrl,
                              std::optional<std::string> author,
                              std::optional<std::string> sourceFrom,
                              std::optional<std::string> musicSourceUrl,
                              std::optional<std::string> fileSize,
                              std::optional<std::string> duration, bool haveDownloaded);
    // A source from one object of the server's list: only the keys of the record, each when it
    // holds the record's type (a numeric "fileSize" stays empty); not downloaded.
    static MusicModelPtr make(const nlohmann::ordered_json& dictionary);

    std::optional<int64_t> id;
    std::optional<std::string> sourceName;
    std::optional<std::string> coverUrl;
    std::optional<std::string> author;
    std::optional<std::string> sourceFrom;
    std::optional<std::string> musicSourceUrl;
    bool haveDownloaded = false;
    std::optional<std::string> localFilePath;
    std::optional<std::string> fileSize;
    std::optional<std::string> duration;
    MusicDownloadStatus status = MusicDownloadStatus::Init;
    std::string createTime;
    std::optional<int64_t> tagId;
    std::optional<std::string> tagName;
    std::shared_ptr<void> downloadAudioTools; // the download in flight, owned by its client
};
