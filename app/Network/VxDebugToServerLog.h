#pragma once

#include "Network/VxServerExchange.h"

#include <string>

// Diagnostic lines for the server's log endpoint, sent as plain JSON (no envelope). Nothing
// comes back to the caller; the reply is only printed. Main thread.
namespace VxDebugToServerLog {

// Sends {"tag": tag, "log_info": text} with the log parameters to the log endpoint.
void postLog(const std::string& tag, const std::string& text);
// Sends the fields with the log parameters as a JSON POST (whatever the method) and prints
// "value == " and the reply, or "error == " and the error.
void postJson(const std::string& address, const std::string& method, VxJson fields);

} // namespace VxDebugToServerLog
