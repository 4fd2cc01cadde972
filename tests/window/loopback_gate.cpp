#include "loopback_gate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One relayed connection: bytes from the client go to the service and back.
struct Link {
    int client;
    int service;
    bool to_service = true;  // client -> service still flowing
    bool to_client = true;   // service -> client still flowing
};

// Moves what `from` has to `to`; false once that direction has ended.
bool pump(int from, int to) {
    char buffer[65536];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0 || !send_all(to, buffer, static_cast<std::size_t>(n))) {
        shutdown(to, SHUT_WR);
        return false;
    }
    return true;
}

}  // namespace

LoopbackGate::LoopbackGate(int target_port) : target_port_(target_port) {
    if (pipe(wake_) != 0) throw std::runtime_error("pipe failed");
    if (!listen_again()) throw std::runtime_error("gate: cannot listen");
    thread_ = std::thread([this] { run(); });
}

LoopbackGate::~LoopbackGate() {
    stop_ = true;
    const char c = 0;
    (void)!write(wake_[1], &c, 1);
    thread_.join();
    if (listener_ >= 0) close(listener_);
    if (held_ >= 0) close(held_);
    close(wake_[0]);
    close(wake_[1]);
}

// Both sockets share the port (SO_REUSEPORT), so that it can be held while the listener
// goes; the kernel gives a connect only to a socket that listens.
int LoopbackGate::bind_port(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in a = loopback(port);
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        return -1;
    }
    port_ = ntohs(a.sin_port);
    return fd;
}

bool LoopbackGate::listen_again() {
    if (held_ < 0) held_ = bind_port(port_);
    if (held_ < 0 || listen(held_, 64) != 0) return false;
    listener_ = std::exchange(held_, -1);
    return true;
}

// Closed, the port stays bound to a socket that does not listen: a connect is refused as by
// a service that is down, and no other server (another test's) can take the port meanwhile.
void LoopbackGate::refuse() {
    held_ = bind_port(port_);
    if (held_ < 0) throw std::runtime_error("gate: cannot hold the port");
    close(listener_);
    listener_ = -1;
}

void LoopbackGate::set(int passes) {
    std::unique_lock lock(mutex_);
    wanted_passes_ = passes;
    const long serial = ++wanted_serial_;
    const char c = 0;
    (void)!write(wake_[1], &c, 1);
    // Takes effect before the caller goes on, so that its next request meets it.
    applied_.wait(lock, [&] { return applied_serial_ >= serial; });
}

void LoopbackGate::run() {
    std::vector<Link> links;
    int passes = -1;
    while (!stop_) {
        {
            std::lock_guard lock(mutex_);
            if (applied_serial_ != wanted_serial_) {
                passes = wanted_passes_;
                if (passes == 0 && listener_ >= 0) {
                    refuse();
                } else if (passes != 0 && listener_ < 0 && !listen_again()) {
                    throw std::runtime_error("gate: cannot listen again");
                }
                applied_serial_ = wanted_serial_;
                applied_.notify_all();
            }
        }

        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
        if (listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
        const std::size_t first_link = watched.size();
        for (const Link& l : links) {
            watched.push_back({l.to_service ? l.client : -1, POLLIN, 0});
            watched.push_back({l.to_client ? l.service : -1, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), 200) <= 0) continue;

        if (watched[0].revents != 0) {
            char drain[64];
            (void)!read(wake_[0], drain, sizeof drain);
        }
        for (std::size_t i = 0; i < links.size(); ++i) {
            Link& l = links[i];
            if (watched[first_link + 2 * i].revents != 0) l.to_service = pump(l.client, l.service);
            if (watched[first_link + 2 * i + 1].revents != 0) l.to_client = pump(l.service, l.client);
        }
        for (auto it = links.begin(); it != links.end();) {
            if (it->to_service || it->to_client) {
                ++it;
                continue;
            }
            close(it->client);
            close(it->service);
            it = links.erase(it);
        }
        if (listener_ >= 0 && watched[1].revents != 0) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (passes > 0 && --passes == 0) refuse();
            const int service = connect_to(target_port_);
            if (service < 0) {
                close(client);
                continue;
            }
            links.push_back({client, service});
        }
    }
    for (const Link& l : links) {
        close(l.client);
        close(l.service);
    }
}

}  // namespace testing_support
