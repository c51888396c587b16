#pragma once

#include "Network/SecurityCore.h"

#include "foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

// Decryption of server replies and stored endpoints. VxAESUtils is a namespace: the duration
// texts of the same name live in Common/VxAESUtilsDuration.h, the media's durations in
// Engine/VxMediaDuration.h.
namespace VxAESUtils {

using Bytes = net::Bytes;
using CCOperation = net::CipherOperation;

// The plain bytes of an envelope text; nothing when a step fails.
std::optional<Bytes> decryptJavaServerAes(std::string_view text, std::string_view key);

using SecurityCore::aes128Decrypt;
using SecurityCore::aes128Operation;
using SecurityCore::base64Decode;
using SecurityCore::char2Int;
using SecurityCore::urlDecode;

// Date texts in the local time zone.
std::string stringFromDate(fnd::Timestamp date);     // "yyyy-MM-dd"
std::string stringFromDateTime(fnd::Timestamp date); // "yyyy-MM-dd HH:mm:ss"
std::string stringWithDate(fnd::Timestamp date, std::string_view format);
// Whether year, month and day agree in the local calendar.
bool isSameDayWithOneDate(fnd::Timestamp one, fnd::Timestamp another);
// Whether the first is strictly earlier.
bool dateEarlier(fnd::Timestamp one, fnd::Timestamp another);

// The current Unix time in whole seconds, fraction dropped, as decimal text.
std::string getNowTimeStamp();
// The same for a given moment: 1700000000.9 gives "1700000000".
std::string timeStampText(double secondsSince1970);

} // namespace VxAESUtils
