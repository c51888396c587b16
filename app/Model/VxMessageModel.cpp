#include "Model/VxMessageModel.h"

#include "Common/VxTools.h"
#include "Model/ModelCoding.h"

#include <algorithm>
#include <atomic>

namespace {

// Records made within one millisecond must still be told apart: each new id is at least the
// current millisecond and above the last one given in this process.
int64_t nextMessageId()
{
    static std::atomic<int64_t> last{0};
    const int64_t now = VxTools::nowMillis();
    int64_t previous = last.load();
    int64_t next = 0;
    do
        next = std::max(now, previous + 1);
    while (!last.compare_exchange_weak(previous, next));
    return next;
}

} // namespace

VxMessageModel::VxMessageModel() : id(nextMessageId()) {}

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
