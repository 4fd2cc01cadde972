#include "delivery.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace devserver {
namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Writes body[from, to) and tells whether the client is still there.
bool send_part(httplib::DataSink& sink, const std::string& body, std::size_t from, std::size_t to) {
    return from >= to || sink.write(body.data() + from, to - from);
}

// Photos are several megabytes: they go out in pieces from one reused buffer, so
// serving many at once costs no large allocations.
void send_file(httplib::Response& res, const Reply& reply) {
    auto in = std::make_shared<std::ifstream>(reply.file, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(reply.file, ec);
    res.status = reply.status;
    if (!*in || ec) {
        res.status = 404;
        res.set_content("{}", "application/json");
        return;
    }
    res.set_content_provider(static_cast<std::size_t>(size), reply.content_type.c_str(),
                             [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 static thread_local std::vector<char> buffer(1 << 18);
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 const auto want = static_cast<std::streamsize>(std::min(length, buffer.size()));
                                 in->read(buffer.data(), want);
                                 const auto got = in->gcount();
                                 return got > 0 && sink.write(buffer.data(), static_cast<std::size_t>(got));
                             });
}

std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void deliver(httplib::Response& res, Reply reply, const std::optional<Fault>& fault) {
    if (!reply.file.empty()) {
        const bool shaped_or_replaced = fault &&
                                        (fault->status || fault->body || fault->not_json || fault->stall_after_bytes ||
                                         fault->drop_after_bytes || fault->trickle_bytes > 0 || fault->chunked);
        if (!shaped_or_replaced) {
            send_file(res, reply);
            return;
        }
        reply.body = read_whole(reply.file);
    }
    if (fault) {
        if (fault->status) reply.status = *fault->status;
        if (fault->body) {
            reply.body = *fault->body;
            reply.content_type = fault->content_type;
        }
        for (const auto& [name, value] : fault->headers) res.set_header(name.c_str(), value);
        if (fault->not_json) {
            reply.body = "<html><body><h1>502 Bad Gateway</h1></body></html>";
            reply.content_type = "text/html";
        }
    }
    res.status = reply.status;
    const bool shaped = fault && (fault->stall_after_bytes || fault->drop_after_bytes || fault->trickle_bytes > 0);
    if (fault && fault->chunked) {
        // Pieces of 64 KiB (or of trickle_bytes), the length known only when the last has gone.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        const std::size_t piece = fault->trickle_bytes > 0 ? fault->trickle_bytes : 65536;
        res.set_chunked_content_provider(reply.content_type.c_str(),
                                         [body, piece](std::size_t offset, httplib::DataSink& sink) {
                                             const std::size_t size = body->size();
                                             if (offset >= size) {
                                                 sink.done();
                                                 return true;
                                             }
                                             return send_part(sink, *body, offset, std::min(size, offset + piece));
                                         });
        return;
    }
    if (!shaped && reply.body.size() < (1u << 20)) {
        res.set_content(reply.body, reply.content_type.c_str());
        return;
    }
    // A large reply is sent from its own buffer rather than copied into the response.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    if (!shaped) {
        res.set_content_provider(body->size(), reply.content_type.c_str(),
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     return send_part(sink, *body, offset, std::min(body->size(), offset + length));
                                 });
        return;
    }
    const Fault f = *fault;
    res.set_content_provider(body->size(), reply.content_type.c_str(),
                             [body, f](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t size = body->size();
                                 if (f.drop_after_bytes) {
                                     send_part(sink, *body, offset, std::min(size, *f.drop_after_bytes));
                                     return false;  // closes the connection before the announced length
                                 }
                                 std::size_t at = offset;
                                 if (f.stall_after_bytes && at <= *f.stall_after_bytes) {
                                     const std::size_t until = std::min(size, *f.stall_after_bytes);
                                     if (!send_part(sink, *body, at, until)) return false;
                                     at = until;
                                     pause_ms(f.stall_ms);
                                 }
                                 const std::size_t step = f.trickle_bytes > 0 ? f.trickle_bytes : size;
                                 while (at < size) {
                                     const std::size_t until = std::min(size, at + step);
                                     if (!send_part(sink, *body, at, until)) return false;
                                     at = until;
                                     if (f.trickle_bytes > 0 && at < size) pause_ms(f.trickle_interval_ms);
                                 }
                                 return true;
                             });
}

}  // namespace devserver
