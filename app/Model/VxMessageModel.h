#pragma once

#include "foundation/Coding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Who wrote a message, stored as its raw value.
enum class Message_Direction : int32_t
{
    Received = 0,
    Send = 1,
};

class VxMessageModel;
using VxMessageModelPtr = std::shared_ptr<VxMessageModel>;

// One message of the message centre, stored in "VxMessagePath.archive".
class VxMessageModel : public fnd::Codable
{
public:
    static VxMessageModelPtr decode(fnd::KeyedUnarchiver& coder);
    std::string codingClassName() const override { return "VxMessageModel"; }
    void encode(fnd::KeyedArchiver& coder) const override;

    // A new record: id = now in milliseconds since 1970, raised above every id given before in
    // this process.
    VxMessageModel();

    static VxMessageModelPtr make() { return std::make_shared<VxMessageModel>(); }
    // isSend: read and Send; otherwise unread and Received. insertTime is today.
    static VxMessageModelPtr make(std::string title, std::string content, bool isSend);

    int64_t id = 0; // local identity; replaced by key when stored
    std::optional<std::string> title;
    std::optional<std::string> content;
    bool isReaded = false;
    Message_Direction direction = Message_Direction::Send;
    std::optional<std::string> insertTime; // "yyyy-MM-dd"
    int64_t serverId = 0;
};
