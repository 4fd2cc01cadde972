#include "batch/export_files.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

#include "core/outside_text.h"
#include "batch/target_failure.h"
#include "cloud/content_md5.h"
#include "core/export_file.h"
#include "core/mirror_file_state.h"
#include "core/whole_file.h"

namespace user_export::batch {

ExportFiles::ExportFiles(MirrorStore& store, QString folder, Progress& progress, bool dry_run)
    : store_(store),
      folder_(std::move(folder)),
      progress_(progress),
      dry_run_(dry_run),
      names_(store.record(), folder_, QString()) {}

void ExportFiles::note(const nlohmann::json& change, bool durable) {
    if (const auto failure = store_.note(change, durable)) throw TargetUnwritable(folder_, failure->reason);
}

QString ExportFiles::file_of(const ExportKey& key) const {
    const MirroredExport* entry = store_.record().find(key);
    return entry ? entry->file : key.proposed;
}

const MirroredExport& ExportFiles::place(const ExportKey& key, Kind kind, const QString& wanted) {
    if (const MirroredExport* entry = store_.record().find(key)) return *entry;
    // Without a record of it, a file there is taken over only when it is this project's
    // export (or, for the combined file, an export at all); a plan never is.
    const auto is_its_export = [&](const QString& path) {
        if (kind == Kind::site_plan) return false;
        return kind == Kind::combined_export ? is_export(path) : is_export_of(path, key.project);
    };
    const FolderNames::Claimed file = names_.claim(wanted.isEmpty() ? key.proposed : wanted, is_its_export);
    MirroredExport placed;
    placed.file = file.name;
    if (kind == Kind::project_export) {
        // Named after the proposed name, not the given one: a foreign file at the export's
        // place does not move the photos elsewhere.
        placed.photo_folder = names_
                                  .claim(without_extension(key.proposed),
                                         [](const QString& path) {
                                             return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink();
                                         })
                                  .name;
    }
    placed.written = true;  // the names are given; no content of ours is known yet
    const QString path = QDir(folder_).filePath(file.name);
    if (file.adopted) {
        placed.md5 = file_md5(path);
        placed.size = std::uint64_t(QFileInfo(path).size());
        placed.modified_ms = modified_ms(path);
    }
    note(MirrorRecord::change(key, placed), false);
    return *store_.record().find(key);
}

MirroredExport ExportFiles::moved_beside(const ExportKey& key, MirroredExport entry) {
    const QString kept = entry.file;
    entry.file = names_.claim(key.proposed).name;
    entry.md5.clear();
    entry.pending.clear();
    progress_.always(QStringLiteral("%1 wurde hier verändert und bleibt; die neue Fassung steht in %2.")
                         .arg(plain_text(kept), plain_text(entry.file)));
    return entry;
}

std::optional<FileFailure> ExportFiles::write(const ExportKey& key, const QByteArray& bytes) {
    MirroredExport entry = place(key);
    const std::string_view content(bytes.constData(), std::size_t(bytes.size()));
    const std::string md5 = cloud::md5_base64(content);
    const FileLook look = mirror_file_state(QDir(folder_).filePath(entry.file), entry, md5);
    if (look.state == FileState::changed) entry = moved_beside(key, std::move(entry));
    if (dry_run_) {
        note(MirrorRecord::change(key, entry), false);
        return std::nullopt;
    }
    // Noted before the file is touched, so that a run ending in between leaves a file the
    // next one knows as its own.
    MirroredExport begun = entry;
    begun.pending.push_back(md5);
    note(MirrorRecord::change(key, begun), true);
    const QString path = QDir(folder_).filePath(entry.file);
    if (const QString reason = write_whole_file(path, content); !reason.isEmpty()) return write_failure(path, reason);
    entry.md5 = md5;
    entry.size = std::uint64_t(bytes.size());
    entry.modified_ms = modified_ms(path);
    entry.pending.clear();
    entry.written = true;
    note(MirrorRecord::change(key, entry), false);
    return std::nullopt;
}

}  // namespace user_export::batch
