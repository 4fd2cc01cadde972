/*
 * Sorts the environment into an address, a start failure or a reason for absence, and fills at
 * most one of the three fields. CONTRACT_REQUIRE_EMULATOR reads them in a test's SetUp and, with
 * in_ci, decides between running, failing and skipping.
 */
#include "emulator_endpoint.h"

#include <cstdlib>

namespace contract {

bool in_ci() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string value = ci;
    return !value.empty() && value != "false" && value != "0";
}

EmulatorEndpoint emulator_endpoint(const std::string& variable, const std::string& script) {
    EmulatorEndpoint endpoint;
    // An address wins over a `_FAILED` variable; an empty one counts as unset.
    if (const char* base = std::getenv(variable.c_str()); base != nullptr && *base != '\0') {
        endpoint.base = base;
        return endpoint;
    }
    if (const char* failed = std::getenv((variable + "_FAILED").c_str())) {
        endpoint.failure = failed;
        return endpoint;
    }
    endpoint.no_emulator = variable +
                           " is not set: npm could not install firebase-tools, or the emulator was not "
                           "started with eval \"$(bash " +
                           script + " start)\"";
    return endpoint;
}

}  // namespace contract
