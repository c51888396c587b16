/*
 * Turns one server object into a tag; any other JSON gives an empty tag.
 */
#include "Model/MusicTagModel.h"

#include "Model/JsonFields.h"

std::shared_ptr<MusicTagModel> MusicTagModel::make(const nlohmann::ordered_json& d)
{
    auto tag = make();
    if (!d.is_object()) return tag;
    tag->id = integerField(d, "id");
    tag->tagName = textField(d, "tagName");
    return tag;
}
