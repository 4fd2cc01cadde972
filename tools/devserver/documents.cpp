// GET /v1/projects/{pid}/databases/(default)/documents/users/{uid}/projects
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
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

}  // namespace

// Named outside the anonymous namespace: the listing index, a member of Backend, holds them.
namespace listing_file {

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

}  // namespace listing_file

namespace {

using listing_file::FileIdentity;
using listing_file::Span;

std::optional<FileIdentity> identify(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

}  // namespace

// The documents of a listing file, found only as far as the pages asked for so far reach:
// the first page of a file of hundreds of megabytes goes out while the rest of the file has
// not been looked at. A file that is no listing holds none; one that breaks off ends where
// it breaks.
struct Backend::ListingIndex {
    struct Document {
        Span whole;
        std::optional<Span> bare_name;  // the name's JSON text, quotes included
        std::string full_name;          // as the reply gives it, JSON text
    };

    ListingIndex(std::optional<FileIdentity> identity, const std::filesystem::path& path, std::string collection)
        : file(identity), text(std::make_shared<const MappedFile>(path.string())), collection_(std::move(collection)) {
        if (identity && text->size() == static_cast<std::size_t>(identity->size)) next_ = first_element();
    }

    // Document `i`, scanned now where it was not yet; none past the last.
    std::optional<Document> document(std::size_t i) {
        std::lock_guard lock(mutex_);
        while (documents_.size() <= i && next_ != std::string_view::npos) scan_one();
        if (i < documents_.size()) return documents_[i];
        return std::nullopt;
    }

    const std::optional<FileIdentity> file;
    // Mapped, not read: the scan reads the file's pages from the page cache as they are.
    const std::shared_ptr<const MappedFile> text;

private:
    std::string_view view() const { return {text->data(), text->size()}; }

    // Where the first element of the top-level "documents" array starts; npos when there is
    // none or the file is no such object.
    std::size_t first_element() const {
        const Scanner scan(view());
        const std::string_view t = view();
        std::size_t i = scan.skip_blanks(0);
        if (i >= t.size() || t[i] != '{') return std::string_view::npos;
        for (i = scan.skip_blanks(i + 1); i < t.size() && t[i] == '"';) {
            const std::size_t key_end = scan.value_end(i);
            if (key_end == std::string_view::npos) return key_end;
            const json key = json::parse(t.substr(i, key_end - i), nullptr, false);
            std::size_t at = scan.skip_blanks(key_end);
            if (at >= t.size() || t[at] != ':') return std::string_view::npos;
            at = scan.skip_blanks(at + 1);
            if (key == "documents") {
                if (at >= t.size() || t[at] != '[') return std::string_view::npos;
                at = scan.skip_blanks(at + 1);
                return at < t.size() && t[at] == ']' ? std::string_view::npos : at;
            }
            const std::size_t end = scan.value_end(at);
            if (end == std::string_view::npos) return end;
            i = scan.skip_blanks(end);
            if (i < t.size() && t[i] == ',') i = scan.skip_blanks(i + 1);
        }
        return std::string_view::npos;
    }

    // Reads the element at next_ and moves next_ to the one after it (npos after the last).
    void scan_one() {
        const Scanner scan(view());
        const std::string_view t = view();
        const std::size_t begin = next_;
        const std::size_t end = scan.value_end(begin);
        next_ = std::string_view::npos;
        if (end == std::string_view::npos || t[begin] != '{') return;
        Document document{{begin, end}, std::nullopt, {}};
        scan.members(begin, [&](const std::string& member, std::size_t vb, std::size_t ve) {
            if (member != "name") return;
            const json value = json::parse(t.substr(vb, ve - vb), nullptr, false);
            if (value.is_string() && value.get_ref<const std::string&>().find('/') == std::string::npos) {
                document.bare_name = Span{vb, ve};
                document.full_name = json(collection_ + value.get<std::string>()).dump();
            }
        });
        documents_.push_back(std::move(document));
        const std::size_t after = scan.skip_blanks(end);
        if (after < t.size() && t[after] == ',') next_ = scan.skip_blanks(after + 1);
    }

    const std::string collection_;
    std::mutex mutex_;
    std::vector<Document> documents_;
    std::size_t next_ = std::string_view::npos;
};

namespace {

// One page of the listing, made as it is sent: each document's pieces are found when the
// bytes before them have gone out, and whether another page follows only at its end.
class DocumentPage : public BodySource {
public:
    DocumentPage(std::shared_ptr<Backend::ListingIndex> index, std::size_t first, std::size_t limit)
        : index_(std::move(index)), first_(first), limit_(limit), at_(first) {}

    std::optional<std::size_t> size() const override { return std::nullopt; }

    std::size_t read(std::size_t offset, char* out, std::size_t length) override {
        if (offset != sent_) return 0;  // sent front to back only
        std::size_t written = 0;
        while (written < length) {
            if (piece_ == pieces_.size() && !refill()) break;
            Piece& p = pieces_[piece_];
            const std::size_t size = p.from_file ? p.end - p.begin : p.text.size();
            const std::size_t n = std::min(length - written, size - in_piece_);
            if (!p.from_file) {
                std::memcpy(out + written, p.text.data() + in_piece_, n);
            } else if (index_->text->read_at(p.begin + in_piece_, out + written, n) != n) {
                break;  // the file was cut short meanwhile: the reply ends short
            }
            written += n;
            in_piece_ += n;
            if (in_piece_ == size) {
                ++piece_;
                in_piece_ = 0;
            }
        }
        sent_ += written;
        return written;
    }

private:
    struct Piece {
        std::string text;
        std::size_t begin = 0, end = 0;
        bool from_file = false;
    };
    enum class Part { head, documents, tail, done };

    void text(std::string t) { pieces_.push_back({std::move(t), 0, 0, false}); }
    void span(std::size_t begin, std::size_t end) {
        if (begin < end) pieces_.push_back({{}, begin, end, true});
    }

    // The next part's pieces; false after the last.
    bool refill() {
        pieces_.clear();
        piece_ = 0;
        in_piece_ = 0;
        switch (part_) {
            case Part::head:
                text("{");
                part_ = Part::tail;
                if (index_->document(first_)) {
                    text("\"documents\": [");
                    part_ = Part::documents;
                }
                break;
            case Part::documents:
                if (const auto document = at_ < first_ + limit_ ? index_->document(at_) : std::nullopt) {
                    if (at_ > first_) text(", ");
                    if (!document->bare_name) {
                        span(document->whole.begin, document->whole.end);
                    } else {
                        span(document->whole.begin, document->bare_name->begin);
                        text(document->full_name);
                        span(document->bare_name->end, document->whole.end);
                    }
                    ++at_;
                } else {
                    text("]");
                    part_ = Part::tail;
                }
                break;
            case Part::tail:
                if (at_ > first_ && at_ == first_ + limit_ && index_->document(at_)) {
                    text(", \"nextPageToken\": \"" + page_token(kPageTokenPrefix, at_) + "\"");
                }
                text("}");
                part_ = Part::done;
                break;
            case Part::done: return false;
        }
        return true;
    }

    std::shared_ptr<Backend::ListingIndex> index_;
    const std::size_t first_, limit_;
    std::size_t at_;  // the next document to send
    Part part_ = Part::head;
    std::vector<Piece> pieces_;
    std::size_t piece_ = 0, in_piece_ = 0;
    std::size_t sent_ = 0;
};

}  // namespace

std::shared_ptr<Backend::ListingIndex> Backend::listing_index(const std::filesystem::path& file, bool first_page,
                                                              const std::string& collection) {
    const std::optional<FileIdentity> identity = identify(file);
    // A later page goes on with the index its first page began, as long as the file is the
    // same: a listing of many pages scans the file once, not once per page.
    std::lock_guard lock(listing_mutex_);
    if (!first_page) {
        const auto it = listing_indexes_.find(file);
        if (it != listing_indexes_.end() && it->second->file == identity) return it->second;
    }
    auto index = std::make_shared<ListingIndex>(identity, file, collection);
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
    const std::shared_ptr<ListingIndex> index = listing_index(project_folder / "users" / uid / "projects.json",
                                                              offset == 0, collection);
    Reply reply;
    reply.source = std::make_shared<DocumentPage>(index, offset, limit);
    return reply;
}

}  // namespace devserver
