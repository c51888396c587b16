/*
 * Raises a flag first, then wakes the transfer engine to find it.
 */
#include "net/HttpStream.h"

namespace net {

void HttpStream::cancel()
{
    cancelWanted = true;
    if (wake) wake();
}

void HttpStream::resume()
{
    resumeWanted = true;
    if (wake) wake();
}

} // namespace net
