#include "Model/VxMessageModel.h"

#include "Common/VxTools.h"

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
