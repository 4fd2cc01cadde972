#include "delivery.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace devserver {
namespace {

using Clock = std::chrono::steady_clock;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class TextBody : public BodySource {
public:
    explicit TextBody(std::string text) : text_(std::move(text)) {}
    std::optional<std::size_t> size() const override { return text_.size(); }
    std::size_t read(std::size_t offset, char* out, std::size_t length) override {
        if (offset >= text_.size()) return 0;
        const std::size_t n = std::min(length, text_.size() - offset);
        std::memcpy(out, text_.data() + offset, n);
        return n;
    }

private:
    std::string text_;
};

// `size` bytes of a file from `start`: the whole file, or the range a client asked for.
class FileBody : public BodySource {
public:
    FileBody(const std::filesystem::path& file, std::size_t start, std::size_t size)
        : in_(file, std::ios::binary), start_(start), size_(size) {}
    std::optional<std::size_t> size() const override { return size_; }
    std::size_t read(std::size_t offset, char* out, std::size_t length) override {
        if (offset >= size_) return 0;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(start_ + offset));
        in_.read(out, static_cast<std::streamsize>(std::min(length, size_ - offset)));
        return static_cast<std::size_t>(std::max<std::streamsize>(in_.gcount(), 0));
    }

private:
    std::ifstream in_;
    std::size_t start_;
    std::size_t size_;
};

// {"items": [ITEM,ITEM,...]} (or another member's name) with a given number of items, or without end, made as it is
// read: the items repeat with a fixed period, so any offset is found by arithmetic.
class ItemArrayBody : public BodySource {
public:
    ItemArrayBody(std::optional<std::uint64_t> count, const std::string& member, const std::string& item,
                  const std::optional<std::string>& next_page_token)
        : count_(count), period_(item + ",") {
        head_ = "{\"" + member + "\": [";
        tail_ = "]";
        if (next_page_token) tail_ += ", \"nextPageToken\": " + nlohmann::json(*next_page_token).dump();
        tail_ += "}";
    }

    std::optional<std::size_t> size() const override {
        if (!count_) return std::nullopt;
        // The last item has no comma after it.
        return head_.size() + items_length() + tail_.size();
    }

    std::size_t read(std::size_t offset, char* out, std::size_t length) override {
        std::size_t written = 0;
        while (written < length) {
            const std::size_t at = offset + written;
            const std::size_t n = piece_at(at, out + written, length - written);
            if (n == 0) break;
            written += n;
        }
        return written;
    }

private:
    std::size_t items_length() const {
        return *count_ == 0 ? 0 : static_cast<std::size_t>(*count_) * period_.size() - 1;
    }

    // Copies what lies at `at` up to the end of its part (head, items, tail).
    std::size_t piece_at(std::size_t at, char* out, std::size_t length) const {
        if (at < head_.size()) return copy(head_, at, out, length);
        std::size_t in_items = at - head_.size();
        if (count_ && in_items >= items_length()) return copy(tail_, in_items - items_length(), out, length);
        std::size_t limit = length;
        if (count_) limit = std::min(limit, items_length() - in_items);
        std::size_t written = 0;
        while (written < limit) {
            const std::size_t phase = (in_items + written) % period_.size();
            const std::size_t n = std::min(limit - written, period_.size() - phase);
            std::memcpy(out + written, period_.data() + phase, n);
            written += n;
        }
        return written;
    }

    static std::size_t copy(const std::string& part, std::size_t at, char* out, std::size_t length) {
        if (at >= part.size()) return 0;
        const std::size_t n = std::min(length, part.size() - at);
        std::memcpy(out, part.data() + at, n);
        return n;
    }

    std::optional<std::uint64_t> count_;
    std::string period_;
    std::string head_, tail_;
};

// How a faulted body goes out; all zero sends it as fast as the connection takes it.
struct Shape {
    std::optional<std::size_t> stall_after_bytes;
    int stall_ms = 0;
    std::optional<std::size_t> drop_after_bytes;
    std::size_t piece_bytes = 0;  // 0: pieces of the buffer's size
    int piece_interval_ms = 0;
    std::size_t rate_bytes_per_s = 0;
    std::optional<std::size_t> corrupt_byte;  // the body offset whose byte goes out flipped
    SharedLine* line = nullptr;               // shared by every reply
};

Shape shape_of(const std::optional<Fault>& fault, SharedLine& line) {
    Shape shape;
    if (line.bounded()) shape.line = &line;
    if (!fault) return shape;
    shape.corrupt_byte = fault->corrupt_byte;
    shape.stall_after_bytes = fault->stall_after_bytes;
    shape.stall_ms = fault->stall_ms;
    shape.drop_after_bytes = fault->drop_after_bytes;
    shape.piece_bytes = fault->trickle_bytes;
    shape.piece_interval_ms = fault->trickle_interval_ms;
    shape.rate_bytes_per_s = fault->rate_bytes_per_s;
    // At a given rate, pieces of a twentieth of a second keep the flow even.
    if (shape.rate_bytes_per_s > 0 && shape.piece_bytes == 0) {
        shape.piece_bytes = std::max<std::size_t>(1, shape.rate_bytes_per_s / 20);
    }
    return shape;
}

// Sends the body from `offset` to its end (for a body without end, until the client goes)
// in the given shape. False when the connection is to be closed: the client has gone, or
// the shape drops it.
bool send_shaped(httplib::DataSink& sink, BodySource& body, std::size_t offset, const Shape& shape) {
    static thread_local std::vector<char> buffer(1 << 18);
    const std::optional<std::size_t> size = body.size();
    const auto within = [&](std::size_t n) { return size ? std::min(n, *size) : n; };
    const Clock::time_point started = Clock::now();
    std::size_t sent = 0;  // by this call, for the rate
    // Sends up to `end` (none: the body's end) and says whether the connection may stay.
    const auto send_until = [&](std::optional<std::size_t> end) {
        while (!end || offset < *end) {
            std::size_t want = shape.piece_bytes > 0 ? std::min(shape.piece_bytes, buffer.size()) : buffer.size();
            if (shape.line) want = std::min(want, shape.line->piece_bytes());
            if (end) want = std::min(want, *end - offset);
            const std::size_t got = body.read(offset, buffer.data(), want);
            // A stored file that shrank meanwhile ends the connection short of its length.
            if (got == 0) return !size || offset >= *size;
            if (shape.corrupt_byte && *shape.corrupt_byte >= offset && *shape.corrupt_byte < offset + got) {
                buffer[*shape.corrupt_byte - offset] = static_cast<char>(~buffer[*shape.corrupt_byte - offset]);
            }
            if (shape.line) shape.line->carry(got);
            if (!sink.write(buffer.data(), got)) return false;
            offset += got;
            sent += got;
            if (shape.piece_interval_ms > 0) pause_ms(shape.piece_interval_ms);
            if (shape.rate_bytes_per_s > 0) {
                std::this_thread::sleep_until(started +
                                              std::chrono::microseconds(sent * 1'000'000 / shape.rate_bytes_per_s));
            }
        }
        return true;
    };
    if (shape.drop_after_bytes) {
        send_until(std::max(offset, within(*shape.drop_after_bytes)));
        return false;  // closes the connection before the body's end
    }
    if (shape.stall_after_bytes && offset <= *shape.stall_after_bytes) {
        if (!send_until(within(*shape.stall_after_bytes))) return false;
        pause_ms(shape.stall_ms);
    }
    return send_until(size);
}

bool shapes_the_body(const std::optional<Fault>& fault, const SharedLine& line) {
    return line.bounded() ||
           (fault && (fault->stall_after_bytes || fault->drop_after_bytes || fault->trickle_bytes > 0 ||
                      fault->rate_bytes_per_s > 0 || fault->corrupt_byte));
}

}  // namespace

void deliver(httplib::Response& res, Reply reply, const std::optional<Fault>& fault, SharedLine& line) {
    std::shared_ptr<BodySource> body = std::move(reply.source);
    if (!reply.file.empty()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(reply.file, ec);
        if (ec) {
            reply = Reply{};
            reply.status = 404;
            reply.content_type = "text/plain; charset=utf-8";
            reply.body = "Not Found";
        } else {
            body = std::make_shared<FileBody>(reply.file, static_cast<std::size_t>(reply.file_offset),
                                              static_cast<std::size_t>(reply.file_length.value_or(size)));
        }
    }
    for (const auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
    if (fault) {
        if (fault->status) reply.status = *fault->status;
        if (fault->body) {
            body.reset();
            reply.body = *fault->body;
            reply.content_type = fault->content_type;
        }
        if (fault->item_count || fault->endless_items) {
            body = std::make_shared<ItemArrayBody>(fault->item_count, fault->item_member, fault->item,
                                                   fault->next_page_token);
            reply.content_type = "application/json";
        }
        for (const auto& [name, value] : fault->headers) res.set_header(name.c_str(), value);
        if (fault->not_json) {
            body.reset();
            reply.body = "<html><body><h1>502 Bad Gateway</h1></body></html>";
            reply.content_type = "text/html";
        }
    }
    res.status = reply.status;
    const bool shaped = shapes_the_body(fault, line);
    if (!body) {
        // A small reply as it is; a large one sent from its own buffer rather than copied.
        if (!shaped && !(fault && fault->chunked) && reply.body.size() < (1u << 20)) {
            res.set_content(reply.body, reply.content_type.c_str());
            return;
        }
        body = std::make_shared<TextBody>(std::move(reply.body));
    }
    const Shape shape = shape_of(fault, line);
    const std::optional<std::size_t> size = body->size();
    if ((fault && fault->chunked) || !size) {
        // Pieces of 64 KiB (or of trickle_bytes), the length known only when the last has gone.
        Shape pieces = shape;
        if (pieces.piece_bytes == 0) pieces.piece_bytes = 65536;
        res.set_chunked_content_provider(reply.content_type.c_str(),
                                         [body, pieces](std::size_t offset, httplib::DataSink& sink) {
                                             if (!send_shaped(sink, *body, offset, pieces)) return false;
                                             sink.done();
                                             return true;
                                         });
        return;
    }
    res.set_content_provider(*size, reply.content_type.c_str(),
                             [body, shape](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return send_shaped(sink, *body, offset, shape);
                             });
}

}  // namespace devserver
