#include "Network/VxExtractManager.h"

#include "Network/NqeHttpClient.h"
#include "Network/VxServerEndpoints.h"
#include "Network/VxServerSettings.h"

#include "foundation/Date.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"

#include <cstdio>
#include <filesystem>

namespace {

const char* const appIdMissingText = "The separation service's app id is not set.";

bool isWebAddress(const std::string& url)
{
    return url.starts_with("http://") || url.starts_with("https://");
}

// The extension of the address's path (query and fragment left out); empty when none.
std::string pathExtension(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = last.find_last_of('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

net::TransferHandlePtr failLater(std::string text, VxExtractManager::Failure failure)
{
    fnd::mainQueue().async([text = std::move(text), failure] { failure(text); });
    return std::make_shared<net::TransferHandle>();
}

} // namespace

const std::vector<std::string>& VxExtractManager::stemKeys(VxEditType extractType)
{
    static const std::vector<std::string> two = {"vocals", "accompaniment"};
    static const std::vector<std::string> six = {"vocals", "bass",   "drums",
                                                 "piano",  "guitar", "other"};
    static const std::vector<std::string> none;
    switch (extractType) {
    case VxEditType::extractVocal:
        return two;
    case VxEditType::extractBass:
        return six;
    default:
        return none;
    }
}

net::TransferHandlePtr
VxExtractManager::startExtract(const std::string& filePath, VxEditType extractType,
                               std::function<void(double)> progress,
                               std::function<void(const std::string&)> success, Failure failure)
{
    const std::string address =
        endpointUrl(extractType == VxEditType::extractBass ? VxEndpointRole::separationSixStems
                                                           : VxEndpointRole::separationTwoStems);
    if (address.empty()) return failLater(VxServerExchange::kNoAddressText, failure);
    const std::string appId = VxServerSettings::separationAppId();
    if (appId.empty()) return failLater(appIdMissingText, failure);

    const std::string boundary = "Boundary-" + fnd::makeUuid();
    const VxHeaders headers = {
        {"Content-Type", "multipart/form-data; boundary=----" + boundary},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "zh-CN,zh-Hans;q=0.9"},
        {"Origin", "file://"},
        {"Accept-Encoding", "gzip, deflate"},
    };
    net::MultipartForm form;
    NqeHttpClient::appendUploadFormParts(form, filePath, "mp3", appId);
    return NqeHttpClient::upload(address, headers, std::move(form), std::move(progress),
                                 [success, failure](fnd::Result<std::string> text) {
                                     fnd::log("response");
                                     const VxServerReply reply = VxServerExchange::readReply(text);
                                     if (reply.kind == VxServerReply::Kind::TransportError ||
                                         reply.kind == VxServerReply::Kind::ParseError)
                                         fnd::log("error== " + reply.failureText);
                                     if (reply.ok() && reply.data && reply.data->is_string())
                                         return success(reply.data->get<std::string>());
                                     if (reply.ok())
                                         return failure(reply.msg.value_or(kServerFailureText));
                                     failure(reply.failureText);
                                 });
}

net::TransferHandlePtr VxExtractManager::queryExtractTaskRequest(const std::string& taskId,
                                                                 VxEditType extractType,
                                                                 Stems success, Failure failure,
                                                                 std::function<void()> stillRunning,
                                                                 Failure taskFailed)
{
    return NqeHttpClient::shared()->postEncrypted(
        queryExtractTaskUrl(taskId), VxJson::object(),
        [extractType, success, failure, stillRunning,
         taskFailed](const std::optional<VxJson>& data) {
            if (data && data->is_object()) return parseStems(*data, extractType, success, failure);
            if (data && data->is_string()) {
                const auto text = data->get<std::string>();
                if (!text.empty()) return taskFailed ? taskFailed(text) : failure(text);
                fnd::log("queryExtractTaskRequest 继续等待...");
                if (stillRunning) stillRunning();
                return;
            }
            failure("error");
        },
        failure);
}

void VxExtractManager::sendSavedTask(const std::string& taskId)
{
    NqeHttpClient::shared()->postEncrypted(
        savedExtractTaskUrl(taskId), VxJson::object(),
        [taskId](const std::optional<VxJson>& data) {
            fnd::log("sendSavedTask data=" + (data ? data->dump() : std::string("null")));
            if (fnd::UserDefaults::standard().string(taskIdKey) == taskId) removeTaskId();
        },
        [](const std::string& message) { fnd::log("sendSavedTask failed: " + message); });
}

void VxExtractManager::parseStems(const VxJson& stems, VxEditType extractType, const Stems& success,
                                  const Failure& failure)
{
    const auto& keys = stemKeys(extractType);
    if (keys.empty() || !stems.is_object()) return failure(dataErrorText);
    std::vector<std::string> urls, names;
    for (const auto& key : keys) {
        const auto it = stems.find(key);
        if (it == stems.end()) continue;
        // A stem must be a web address: anything else is no stem to download.
        if (!it->is_string() || !isWebAddress(it->get<std::string>()))
            return failure(dataErrorText);
        urls.push_back(it->get<std::string>());
        names.push_back(key);
    }
    if (urls.size() != keys.size()) return failure(dataErrorText);
    success(urls, names);
}

net::TransferHandlePtr VxExtractManager::downloadStem(const VxFileModelPtr& fileModel,
                                                      const std::string& url,
                                                      const std::string& fileName,
                                                      VxMediaLength lengthOf,
                                                      std::function<void()> completion)
{
    const std::string encoded = percentEncodeQuery(url);
    const std::string stored = fileName + "." + pathExtension(encoded);
    return NqeHttpClient::shared()->downloadToDocuments(
        encoded, stored,
        [fileModel, fileName, lengthOf, completion](const std::string& path) {
            fnd::log("downLoadedPath == " + path);
            fileModel->filePath = path;
            fileModel->fileName = fileName;
            fileModel->totalTime = lengthOf(path);
            fileModel->startTime = 0.0;
            fileModel->endTime = fileModel->totalTime;
            completion();
        },
        [completion](const std::string& message) {
            fnd::log(message);
            completion();
        },
        [](const net::TransferProgress& p) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "totalUnitCount=%lld,completedUnitCount=%lld,fileTotalCount=%lld,"
                          "fractionCompleted=%g",
                          static_cast<long long>(p.total), static_cast<long long>(p.completed),
                          static_cast<long long>(p.total), p.fraction());
            fnd::log(line);
        });
}

void VxExtractManager::saveTaskId(const std::string& taskId)
{
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(taskIdKey, taskId);
    defaults.synchronize();
    defaults.setDouble(startTimeKey, fnd::nowSeconds());
    defaults.synchronize();
}

void VxExtractManager::removeTaskId()
{
    auto& defaults = fnd::UserDefaults::standard();
    defaults.removeObject(taskIdKey);
    defaults.removeObject(startTimeKey);
    defaults.synchronize();
}

std::string VxExtractManager::percentEncodeQuery(const std::string& address)
{
    static const std::string allowed = "!$&'()*+,-./:;=?@_~";
    std::string out;
    for (unsigned char c : address) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum || allowed.find(char(c)) != std::string::npos) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}
