#pragma once
// The services' refusals in German, each saying what to do: one table for the sign-in,
// the renewal of the sign-in, the project listing and the photo storage, used by the
// window and the batch program alike.

#include <optional>
#include <string>
#include <string_view>

#include "cloud/cloud_error.h"

namespace cloud {

enum class RefusingService { sign_in, renewal, documents, storage };

// The code a refusal's body names: the authentication service's message code (what
// comes before a " : " explanation), else the reason in its details ("API_KEY_INVALID"),
// else the status name ("PERMISSION_DENIED"), else its message as it stands. None for a
// body without an error object with such a member.
std::optional<std::string> refusal_code(std::string_view body);

// The line of the table for this refusal; none when neither the code nor the status has
// a row of its own.
std::optional<ServiceRefusal> known_refusal(RefusingService service, long status, const std::string& body);

// The failure to raise for a reply with a status outside 200-299: the table's line; for a
// code without a row a German lead sentence with the code in quotes; HttpError with the
// status text when the body names no code.
[[noreturn]] void throw_refusal(RefusingService service, long status, std::string body, std::string retry_after = {});

}  // namespace cloud
