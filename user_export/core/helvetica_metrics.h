#pragma once
// The standard PDF font Helvetica as the plan files use it: text in WinAnsiEncoding and
// the advance widths of Helvetica's metrics, by which the files estimate how wide a label
// is. Characters outside WinAnsiEncoding (Cyrillic, CJK, emoji, …) are written as "?":
// the standard fonts carry no other glyphs, and a file that embeds no font cannot show them.

#include <QByteArray>
#include <QString>

namespace user_export {

// `text` in WinAnsiEncoding, one byte per character; "?" for a character it lacks and for
// a control character.
QByteArray to_win_ansi(const QString& text);

// The advance width of WinAnsiEncoded `text` in Helvetica at `size`, in the size's unit.
double helvetica_width(const QByteArray& win_ansi, double size);
inline double helvetica_width(const QString& text, double size) { return helvetica_width(to_win_ansi(text), size); }

}  // namespace user_export
