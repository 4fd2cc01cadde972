// GET /v1/projects/{pid}/databases/(default)/documents/users/{uid}/projects
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "backend.h"
#include "page_token.h"

namespace devserver {
namespace {

constexpr const char* kPageTokenPrefix = "documents-after-";

// Where values lie in the listing file's text. The file is sent out as it stands, piece by
// piece: a listing of 100 000 points is 26 MB, and a document tree of it hundreds.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t skip_blanks(std::size_t i) const {
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\n' || text_[i] == '\r' || text_[i] == '\t')) ++i;
        return i;
    }

    // The end of the value that starts at `i`, or npos where the text breaks off.
    std::size_t value_end(std::size_t i) const {
        if (i >= text_.size()) return std::string_view::npos;
        if (text_[i] == '"') return string_end(i);
        if (text_[i] != '{' && text_[i] != '[') {
            while (i < text_.size() && std::string_view(",]} \n\r\t").find(text_[i]) == std::string_view::npos) ++i;
            return i;
        }
        int depth = 0;
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') {
                i = string_end(i);
                if (i == std::string_view::npos) return i;
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }

    // Calls on_member(key, value_begin, value_end) for each member of the object at `i`;
    // false where the text is no such object.
    template <class OnMember>
    bool members(std::size_t i, OnMember&& on_member) const {
        return items(i, '{', '}', [&](std::size_t begin, std::size_t& end) {
            const std::size_t key_end = string_end(begin);
            if (key_end == std::string_view::npos) return false;
            const json key = json::parse(text_.substr(begin, key_end - begin), nullptr, false);
            std::size_t at = skip_blanks(key_end);
            if (!key.is_string() || at >= text_.size() || text_[at] != ':') return false;
            at = skip_blanks(at + 1);
            end = value_end(at);
            if (end == std::string_view::npos) return false;
            on_member(key.get_ref<const std::string&>(), at, end);
            return true;
        });
    }

    // Calls on_element(begin, end) for each element of the array at `i`.
    template <class OnElement>
    bool elements(std::size_t i, OnElement&& on_element) const {
        return items(i, '[', ']', [&](std::size_t begin, std::size_t& end) {
            end = value_end(begin);
            if (end == std::string_view::npos) return false;
            on_element(begin, end);
            return true;
        });
    }

private:
    std::size_t string_end(std::size_t i) const {
        for (++i; i < text_.size(); ++i) {
            if (text_[i] == '\\') ++i;
            else if (text_[i] == '"') return i + 1;
        }
        return std::string_view::npos;
    }

    template <class OnItem>
    bool items(std::size_t i, char open, char close, OnItem&& on_item) const {
        i = skip_blanks(i);
        if (i >= text_.size() || text_[i] != open) return false;
        i = skip_blanks(i + 1);
        if (i < text_.size() && text_[i] == close) return true;
        for (;;) {
            std::size_t end = 0;
            if (!on_item(i, end)) return false;
            i = skip_blanks(end);
            if (i >= text_.size()) return false;
            if (text_[i] == close) return true;
            if (text_[i] != ',') return false;
            i = skip_blanks(i + 1);
        }
    }

    std::string_view text_;
};

struct Span {
    std::size_t begin, end;
};

// A listing file as it lies on disk; writing it anew gives another identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileIdentity> identify(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

}  // namespace

// The spans of the documents in the file, and of each one's bare project name (a name
// without "/", which the reply gives in full); a file that is no listing holds none.
struct Backend::ListingIndex {
    struct Document {
        Span whole;
        std::optional<Span> bare_name;  // the name's JSON text, quotes included
        std::string full_name;          // as the reply gives it, JSON text
    };
    std::optional<FileIdentity> file;
    std::shared_ptr<const MappedFile> text;
    std::vector<Document> documents;
};

std::shared_ptr<const Backend::ListingIndex> Backend::listing_index(const std::filesystem::path& file, bool first_page,
                                                                    const std::string& collection) {
    const std::optional<FileIdentity> identity = identify(file);
    if (!identity) return std::make_shared<const ListingIndex>();
    // A later page reuses the index its first page made, as long as the file is the same:
    // a listing of many pages reads and scans the whole file once, not once per page.
    if (!first_page) {
        std::lock_guard lock(listing_mutex_);
        const auto it = listing_indexes_.find(file);
        if (it != listing_indexes_.end() && it->second->file == identity) return it->second;
    }

    auto index = std::make_shared<ListingIndex>();
    index->file = identity;
    // Mapped, not read: the file's pages go out from the page cache as they are.
    index->text = std::make_shared<const MappedFile>(file.string());
    const std::string_view text(index->text->data(), index->text->size());
    const Scanner scan(text);
    const bool listing = scan.members(0, [&](const std::string& key, std::size_t begin, std::size_t) {
        if (key != "documents") return;
        index->documents.clear();
        const bool whole = scan.elements(begin, [&](std::size_t b, std::size_t e) {
            ListingIndex::Document document{{b, e}, std::nullopt, {}};
            scan.members(b, [&](const std::string& member, std::size_t vb, std::size_t ve) {
                if (member != "name") return;
                const json value = json::parse(text.substr(vb, ve - vb), nullptr, false);
                if (value.is_string() && value.get_ref<const std::string&>().find('/') == std::string::npos) {
                    document.bare_name = Span{vb, ve};
                    document.full_name = json(collection + value.get<std::string>()).dump();
                }
            });
            index->documents.push_back(std::move(document));
        });
        if (!whole) index->documents.clear();
    });
    if (!listing || text.size() != static_cast<std::size_t>(identity->size) ||
        scan.skip_blanks(scan.value_end(scan.skip_blanks(0))) != text.size()) {
        index->documents.clear();
    }
    std::lock_guard lock(listing_mutex_);
    listing_indexes_[file] = index;
    return index;
}

Reply Backend::list_documents(const IncomingRequest& request, const std::string& project_id, const std::string& uid) {
    const auto project_folder = options_.data / "firestore" / project_id;
    if (project_id.empty() || project_id.find("..") != std::string::npos ||
        !std::filesystem::is_directory(project_folder)) {
        return error_reply(404,
                           "The project " + project_id +
                               " does not exist or it does not contain an active Cloud Datastore or Cloud "
                               "Firestore database.",
                           "NOT_FOUND");
    }
    if (!request.has_header("Authorization")) {
        return error_reply(403, "Missing or insufficient permissions.", "PERMISSION_DENIED");
    }
    const Bearer bearer = bearer_of(request, "Bearer");
    if (bearer.kind != Bearer::Kind::user) {
        return error_reply(401,
                           "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                           "login cookie or other valid authentication credential.",
                           "UNAUTHENTICATED");
    }
    if (bearer.uid != uid) return error_reply(403, "Missing or insufficient permissions.", "PERMISSION_DENIED");

    // No pageSize (or 0) gives the service's default page; a larger one than the service's
    // largest gives its largest.
    std::size_t allowed = options_.default_page_size;
    if (request.has_param("pageSize")) {
        const auto size = whole_number(request.param("pageSize"));
        if (!size) return error_reply(400, "Invalid value at 'page_size'", "INVALID_ARGUMENT");
        if (*size > 0) allowed = *size;
    }
    const std::size_t limit = page_limit(std::min(allowed, kLargestDocumentPage));
    const std::optional<std::size_t> start = page_start(request.param("pageToken"), kPageTokenPrefix);
    if (!start) return error_reply(400, "Invalid page token.", "INVALID_ARGUMENT");
    const std::size_t offset = *start;

    const std::string collection = "projects/" + project_id + "/databases/(default)/documents/users/" + uid +
                                   "/projects/";
    const std::shared_ptr<const ListingIndex> index = listing_index(project_folder / "users" / uid / "projects.json",
                                                                    offset == 0, collection);
    const auto& documents = index->documents;
    const std::size_t end = std::min(documents.size(), offset + limit);

    // The page is sent from the mapped file as it stands, only the bare names replaced:
    // its first document goes out at once, however large the page.
    auto body = std::make_shared<PiecesBody>(index->text);
    body->add_text("{");
    if (offset < end) {
        body->add_text("\"documents\": [");
        for (std::size_t i = offset; i < end; ++i) {
            if (i > offset) body->add_text(", ");
            const ListingIndex::Document& document = documents[i];
            if (!document.bare_name) {
                body->add_span(document.whole.begin, document.whole.end);
            } else {
                body->add_span(document.whole.begin, document.bare_name->begin);
                body->add_text(document.full_name);
                body->add_span(document.bare_name->end, document.whole.end);
            }
        }
        body->add_text("]");
    }
    if (end < documents.size()) {
        body->add_text(offset < end ? ", " : "");
        body->add_text("\"nextPageToken\": \"" + page_token(kPageTokenPrefix, end) + "\"");
    }
    body->add_text("}");
    Reply reply;
    reply.source = std::move(body);
    return reply;
}

}  // namespace devserver
