#pragma once
// A loopback port in front of another one. While open it relays every connection to
// the port behind it; while closed nothing listens on it, so that a client's connect is
// refused as by a service that is down, but the port stays taken. It can also close by itself after a given number
// of connections, which refuses the requests that follow a first one that went through
// (a photo listing, say, and then the photos).

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackGate {
public:
    explicit LoopbackGate(int target_port);
    ~LoopbackGate();
    LoopbackGate(const LoopbackGate&) = delete;
    LoopbackGate& operator=(const LoopbackGate&) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Relays every connection from now on.
    void open() { set(-1); }
    // Relays `connections` more, then refuses; 0 refuses at once.
    void close_after(int connections) { set(connections); }

private:
    void set(int passes);
    void run();
    int bind_port(int port);
    bool listen_again();
    void refuse();

    int target_port_;
    int port_ = 0;
    int listener_ = -1;
    int held_ = -1;  // bound, not listening, while closed
    int wake_[2] = {-1, -1};

    std::mutex mutex_;
    std::condition_variable applied_;
    int wanted_passes_ = -1;  // -1: no bound
    long wanted_serial_ = 0;
    long applied_serial_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
