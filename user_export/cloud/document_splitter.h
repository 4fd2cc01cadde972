#pragma once
// A page of the project listing read as it arrives, piece by piece: the text of each
// element of its "documents" is handed on as soon as its last byte is in, so that a page of
// hundreds of megabytes does not hold back its first project, and only the document being
// read is held. What lies around the documents (the page's object, its continuation token)
// is kept, with each document written as a placeholder, and checked as JSON when the page
// has ended.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace cloud {

// A document may hold at most 1 MiB in the store; its JSON text is larger (a typed value
// writes its kind beside it), but never by this much.
inline constexpr std::size_t kMaxDocumentTextBytes = std::size_t{64} << 20;
// What a page may hold beside its documents: a token and a few small members.
inline constexpr std::size_t kMaxPageFrameBytes = std::size_t{1} << 20;

class DocumentSplitter {
public:
    // `on_document(text)`: the JSON text of one element of "documents", in page order.
    explicit DocumentSplitter(std::function<void(std::string_view text)> on_document);

    // Throws ServiceError when a document or the rest of the page grows past its bound.
    void feed(std::string_view piece);

    // The page has ended: checks what lay around the documents as the page reader does and
    // fails with its messages; returns the page's continuation token (empty on the last).
    std::string finish();

private:
    void step(char c);
    void frame_char(char c);
    void element_char(char c);
    void begin_element(char c);
    void end_element();
    void append_to_element(std::string_view run);
    void keep_in_frame(char c);

    std::function<void(std::string_view)> on_document_;
    std::string frame_;    // the page without its documents, each a "0"
    std::string element_;  // the document being read
    std::string key_;      // the member name being read at the page's top level
    int depth_ = 0;        // of the whole page
    bool in_string_ = false;
    bool escaped_ = false;
    bool reading_key_ = false;
    bool expect_key_ = false;      // at the top level, the next string is a member's name
    bool documents_next_ = false;  // the member's value to come is "documents"'
    int documents_depth_ = 0;      // the depth inside the "documents" array, 0 outside it
    bool documents_seen_ = false;
    bool in_element_ = false;
    int element_depth_ = 0;  // the depth at which the element began
    bool scalar_element_ = false;
};

}  // namespace cloud
