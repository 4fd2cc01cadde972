#pragma once
// Files of the batch tests: the settings file a run reads, and what a run wrote.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <string>

#include "window_fixture.h"

namespace testing_support {

// `bytes` as the whole file at `path`, its folder made first.
inline bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A settings file of these settings.
inline bool write_settings(const QString& path, const cloud::CloudSettings& s) {
    const std::string ini = "[cloud]\napi_key = " + s.API_KEY + "\nproject_id = " + s.PROJECT_ID +
                            "\nbucket = " + s.BUCKET + "\naccount_domain = " + s.ACCOUNT_DOMAIN +
                            "\nauth_endpoint = " + s.auth_endpoint + "\nfirestore_endpoint = " + s.firestore_endpoint +
                            "\nstorage_endpoint = " + s.storage_endpoint + "\ntoken_endpoint = " + s.token_endpoint +
                            "\n";
    return write_file(path, QByteArray::fromStdString(ini));
}

// A settings file that points every endpoint, the renewal's too, at `backend`.
inline bool write_settings(const QString& path, const Backend& backend) {
    return write_settings(path, backend.server.settings());
}

// The mirror's record of what a run wrote, kept in the target folder.
inline bool is_mirror_record(const QString& path) {
    return QFileInfo(path).fileName().startsWith(QLatin1String(".kontrollziele-spiegel."));
}

// Everything a run wrote in `folder` but its record, relative path -> bytes.
inline QMap<QString, QByteArray> files_below(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!is_mirror_record(path)) files.insert(QDir(folder).relativeFilePath(path), read_all(path));
    }
    return files;
}

}  // namespace testing_support
