#include "core/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <vector>

namespace user_export {
namespace {

// A small, strict INI reader: "[section]", "key = value", comment lines starting with
// ";" or "#". Values are taken literally (no list or escape syntax), as UTF-8.
std::map<QString, QString> read_ini_section(const QByteArray& content, const QString& section) {
    std::map<QString, QString> values;
    QString current;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || current != section) continue;
        values[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return values;
}

struct Key {
    const char* name;
    std::string cloud::CloudSettings::*field;
    bool endpoint;
    bool optional = false;  // absent or empty: the built-in value stays
};

const std::vector<Key>& keys() {
    static const std::vector<Key> table = {
        {"api_key", &cloud::CloudSettings::API_KEY, false},
        {"project_id", &cloud::CloudSettings::PROJECT_ID, false},
        {"bucket", &cloud::CloudSettings::BUCKET, false},
        {"account_domain", &cloud::CloudSettings::ACCOUNT_DOMAIN, false},
        {"auth_endpoint", &cloud::CloudSettings::auth_endpoint, true},
        {"firestore_endpoint", &cloud::CloudSettings::firestore_endpoint, true},
        {"storage_endpoint", &cloud::CloudSettings::storage_endpoint, true},
        // Later than the others: settings files written before it keep working.
        {"token_endpoint", &cloud::CloudSettings::token_endpoint, true, true},
    };
    return table;
}

// Each key of the table from `values` into `settings`; the names of those missing and
// the refusals of endpoints that are no usable address, in the table's order.
void read_keys(const std::map<QString, QString>& values, cloud::CloudSettings& settings, QStringList& missing,
               QStringList& refused) {
    for (const Key& key : keys()) {
        const auto it = values.find(QString::fromLatin1(key.name));
        if (it == values.end() || it->second.isEmpty()) {
            if (!key.optional) missing << QString::fromLatin1(key.name);
            continue;
        }
        QString value = it->second;
        if (key.endpoint) {
            while (value.endsWith('/')) value.chop(1);
            if (auto problem = cloud::endpoint_problem(value.toStdString())) {
                refused << QStringLiteral("%1: %2").arg(QString::fromLatin1(key.name),
                                                        QString::fromStdString(*problem));
                continue;
            }
        }
        settings.*key.field = value.toStdString();
    }
}

}  // namespace

QString settings_path() {
    const QString from_env = qEnvironmentVariable("USER_EXPORT_SETTINGS");
    if (!from_env.isEmpty()) return from_env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("user_export.ini"));
}

QString settings_template_path() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("user_export.ini.example"));
}

LoadedSettings load_settings(const QString& path, const QString& template_path) {
    LoadedSettings out;
    out.path = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.problem = QStringLiteral("Einstellungsdatei nicht gefunden: %1").arg(out.path);
        // A first start after installing: the template is what to copy and fill in.
        if (!template_path.isEmpty() && QFileInfo(template_path).isFile()) {
            out.problem += QStringLiteral("\nVorlage: %1").arg(QDir::toNativeSeparators(template_path));
        }
        return out;
    }
    cloud::CloudSettings settings;
    QStringList missing, refused;
    read_keys(read_ini_section(file.readAll(), QStringLiteral("cloud")), settings, missing, refused);

    QStringList problems;
    if (!missing.isEmpty()) {
        problems << QStringLiteral("Einstellungen fehlen (%1) in [cloud] von %2")
                        .arg(missing.join(QStringLiteral(", ")), out.path);
    }
    problems << refused;
    if (!problems.isEmpty()) {
        out.problem = problems.join('\n');
        return out;
    }
    out.settings = std::move(settings);
    return out;
}

}  // namespace user_export
