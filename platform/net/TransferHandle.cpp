/*
 * Records the cancellation before waking, so the woken side sees it.
 */
#include "net/TransferHandle.h"

namespace net {

void TransferHandle::cancel()
{
    wanted = true;
    if (wake) wake();
}

} // namespace net
