/*
 * Takes the file name out of an object name, tests whether a name can stay inside its folder, and
 * numbers repeated names; claim() does not run the test itself.
 */
#include "core/photo_file_names.h"

namespace user_export {
namespace {

#ifdef _WIN32
constexpr bool kWindowsNames = true;
#else
constexpr bool kWindowsNames = false;
#endif

// Names that differ only in case name the same file on Windows, and on USB sticks and
// network shares on every platform.
QString name_key(const QString& name) { return name.toCaseFolded(); }

}  // namespace

QString photo_file_name(const std::string& object_name) {
    const auto slash = object_name.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? object_name : object_name.substr(slash + 1));
}

bool is_safe_file_name(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0'))) return false;
    if (kWindowsNames && (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))) return false;
    return true;
}

QString UniqueNames::claim(const QString& name) {
    QString candidate = name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts no extension: a repeated ".jpg" becomes ".jpg (2)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Counts from 2 on each call and passes over names already taken: after "a.jpg" and "a
    // (2).jpg", "A.jpg" becomes "A (3).jpg".
    for (int n = 2; taken_.contains(name_key(candidate)); ++n) {
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
    }
    taken_.insert(name_key(candidate));
    return candidate;
}

}  // namespace user_export
