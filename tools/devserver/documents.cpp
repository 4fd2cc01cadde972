// GET /v1/projects/{pid}/databases/(default)/documents/users/{uid}/projects
#include <algorithm>
#include <fstream>
#include <string_view>
#include <vector>

#include "backend.h"

namespace devserver {
namespace {

constexpr const char* kPageTokenPrefix = "documents-after-";

std::optional<std::size_t> whole_number(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoul(text));
}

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

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text;
    in.seekg(0, std::ios::end);
    text.resize(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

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
    const auto user = token_user(request, "Bearer");
    if (!user) {
        return error_reply(401,
                           "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                           "login cookie or other valid authentication credential.",
                           "UNAUTHENTICATED");
    }
    if (*user != uid) return error_reply(403, "Missing or insufficient permissions.", "PERMISSION_DENIED");

    std::size_t requested = 0;
    if (request.has_param("pageSize")) {
        const auto size = whole_number(request.param("pageSize"));
        if (!size) return error_reply(400, "Invalid value at 'page_size'", "INVALID_ARGUMENT");
        requested = *size;
    }
    std::size_t offset = 0;
    if (const std::string token = request.param("pageToken"); !token.empty()) {
        const auto at = token.rfind(kPageTokenPrefix, 0) == 0
                            ? whole_number(token.substr(std::string(kPageTokenPrefix).size()))
                            : std::nullopt;
        if (!at) return error_reply(400, "Invalid page token.", "INVALID_ARGUMENT");
        offset = *at;
    }

    // The spans of the documents in the file; a file that is no listing holds none.
    const std::string text = read_file(project_folder / "users" / uid / "projects.json");
    const Scanner scan(text);
    struct Span {
        std::size_t begin, end;
    };
    std::vector<Span> documents;
    const bool listing = scan.members(0, [&](const std::string& key, std::size_t begin, std::size_t) {
        if (key != "documents") return;
        documents.clear();
        if (!scan.elements(begin, [&](std::size_t b, std::size_t e) { documents.push_back({b, e}); }))
            documents.clear();
    });
    if (!listing || scan.skip_blanks(scan.value_end(scan.skip_blanks(0))) != text.size()) documents.clear();

    const std::string collection = "projects/" + project_id + "/databases/(default)/documents/users/" + uid +
                                   "/projects/";
    const std::size_t limit = page_limit(requested);
    const std::size_t end = limit == 0 ? documents.size() : std::min(documents.size(), offset + limit);

    Reply reply;
    reply.body = "{";
    if (offset < end) {
        reply.body.reserve(documents[end - 1].end - documents[offset].begin + 1024);
        reply.body += "\"documents\": [";
        for (std::size_t i = offset; i < end; ++i) {
            if (i > offset) reply.body += ", ";
            // A bare project name in the file stands for the full document name.
            std::optional<Span> name;
            scan.members(documents[i].begin, [&](const std::string& key, std::size_t b, std::size_t e) {
                if (key == "name") name = Span{b, e};
            });
            std::string full_name;
            if (name) {
                const json value = json::parse(std::string_view(text).substr(name->begin, name->end - name->begin),
                                               nullptr, false);
                if (value.is_string() && value.get_ref<const std::string&>().find('/') == std::string::npos) {
                    full_name = json(collection + value.get<std::string>()).dump();
                }
            }
            if (full_name.empty()) {
                reply.body.append(text, documents[i].begin, documents[i].end - documents[i].begin);
            } else {
                reply.body.append(text, documents[i].begin, name->begin - documents[i].begin);
                reply.body += full_name;
                reply.body.append(text, name->end, documents[i].end - name->end);
            }
        }
        reply.body += "]";
    }
    if (end < documents.size()) {
        reply.body += offset < end ? ", " : "";
        reply.body += "\"nextPageToken\": \"" + std::string(kPageTokenPrefix) + std::to_string(end) + "\"";
    }
    reply.body += "}";
    return reply;
}

}  // namespace devserver
