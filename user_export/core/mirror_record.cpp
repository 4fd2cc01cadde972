/*
 * Maps exports and photos to the files written for them, and turns those maps into JSON and back.
 * Beside the two maps, given_ counts how many entries use each file or folder name; put and
 * drop_unwritten change maps and counts together, and the two must stay in step. Loading a whole
 * record goes through apply, one entry at a time, so a stored record and a single journal line
 * pass the same path checks and rebuild the counts by way of put.
 */
#include "core/mirror_record.h"

#include <algorithm>

#include "core/photo_file_names.h"

namespace user_export {
namespace {

using json = nlohmann::json;

constexpr const char* kFormat = "kontrollziele-spiegel";
constexpr int kVersion = 1;

QString qtext(const json& value) { return QString::fromStdString(value.get<std::string>()); }

// `pending` and `written` are stored only when they differ from the defaults that read_file fills
// in, an empty list and true, so the two functions have to change together.
json file_json(const MirroredFile& f) {
    json out = {{"file", f.file.toStdString()}, {"size", f.size}, {"md5", f.md5}, {"modified", f.modified_ms}};
    if (!f.pending.empty()) out["pending"] = f.pending;
    if (!f.written) out["written"] = false;
    return out;
}

// Throws nlohmann's type_error or out_of_range where a member is missing or of another type.
void read_file(const json& in, MirroredFile& f) {
    f.file = qtext(in.at("file"));
    f.size = in.at("size").get<std::uint64_t>();
    f.md5 = in.at("md5").get<std::string>();
    f.modified_ms = in.at("modified").get<std::int64_t>();
    f.pending = in.value("pending", std::vector<std::string>{});
    f.written = in.value("written", true);
}

json export_json(const ExportKey& key, const MirroredExport& e) {
    json out = file_json(e);
    out["project"] = key.project;
    out["proposed"] = key.proposed.toStdString();
    out["photo_folder"] = e.photo_folder.toStdString();
    return out;
}

json photo_json(const PhotoKey& key, const MirroredPhoto& p) {
    json out = file_json(p);
    out["folder"] = key.folder.toStdString();
    out["object"] = key.object;
    out["generation"] = p.generation;
    return out;
}

std::pair<ExportKey, MirroredExport> read_export(const json& in) {
    MirroredExport e;
    read_file(in, e);
    e.photo_folder = qtext(in.at("photo_folder"));
    return {ExportKey{in.at("project").get<std::string>(), qtext(in.at("proposed"))}, std::move(e)};
}

std::pair<PhotoKey, MirroredPhoto> read_photo(const json& in) {
    MirroredPhoto p;
    read_file(in, p);
    p.generation = in.at("generation").get<std::string>();
    return {PhotoKey{qtext(in.at("folder")), in.at("object").get<std::string>()}, std::move(p)};
}

// A relative path that stays inside the target folder.
bool stays_inside(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return false;
    // split keeps empty parts, so a doubled or trailing slash puts an empty name to
    // is_safe_file_name as well.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (!is_safe_file_name(segment)) return false;
    }
    return true;
}

// Stores an entry and moves the name counts from its old version to the new one. names_of must
// yield the same names for an entry as when it was put, or the counts drift. Two exports sharing
// one photo folder give it a count of 2, so moving one of them to another folder leaves it at 1
// and still given.
template <class Map, class Entry>
void replace(Map& map, std::map<QString, int>& given, const typename Map::key_type& key, Entry entry,
             const auto& names_of) {
    if (const auto old = map.find(key); old != map.end()) {
        for (const QString& name : names_of(old->second)) {
            if (--given[same_file_key(name)] == 0) given.erase(same_file_key(name));
        }
    }
    // Counted before the move below, which may leave the entry's strings empty.
    for (const QString& name : names_of(entry)) ++given[same_file_key(name)];
    map.insert_or_assign(key, std::move(entry));
}

}  // namespace

bool MirroredFile::holds(const std::string& md5_base64) const {
    // An empty hash means the content is unknown; without this line it would match an entry whose
    // own md5 is empty.
    if (md5_base64.empty()) return false;
    return md5_base64 == md5 || std::find(pending.begin(), pending.end(), md5_base64) != pending.end();
}

// The pointer refers into the map: a later put under the same key changes what it shows, and it
// dangles once drop_unwritten removes the entry.
const MirroredExport* MirrorRecord::find(const ExportKey& key) const {
    const auto it = exports_.find(key);
    return it == exports_.end() ? nullptr : &it->second;
}

const MirroredPhoto* MirrorRecord::find(const PhotoKey& key) const {
    const auto it = photos_.find(key);
    return it == photos_.end() ? nullptr : &it->second;
}

std::vector<std::string> MirrorRecord::objects_in(const QString& folder) const {
    std::vector<std::string> objects;
    // Keys sort by folder first, and an empty object name sorts before all others, so the search
    // lands on the folder's first photo and the rest follow without a gap.
    for (auto it = photos_.lower_bound(PhotoKey{folder, {}}); it != photos_.end() && it->first.folder == folder; ++it) {
        objects.push_back(it->first.object);
    }
    return objects;
}

bool MirrorRecord::is_given(const QString& relative_path) const {
    return given_.contains(same_file_key(relative_path));
}

void MirrorRecord::put(const ExportKey& key, MirroredExport entry) {
    replace(exports_, given_, key, std::move(entry), [](const MirroredExport& e) {
        std::vector<QString> names{e.file};
        if (!e.photo_folder.isEmpty()) names.push_back(e.photo_folder);
        return names;
    });
}

void MirrorRecord::put(const PhotoKey& key, MirroredPhoto entry) {
    replace(photos_, given_, key, std::move(entry),
            [](const MirroredPhoto& p) { return std::vector<QString>{p.file}; });
}

void MirrorRecord::drop_unwritten(const std::function<bool(const QString&)>& exists) {
    // Keys are gathered first, because erasing the current element would break the loop over the
    // map.
    std::vector<ExportKey> exports;
    for (const auto& [key, e] : exports_) {
        if (!e.written && !exists(e.file)) exports.push_back(key);
    }
    std::vector<PhotoKey> photos;
    for (const auto& [key, p] : photos_) {
        if (!p.written && !exists(p.file)) photos.push_back(key);
    }
    const auto forget = [this](const QString& name) {
        if (--given_[same_file_key(name)] == 0) given_.erase(same_file_key(name));
    };
    // The names are released while the entry can still be read. An empty photo folder is skipped
    // because put never counted it.
    for (const ExportKey& key : exports) {
        forget(exports_.at(key).file);
        if (!exports_.at(key).photo_folder.isEmpty()) forget(exports_.at(key).photo_folder);
        exports_.erase(key);
    }
    for (const PhotoKey& key : photos) {
        forget(photos_.at(key).file);
        photos_.erase(key);
    }
}

// given_ is not written, since from_json rebuilds it. The maps' order makes equal records give
// equal arrays.
json MirrorRecord::to_json() const {
    json exports = json::array();
    for (const auto& [key, e] : exports_) exports.push_back(export_json(key, e));
    json photos = json::array();
    for (const auto& [key, p] : photos_) photos.push_back(photo_json(key, p));
    return {{"format", kFormat}, {"version", kVersion}, {"exports", exports}, {"photos", photos}};
}

std::optional<MirrorRecord> MirrorRecord::from_json(const json& value) {
    if (!value.is_object() || value.value("format", std::string()) != kFormat ||
        value.value("version", 0) != kVersion) {
        return std::nullopt;
    }
    MirrorRecord record;
    try {
        for (const json& e : value.at("exports")) {
            // The entry is wrapped to look like a journal line. One refused entry rejects the
            // whole record, so none is loaded in part.
            if (!record.apply({{"export", e}})) return std::nullopt;
        }
        for (const json& p : value.at("photos")) {
            if (!record.apply({{"photo", p}})) return std::nullopt;
        }
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return record;
}

json MirrorRecord::change(const ExportKey& key, const MirroredExport& entry) {
    return {{"export", export_json(key, entry)}};
}

json MirrorRecord::change(const PhotoKey& key, const MirroredPhoto& entry) {
    return {{"photo", photo_json(key, entry)}};
}

// put runs only after parsing and the path checks, so a refused line leaves the record as it was.
// A line with both members is applied as an export only.
bool MirrorRecord::apply(const json& change) {
    try {
        if (change.contains("export")) {
            auto [key, entry] = read_export(change.at("export"));
            // A file of several projects or a plan has no photo folder.
            if (!stays_inside(entry.file) || (!entry.photo_folder.isEmpty() && !stays_inside(entry.photo_folder))) {
                return false;
            }
            put(key, std::move(entry));
            return true;
        }
        if (change.contains("photo")) {
            auto [key, entry] = read_photo(change.at("photo"));
            if (!stays_inside(entry.file) || !stays_inside(key.folder)) return false;
            put(key, std::move(entry));
            return true;
        }
    } catch (const json::exception&) {
    }
    return false;
}

}  // namespace user_export
