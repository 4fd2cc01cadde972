#include "cloud/document_splitter.h"

#include "cloud/cloud_error.h"
#include "cloud/reply_json.h"

namespace cloud {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Whether a member name, as its JSON text with the quotes, names "documents".
bool names_documents(const std::string& key) {
    if (key == "\"documents\"") return true;
    if (key.find('\\') == std::string::npos) return false;  // an escape may spell it
    const json name = json::parse(key, nullptr, false);
    return name.is_string() && name.get<std::string>() == "documents";
}

}  // namespace

DocumentSplitter::DocumentSplitter(std::function<void(std::string_view)> on_document)
    : on_document_(std::move(on_document)) {}

void DocumentSplitter::feed(std::string_view piece) {
    for (std::size_t at = 0; at < piece.size();) {
        // Inside a document, runs of characters that change nothing are taken at once.
        if (in_element_ && !scalar_element_ && !escaped_) {
            const std::size_t end = piece.find_first_of(in_string_ ? "\"\\" : "\"{}[]", at);
            const std::size_t run = (end == std::string_view::npos ? piece.size() : end) - at;
            if (run > 0) {
                append_to_element(piece.substr(at, run));
                at += run;
                continue;
            }
        }
        step(piece[at++]);
    }
}

void DocumentSplitter::append_to_element(std::string_view run) {
    if (run.size() > kMaxDocumentTextBytes - element_.size()) {
        throw ServiceError(
            "Der Dokumentenspeicher liefert ein Projektdokument von mehr als 64 MiB; die Liste wurde abgebrochen.");
    }
    element_ += run;
}

void DocumentSplitter::step(char c) {
    if (in_element_) {
        element_char(c);
    } else {
        frame_char(c);
    }
}

void DocumentSplitter::keep_in_frame(char c) {
    if (frame_.size() >= kMaxPageFrameBytes) {
        throw ServiceError(
            "Der Dokumentenspeicher liefert neben den Projekten mehr als 1 MiB auf einer Seite; die Liste wurde "
            "abgebrochen.");
    }
    frame_ += c;
}

void DocumentSplitter::frame_char(char c) {
    if (in_string_) {
        keep_in_frame(c);
        if (reading_key_) key_ += c;
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            in_string_ = false;
            if (reading_key_) {
                reading_key_ = false;
                documents_next_ = names_documents(key_);
            }
        }
        return;
    }
    if (documents_depth_ > 0 && depth_ == documents_depth_ && !is_blank(c) && c != ',' && c != ']') {
        begin_element(c);
        return;
    }
    keep_in_frame(c);
    if (is_blank(c) || c == ':') return;
    // The first character of a top-level member's value decides whether it is the
    // documents' array.
    const bool value_of_documents = documents_next_ && depth_ == 1;
    documents_next_ = false;
    switch (c) {
        case '"':
            in_string_ = true;
            if (depth_ == 1 && expect_key_) {
                reading_key_ = true;
                key_ = "\"";
                expect_key_ = false;
            }
            break;
        case '{':
        case '[':
            ++depth_;
            if (depth_ == 1 && c == '{') expect_key_ = true;
            if (value_of_documents && c == '[') {
                // The pages of the store hold one list of documents; a second would replace
                // what was handed on already.
                if (documents_seen_) throw ServiceError("Antwort mit doppeltem \"documents\".");
                documents_seen_ = true;
                documents_depth_ = depth_;
            }
            break;
        case '}':
        case ']':
            if (depth_ == documents_depth_) documents_depth_ = 0;
            --depth_;
            break;
        case ',':
            if (depth_ == 1) expect_key_ = true;
            break;
        default: break;
    }
}

void DocumentSplitter::begin_element(char c) {
    in_element_ = true;
    element_.clear();
    element_depth_ = depth_;
    scalar_element_ = c != '{' && c != '[' && c != '"';
    keep_in_frame('0');
    element_char(c);
}

void DocumentSplitter::element_char(char c) {
    if (scalar_element_) {
        if (is_blank(c) || c == ',' || c == ']' || c == '}') {
            end_element();
            frame_char(c);
            return;
        }
    }
    append_to_element(std::string_view(&c, 1));
    if (scalar_element_) return;
    if (in_string_) {
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            in_string_ = false;
            if (depth_ == element_depth_) end_element();  // a text as the element
        }
        return;
    }
    if (c == '"') {
        in_string_ = true;
    } else if (c == '{' || c == '[') {
        ++depth_;
    } else if ((c == '}' || c == ']') && --depth_ == element_depth_) {
        end_element();
    }
}

void DocumentSplitter::end_element() {
    in_element_ = false;
    on_document_(element_);
    // A large document's buffer is not kept for the small ones after it.
    if (element_.capacity() > (std::size_t{1} << 20)) std::string().swap(element_);
}

std::string DocumentSplitter::finish() {
    if (in_element_ && scalar_element_) end_element();
    if (in_element_ || in_string_) throw ServiceError("Antwort ist kein gültiges JSON.");
    // Around the documents, the page as the page reader would take it; the tree parser
    // would take a NUL byte for the end of the text, JSON allows none outside a string.
    if (frame_.find('\0') != std::string::npos) throw ServiceError("Antwort ist kein gültiges JSON.");
    const json page = parse_reply_json(frame_);
    require_object(page);
    if (const auto documents = page.find("documents"); documents != page.end() && !documents->is_array()) {
        throw ServiceError("Antwort mit ungültigem \"documents\".");
    }
    const auto token = page.find("nextPageToken");
    return token != page.end() && token->is_string() ? token->get<std::string>() : std::string();
}

}  // namespace cloud
