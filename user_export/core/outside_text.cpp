/*
 * Bounds and quotes outside text through cloud::quoted_text; the plain form is the quoted one
 * without its marks.
 */
#include "core/outside_text.h"

#include <algorithm>

#include "cloud/quoted_text.h"

namespace user_export {

QString quoted_name(const std::string& text, qsizetype max_chars) {
    // A negative limit counts as 0; cast to size_t unchanged, it would become a huge one.
    return QString::fromStdString(cloud::quoted_text(text,
                                                     static_cast<std::size_t>(std::max<qsizetype>(0, max_chars))));
}

QString quoted_name(const QString& text, qsizetype max_chars) { return quoted_name(text.toStdString(), max_chars); }

QString plain_text(const QString& text, qsizetype max_chars) {
    // „ and “ are one UTF-16 unit each.
    const QString quoted = quoted_name(text, max_chars);
    return quoted.mid(1, quoted.size() - 2);
}

}  // namespace user_export
