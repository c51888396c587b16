#include "Network/VxAESUtils.h"

#include "Network/EnvelopeCodec.h"

#include "foundation/Date.h"

#include <cmath>

namespace VxAESUtils {

std::optional<Bytes> decryptJavaServerAes(std::string_view text, std::string_view key)
{
    return EnvelopeCodec::decrypt(text, key);
}

std::string stringFromDate(fnd::Timestamp date)
{
    return stringWithDate(date, "yyyy-MM-dd");
}

std::string stringFromDateTime(fnd::Timestamp date)
{
    return stringWithDate(date, "yyyy-MM-dd HH:mm:ss");
}

std::string stringWithDate(fnd::Timestamp date, std::string_view format)
{
    return fnd::formatDate(date.secondsSince1970, format);
}

bool isSameDayWithOneDate(fnd::Timestamp one, fnd::Timestamp another)
{
    return stringFromDate(one) == stringFromDate(another);
}

bool dateEarlier(fnd::Timestamp one, fnd::Timestamp another)
{
    return one.secondsSince1970 < another.secondsSince1970;
}

std::string getNowTimeStamp()
{
    return timeStampText(fnd::nowSeconds());
}

std::string timeStampText(double secondsSince1970)
{
    return std::to_string(static_cast<long long>(std::floor(secondsSince1970)));
}

} // namespace VxAESUtils
