#pragma once
// Where an official emulator that the test command started listens: the address that its
// start script exported, or why there is none.

#include <string>

namespace contract {

struct EmulatorEndpoint {
    std::string base;         // http://127.0.0.1:PORT; empty when there is none
    std::string failure;      // the emulator was installed but did not start: the test fails
    std::string no_emulator;  // nothing was installed or started: the test skips, in CI it fails
};

// From `variable` (FIREBASE_..._EMULATOR) and `variable`_FAILED, as tools/auth-emulator.sh
// and tools/storage-emulator.sh export them; `script` names the one that starts it.
EmulatorEndpoint emulator_endpoint(const std::string& variable, const std::string& script);

// CI=true, as CI services set it; "false", "0" and an empty value mean a local run.
bool in_ci();

}  // namespace contract

// In a fixture's SetUp: fails or skips the test when the emulator is missing.
#define CONTRACT_REQUIRE_EMULATOR(endpoint)                                                                  \
    do {                                                                                                     \
        if (!(endpoint).failure.empty()) FAIL() << "The emulator did not start: " << (endpoint).failure;     \
        if ((endpoint).base.empty()) {                                                                       \
            if (contract::in_ci()) FAIL() << "The contract test must run in CI: " << (endpoint).no_emulator; \
            GTEST_SKIP() << "\n*** CONTRACT TEST SKIPPED: " << (endpoint).no_emulator << ". ***\n";          \
        }                                                                                                    \
    } while (false)
