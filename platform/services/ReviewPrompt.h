#pragma once

namespace services {

// The store's rating prompt. The system decides whether a prompt appears; the stand-in never
// shows one and writes the request to the service log.
namespace ReviewPrompt {

void requestReview();

} // namespace ReviewPrompt
} // namespace services
