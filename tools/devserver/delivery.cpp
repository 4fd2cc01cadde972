#include "delivery.h"

#include <chrono>
#include <memory>
#include <thread>

namespace devserver {
namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Writes body[from, to) and tells whether the client is still there.
bool send_part(httplib::DataSink& sink, const std::string& body, std::size_t from, std::size_t to) {
    return from >= to || sink.write(body.data() + from, to - from);
}

}  // namespace

void deliver(httplib::Response& res, Reply reply, const std::optional<Fault>& fault) {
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
    if (!shaped) {
        res.set_content(reply.body, reply.content_type.c_str());
        return;
    }
    auto body = std::make_shared<std::string>(std::move(reply.body));
    const Fault f = *fault;
    res.set_content_provider(
        body->size(), reply.content_type.c_str(),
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
