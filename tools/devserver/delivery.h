#pragma once
// Sending a reply, bent by a fault where one applies: another status or body, a
// pause in mid-body, a connection closed in mid-body, a body sent in small pieces, or
// one byte flipped; and held to the rate of the line that all replies share.

#include <httplib.h>

#include <optional>

#include "backend.h"
#include "faults.h"
#include "shared_line.h"

namespace devserver {

void deliver(httplib::Response& res, Reply reply, const std::optional<Fault>& fault, SharedLine& line);

}  // namespace devserver
