/*
 * Stores a playlist's own four values by key and rebuilds them; the items are not in this archive.
 */
#include "Model/VxPlayListModel.h"

#include "Model/ModelCoding.h"

void VxPlayListModel::encode(fnd::KeyedArchiver& coder) const
{
    coder.encodeObject("name", name);
    coder.encodeObject("desc", desc);
    coder.encodeObject("index", index);
    coder.encodeInteger("songCount", songCount);
}

VxPlayListModelPtr VxPlayListModel::decode(fnd::KeyedUnarchiver& coder)
{
    auto p = make();
    p->name = coding::textOrNone(coder, "name");
    p->desc = coding::textOrNone(coder, "desc");
    const fnd::ArchiveValue index = coder.decodeObject("index");
    // Anything but an integer gives 0, so a decoded playlist never has an empty index.
    p->index = index.kind() == fnd::ArchiveValue::Kind::Integer ? *index.asInteger() : 0;
    p->songCount = coder.decodeInteger("songCount");
    return p;
}
