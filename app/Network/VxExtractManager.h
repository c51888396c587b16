#pragma once

#include "Common/VxAESUtilsDuration.h"
#include "Model/VxEditType.h"
#include "Model/VxFileModel.h"
#include "Network/VxServerExchange.h"

#include "net/TransferHandle.h"

#include <functional>
#include <string>
#include <vector>

// The client of the separation service: uploads a song, asks about its task until the stems
// are known, and downloads each stem into Documents. It keeps no state; the running task's id
// lives in the user defaults. Main thread only; completions arrive on the main queue. Every
// operation that talks to the service returns the handle that cancels it (its completions
// then get "cancelled", which callers that cancel simply ignore).
class VxExtractManager
{
public:
    VxExtractManager() = delete;

    using Failure = std::function<void(const std::string& message)>;
    // Download addresses and stem names, in stem order.
    using Stems = std::function<void(const std::vector<std::string>& urls,
                                     const std::vector<std::string>& names)>;

    static constexpr const char* taskIdKey = "extractTaskId";
    static constexpr const char* startTimeKey = "startExtractTime";
    static constexpr const char* dataErrorText = "Data error";

    // The stem keys of a split in stem order; empty for a type that is not a split.
    static const std::vector<std::string>& stemKeys(VxEditType extractType);

    // Uploads the file for the split (six stems for extractBass, two otherwise); success gets
    // the task id.
    static net::TransferHandlePtr startExtract(const std::string& filePath, VxEditType extractType,
                                               std::function<void(double)> progress,
                                               std::function<void(const std::string&)> success,
                                               Failure failure);
    // Neither completion runs while the task is still running; `stillRunning` (optional)
    // tells the caller that the reply came. The service's own failure text for the task goes
    // to `taskFailed` when one is given, else to `failure`.
    static net::TransferHandlePtr queryExtractTaskRequest(const std::string& taskId,
                                                          VxEditType extractType, Stems success,
                                                          Failure failure,
                                                          std::function<void()> stillRunning = {},
                                                          Failure taskFailed = {});
    // Tells the service about a task an earlier visit left; removes the saved id once the
    // service answered, while it is still that id.
    static void sendSavedTask(const std::string& taskId);
    // Every stem of the split with an http or https address, else "Data error".
    static void parseStems(const VxJson& stems, VxEditType extractType, const Stems& success,
                           const Failure& failure);
    // Downloads one stem into Documents as fileName + "." + the address's extension; on
    // success the model gets its filePath, fileName and times (from `lengthOf`). The completion
    // runs either way.
    static net::TransferHandlePtr downloadStem(const VxFileModelPtr& fileModel,
                                               const std::string& url, const std::string& fileName,
                                               VxMediaLength lengthOf,
                                               std::function<void()> completion);

    // Saves or removes the running task's id with its start time.
    static void saveTaskId(const std::string& taskId);
    static void removeTaskId();

    // The address with every byte outside the URL-query set percent-encoded.
    static std::string percentEncodeQuery(const std::string& address);
};
