/*
 * Builds sound-library sources, either from separate values or from one JSON object of the server.
 * The JSON form reads its fields by type and hands them to the long form, so both fill the same
 * members.
 */
#include "Model/MusicModel.h"

#include "Common/VxTools.h"
#include "Model/JsonFields.h"

MusicModel::MusicModel() : createTime(VxTools::dateText()) {}

MusicModelPtr MusicModel::make(std::optional<int64_t> id, std::optional<std::string> sourceName,
                               std::optional<std::string> coverUrl,
                               std::optional<std::string> author,
                               std::optional<std::string> sourceFrom,
                               std::optional<std::string> musicSourceUrl,
                               std::optional<std::string> fileSize,
                               std::optional<std::string> duration, bool haveDownloaded)
{
    // Fields without a parameter keep their construction values: status stays Init, whatever
    // haveDownloaded says, and localFilePath stays empty.
    auto m = make();
    m->id = id;
    m->sourceName = std::move(sourceName);
    m->coverUrl = std::move(coverUrl);
    m->author = std::move(author);
    m->sourceFrom = std::move(sourceFrom);
    m->musicSourceUrl = std::move(musicSourceUrl);
    m->fileSize = std::move(fileSize);
    m->duration = std::move(duration);
    m->haveDownloaded = haveDownloaded;
    return m;
}

MusicModelPtr MusicModel::make(const nlohmann::ordered_json& d)
{
    // Null, a list or a text gives an empty source, not a null pointer.
    if (!d.is_object()) return make();
    return make(integerField(d, "id"), textField(d, "sourceName"), textField(d, "coverUrl"),
                textField(d, "author"), textField(d, "sourceFrom"), textField(d, "musicSourceUrl"),
                textField(d, "fileSize"), textField(d, "duration"), false);
}
