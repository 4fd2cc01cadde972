#include "core/photo_file_names.h"

#include <QStringList>

namespace user_export {
namespace {

#ifdef _WIN32
constexpr bool kWindowsNames = true;
#else
constexpr bool kWindowsNames = false;
#endif

QString segment_key(const QString& segment) {
    QString key = segment.normalized(QString::NormalizationForm_C).toCaseFolded();
    while (key.endsWith(QLatin1Char('.')) || key.endsWith(QLatin1Char(' '))) key.chop(1);
    return key;
}

}  // namespace

QString same_file_key(const QString& name) {
    QStringList segments = name.split(QLatin1Char('/'));
    for (QString& segment : segments) segment = segment_key(segment);
    return segments.join(QLatin1Char('/'));
}

QString numbered_name(const QString& name, int n) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // In one pass: a "%2" in the name itself stays as it is.
    return QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), extension);
}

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
    for (int n = 2; taken(candidate); ++n) candidate = numbered_name(name, n);
    reserve(candidate);
    return candidate;
}

}  // namespace user_export
