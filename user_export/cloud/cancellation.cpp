/*
 * Keeps one atomic flag for the whole process, so a cancel requested on one thread is seen by the
 * others.
 */
#include "cloud/cancellation.h"

#include <atomic>

namespace cloud {
namespace {

std::atomic<bool> cancelled{false};

}  // namespace

void request_cancel() { cancelled.store(true); }

bool cancel_requested() { return cancelled.load(); }

void clear_cancel() { cancelled.store(false); }

}  // namespace cloud
