#pragma once
// Sending a reply, bent by a fault where one applies: another status or body, a
// pause in mid-body, a connection closed in mid-body, or a body sent in small pieces.

#include <httplib.h>

#include <optional>

#include "backend.h"
#include "faults.h"

namespace devserver {

void deliver(httplib::Response& res, Reply reply, const std::optional<Fault>& fault);

}  // namespace devserver
