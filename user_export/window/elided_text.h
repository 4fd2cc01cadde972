#pragma once
// Text from outside (a service's reply, a file name) shortened to what the window has
// room for, ending in "…". The batch program's log keeps the whole text.

#include <QFont>
#include <QString>

namespace user_export {

// Message boxes: at most this many characters, so that a box stays on the screen with
// its button.
inline constexpr int kMaxBoxCharacters = 600;

// At most `max_characters` characters (code points, a pair of surrogates is one), the
// last of them "…" when it had to be cut.
QString elided_characters(const QString& text, int max_characters = kMaxBoxCharacters);

// What fits in `max_lines` lines of `width` pixels when wrapped at word boundaries as a
// label wraps it, the last line ending in "…" when it had to be cut.
QString elided_lines(const QString& text, const QFont& font, int width, int max_lines);

}  // namespace user_export
