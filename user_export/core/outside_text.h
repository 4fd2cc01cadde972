#pragma once
// Text from outside (a name from the account, a service's or the system's message) inside
// a line of ours: plain, bounded, in German quotes where it is a name.

#include <QString>
#include <string>

namespace user_export {

// How much of a text from outside a line quotes, in characters (code points).
inline constexpr qsizetype kMaxNameChars = 200;      // a name: a project, a file, a folder
inline constexpr qsizetype kMaxNoteChars = 300;      // a reason given in passing, an object's full name
inline constexpr qsizetype kMaxPathChars = 400;      // a path to a file or folder
inline constexpr qsizetype kMaxFailureChars = 1000;  // the text of a failure that ends an action

// `text` with every control character (line breaks, terminal escapes, bidirectional
// overrides) as "?", cut after `max_chars` characters with "…". The rule is the cloud
// layer's (cloud/quoted_text.h), which words the services' refusals with it: one rule
// for every line of both programs.
QString plain_text(const QString& text, qsizetype max_chars = kMaxNameChars);

// The same in German quotes: „Halle 3“.
QString quoted_name(const QString& text, qsizetype max_chars = kMaxNameChars);
QString quoted_name(const std::string& text, qsizetype max_chars = kMaxNameChars);

}  // namespace user_export
