/*
 * Answers a request for a rating with one fixed service log line.
 */
#include "services/ReviewPrompt.h"

#include "services/ServiceLog.h"

namespace services::ReviewPrompt {

void requestReview()
{
    ServiceLog::record("review-prompt", "request", "not shown");
}

} // namespace services::ReviewPrompt
