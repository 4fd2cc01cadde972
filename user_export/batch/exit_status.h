#pragma once
// The exit status of a batch run.

namespace user_export::batch {

inline constexpr int kAllWritten = 0;
// Something failed and the rest was written; or the device took no more files.
inline constexpr int kSomeFailed = 1;
// Nothing written: usage, settings, sign-in, the choice of projects, the target folder.
inline constexpr int kRefused = 2;

}  // namespace user_export::batch
