#pragma once
// What the batch's mirror has written into its target folder: for each project the name
// of its export file and of its photo folder, for each photo object the file that holds
// it, each with the size, MD5 and modification time it had when written. A name, once
// given, stays with its project or object; a file that no longer looks as written was
// changed by the user. core/mirror_store keeps it on disk.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace user_export {

struct MirroredFile {
    QString file;  // relative to the target folder, "/" between segments
    std::uint64_t size = 0;
    std::string md5;               // base64 of the binary MD5 of what was written
    std::int64_t modified_ms = 0;  // the file's modification time right after writing
    // MD5s of writes that were begun and not seen to end: the file may hold any of them.
    std::vector<std::string> pending;
    bool written = false;  // false: only a begun write is known, the file may not exist
    bool holds(const std::string& md5_base64) const;
};

struct MirroredExport : MirroredFile {
    // The folder beside a project's export that holds "fotos": its proposed name without
    // the extension, kept when the export moves; empty for other files (a plan).
    QString photo_folder;
};

struct MirroredPhoto : MirroredFile {
    std::string generation;  // the object's, when written
};

// An export is kept per project and per proposed name: a text report and a CSV of the
// same project are two files.
struct ExportKey {
    std::string project;
    QString proposed;
    bool operator==(const ExportKey&) const = default;
    bool operator<(const ExportKey& other) const {
        return project != other.project ? project < other.project : proposed < other.proposed;
    }
};

struct PhotoKey {
    QString folder;  // the photo folder, relative to the target folder
    std::string object;
    bool operator==(const PhotoKey&) const = default;
    bool operator<(const PhotoKey& other) const {
        return folder != other.folder ? folder < other.folder : object < other.object;
    }
};

class MirrorRecord {
public:
    const MirroredExport* find(const ExportKey& key) const;
    const MirroredPhoto* find(const PhotoKey& key) const;
    // The objects recorded in one photo folder.
    std::vector<std::string> objects_in(const QString& folder) const;
    // Whether a file, or a photo folder, of this relative path (as same_file_key sees it)
    // belongs to some project or object.
    bool is_given(const QString& relative_path) const;

    void put(const ExportKey& key, MirroredExport entry);
    void put(const PhotoKey& key, MirroredPhoto entry);

    // The record as JSON, and back; nullopt when the JSON is not a record.
    nlohmann::json to_json() const;
    static std::optional<MirrorRecord> from_json(const nlohmann::json& value);
    // One change as a line of the journal, and applied from one; false when the line is none.
    static nlohmann::json change(const ExportKey& key, const MirroredExport& entry);
    static nlohmann::json change(const PhotoKey& key, const MirroredPhoto& entry);
    bool apply(const nlohmann::json& change);

    // Entries of writes that never ended and whose file is not there: nothing to keep.
    void drop_unwritten(const std::function<bool(const QString& relative_path)>& exists);

private:
    void index(const QString& relative_path);
    std::map<ExportKey, MirroredExport> exports_;
    std::map<PhotoKey, MirroredPhoto> photos_;
    std::map<QString, int> given_;  // same_file_key of every file and photo folder named
};

}  // namespace user_export
