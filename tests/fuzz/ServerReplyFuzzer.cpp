// Server replies: the input is the reply's JSON, sealed in the envelope as the server sends
// it, then judged and turned into the sound library's records; the raw input is judged too.
// A success's data writes out as JSON that reads back the same; a failure says why.
#include "fuzz/FuzzCheck.h"

#include "Model/MusicModel.h"
#include "Model/MusicTagModel.h"
#include "Network/EnvelopeCodec.h"
#include "Network/VxServerExchange.h"
#include "Network/VxServerSettings.h"

#include "foundation/Paths.h"
#include "net/JsonParse.h"

namespace {

void judge(const std::string& text)
{
    const VxServerReply reply = VxServerExchange::readReply(fnd::Result<std::string>(text));
    if (!reply.ok()) {
        fuzzCheck(!reply.failureText.empty(), "a failed reply says why");
        return;
    }
    if (!reply.data) return;
    const std::string written = VxServerExchange::prettyJson(*reply.data);
    fuzzCheck(net::parseJson<VxJson>(written) == *reply.data, "the data writes out as it read");
    if (!reply.data->is_array()) return;
    for (const VxJson& element : *reply.data) {
        (void)MusicModel::make(element);
        (void)MusicTagModel::make(element);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string key = [] {
        fnd::Paths::setHome(fuzzFolder("reply"));
        return VxServerSettings::envelopeKey();
    }();
    const std::string text(fuzzText(data, size));
    if (auto sealed = EnvelopeCodec::encrypt(text, key)) judge({sealed->begin(), sealed->end()});
    judge(text);
    return 0;
}
