#pragma once
// The password of a batch run: never from the command line.

#include <optional>
#include <string>

namespace user_export::batch {

struct PasswordSource {
    std::optional<std::string> password;  // absent when `problem` says why
    std::string problem;                  // German
};

// USER_EXPORT_PASSWORD when it is set and not empty; otherwise asked on the controlling
// terminal (/dev/tty) with echo off, the prompt naming `user`.
PasswordSource obtain_password(const std::string& user);

// Overwrites the password's bytes before it is released.
void forget_password(std::string& password);

}  // namespace user_export::batch
