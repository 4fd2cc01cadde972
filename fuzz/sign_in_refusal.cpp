// The body of a refused sign-in, as the authentication service (or anything in its place)
// sends it: the message code read from it and the line the sign-in card shows for it.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/sign_in.h"
#include "fuzz_check.h"
#include "window/sign_in_refusal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto code = cloud::sign_in_refusal_code(body);
    if (!code) return 0;  // the card shows the failure's own message

    const QString line = user_export::refusal_text(*code);
    FUZZ_CHECK(!line.isEmpty());
    const bool own_line = *code == "INVALID_LOGIN_CREDENTIALS" || *code == "TOO_MANY_ATTEMPTS_TRY_LATER" ||
                          *code == "USER_DISABLED";
    // Any other code is shown whole, after "Fehler: ", whatever it holds ("%1" included).
    if (!own_line) FUZZ_CHECK(line == QStringLiteral("Fehler: ") + QString::fromStdString(*code));
    return 0;
}
