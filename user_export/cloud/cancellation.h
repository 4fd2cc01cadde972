#pragma once
// The user's request to stop what the window waits for. It reaches every transfer on
// every thread: a running one ends at its next progress report (libcurl reports at
// least every 100 ms here), a new one is not started. It holds until the next action
// of the user clears it.

#include "cloud/cloud_error.h"

namespace cloud {

inline constexpr const char* kCancelledText = "Abgebrochen.";

// A transfer ended because the user cancelled it.
class Cancelled : public ServiceError {
public:
    Cancelled() : ServiceError(kCancelledText) {}
};

// Any thread.
void request_cancel();
bool cancel_requested();
// At the start of an action of the user.
void clear_cancel();

}  // namespace cloud
