#include "Model/VxMessageModel.h"

#include "Common/VxTools.h"
#include "Model/ModelCoding.h"

VxMessageModel::VxMessageModel() : id(VxTools::nowMillis()) {}

VxMessageModelPtr VxMessageModel::make(std::string title, std::string content, bool isSend)
{
    auto m = make();
    m->title = std::move(title);
    m->content = std::move(content);
    m->isReaded = isSend;
    m->direction = isSend ? Message_Direction::Send : Message_Direction::Received;
    m->insertTime = VxTools::dateText();
    return m;
}

void VxMessageModel::encode(fnd::KeyedArchiver& coder) const
{
    coder.encodeInt64("id", id);
    coder.encodeObject("title", title);
    coder.encodeObject("content", content);
    coder.encodeBool("isReaded", isReaded);
    coder.encodeInteger("direction", int64_t(direction));
    coder.encodeObject("insertTime", insertTime);
    coder.encodeInt64("serverId", serverId);
}

VxMessageModelPtr VxMessageModel::decode(fnd::KeyedUnarchiver& coder)
{
    auto m = make();
    // A stored message without "id" keeps the new record's time stamp: an id of 0 would make
    // every such message the same one.
    m->id = coding::integerOr(coder, "id", m->id);
    m->title = coding::textOrEmpty(coder, "title");
    m->content = coding::textOrEmpty(coder, "content");
    m->isReaded = coder.decodeBool("isReaded");
    m->direction = coder.decodeInteger("direction") == 1 ? Message_Direction::Send
                                                         : Message_Direction::Received;
    m->insertTime = coding::textOrEmpty(coder, "insertTime");
    m->serverId = coder.decodeInt64("serverId");
    return m;
}
