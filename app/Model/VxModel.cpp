/*
 * Writes and restores the archived part of a list row by key. The icon and buttonInfo are not
 * written, so a decoded row has their defaults until its owner sets them.
 */
#include "Model/VxModel.h"

#include "Model/ModelCoding.h"

void VxModel::encode(fnd::KeyedArchiver& coder) const
{
    coder.encodeObject("title", title);
    coder.encodeObject("subTitle", subTitle);
    coder.encodeObject("jsonString", jsonString);
    coder.encodeBool("opened", opened);
    coder.encodeBool("showMore", showMore);
    coder.encodeBool("isWEP", isWEP);
    // The key's spelling is part of the stored format; a corrected one would miss existing values.
    coder.encodeObject("cellIndentifier", cellIndentifier);
}

std::shared_ptr<VxModel> VxModel::decode(fnd::KeyedUnarchiver& coder)
{
    auto m = std::make_shared<VxModel>();
    m->title = coding::textOrNone(coder, "title");
    m->subTitle = coding::textOrNone(coder, "subTitle");
    m->jsonString = coding::textOrNone(coder, "jsonString");
    m->opened = coder.decodeBool("opened");
    m->showMore = coder.decodeBool("showMore");
    // Reading order is free, since values are found by key.
    m->cellIndentifier = coding::textOrNone(coder, "cellIndentifier");
    m->isWEP = coder.decodeBool("isWEP");
    return m;
}
