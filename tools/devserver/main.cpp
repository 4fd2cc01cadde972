// devserver: the local stand-in for the three cloud services, for tests and the demo.
// Listens on 127.0.0.1 only and prints "PORT <n>" as its first line. See README.md.
#include <httplib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "backend.h"
#include "delivery.h"
#include "faults.h"
#include "request_log.h"
#include "shared_line.h"

namespace {

using devserver::json;

constexpr const char* kUsage =
    "usage: devserver --data DIR [--port N] [--page-size N] [--default-page-size N] [--api-key KEY]\n"
    "                 [--faults FILE] [--token-lifetime SECONDS] [--latency-ms N] [--bandwidth BYTES_PER_S]\n";

// Each default stands when its flag is absent: port 0 lets the system pick a free port, and an
// empty faults_file loads nothing.
struct Options {
    devserver::BackendOptions backend;
    int port = 0;
    std::string faults_file;
    int latency_ms = 0;
    std::size_t bandwidth = 0;  // bytes per second of all reply bodies together; 0: no bound
};

// A whole number of at least `least`; throws otherwise.
long long count_at_least(const std::string& value, long long least) {
    std::size_t used = 0;
    const long long n = std::stoll(value, &used);
    // stoll stops at the first character it cannot use: "12x" gives 12 with used at 2 against a
    // size of 3, and is refused here.
    if (used != value.size() || n < least) throw std::invalid_argument(value);
    return n;
}

// Reads flags and values strictly in pairs. An unknown flag, a flag without a value, an exception
// from a number conversion or a missing --data gives false, on which main prints the usage and
// exits with 2.
bool parse_options(int argc, char** argv, Options& options) {
    bool have_data = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        try {
            if (arg == "--data") {
                options.backend.data = value;
                have_data = true;
            } else if (arg == "--port") {
                options.port = std::stoi(value);
            } else if (arg == "--page-size") {
                options.backend.page_size = static_cast<std::size_t>(count_at_least(value, 0));
            } else if (arg == "--default-page-size") {
                options.backend.default_page_size = static_cast<std::size_t>(count_at_least(value, 1));
            } else if (arg == "--latency-ms") {
                // Capped before the cast, since a count such as 3000000000 does not fit a 32-bit
                // int.
                options.latency_ms = static_cast<int>(std::min(count_at_least(value, 0), 1'000'000'000LL));
            } else if (arg == "--bandwidth") {
                options.bandwidth = static_cast<std::size_t>(count_at_least(value, 1));
            } else if (arg == "--api-key") {
                options.backend.api_key = value;
            } else if (arg == "--token-lifetime") {
                const long seconds = std::stol(value);
                if (seconds <= 0) return false;
                options.backend.token_lifetime = std::chrono::seconds(seconds);
            } else if (arg == "--faults") {
                options.faults_file = value;
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return have_data;
}

devserver::IncomingRequest incoming(const httplib::Request& req) {
    devserver::IncomingRequest in;
    in.method = req.method;
    const auto q = req.target.find('?');
    // Cut from the target as sent, so both parts stay percent-encoded: "/a?b=1" gives "/a" and
    // "b=1". Without a "?", q is npos and substr takes the whole target as the path.
    in.raw_path = req.target.substr(0, q);
    in.raw_query = q == std::string::npos ? "" : req.target.substr(q + 1);
    for (const auto& [key, value] : req.params) in.params.emplace(key, value);
    for (const auto& [name, value] : req.headers) {
        // httplib files the peer's address among the headers; no client sent those.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        in.headers.emplace_back(name, value);
    }
    in.body = req.body;
    return in;
}

// The request as a server that knows no ranges takes it.
devserver::IncomingRequest without_range(devserver::IncomingRequest in) {
    // Works on the by-value copy, so the caller's request keeps its header. Names keep the
    // sender's spelling, hence the lower-casing before the comparison; tolower is undefined for
    // negative values, hence the cast to unsigned char.
    std::erase_if(in.headers, [](const auto& header) {
        std::string name = header.first;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name == "range";
    });
    return in;
}

void reply_json(httplib::Response& res, const json& value, int status = 200) {
    res.status = status;
    // Logged paths and headers may hold bytes that are not UTF-8; dump would throw on them, while
    // this handler puts U+FFFD in their place.
    res.set_content(value.dump(2, ' ', false, json::error_handler_t::replace), "application/json");
}

// The control endpoints below /__: request log and faults.
bool handle_control(const devserver::IncomingRequest& in, devserver::RequestLog& log, devserver::FaultTable& faults,
                    httplib::Response& res) {
    // True means that res is filled, also with a 400 or 405, and the request is finished; false
    // leaves res untouched and lets the caller pass the request on to the backend.
    if (in.raw_path == "/__requests") {
        if (in.method == "GET") {
            reply_json(res, log.to_json());
        } else if (in.method == "DELETE") {
            log.clear();
            reply_json(res, json::object());
        } else {
            reply_json(res, {{"error", "GET or DELETE"}}, 405);
        }
        return true;
    }
    if (in.raw_path == "/__faults") {
        if (in.method == "GET") {
            reply_json(res, faults.to_json());
        } else if (in.method == "DELETE") {
            faults.clear();
            reply_json(res, json::object());
        } else if (in.method == "POST") {
            try {
                // An exception from the parse or from add becomes a 400 carrying its text instead
                // of leaving the handler.
                faults.add(json::parse(in.body));
                reply_json(res, faults.to_json());
            } catch (const std::exception& e) {
                reply_json(res, {{"error", e.what()}}, 400);
            }
        } else {
            reply_json(res, {{"error", "GET, POST or DELETE"}}, 405);
        }
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    // The handler below holds these objects by reference and runs on the server's worker threads,
    // so they are declared before the server and outlive it.
    devserver::Backend backend(options.backend);
    devserver::SharedLine line(options.bandwidth);
    devserver::RequestLog log;
    devserver::FaultTable faults;
    if (!options.faults_file.empty()) {
        try {
            std::ifstream in(options.faults_file, std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + options.faults_file);
            // Loaded before the port is bound, so a malformed file ends the process with 2 and no
            // PORT line appears.
            faults.add(json::parse(in));
        } catch (const std::exception& e) {
            std::cerr << "devserver: faults: " << e.what() << "\n";
            return 2;
        }
    }

    httplib::Server server;
    // Stalled and trickling replies each hold a worker; keep enough for the rest.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: an idle kept-alive connection would otherwise occupy one of the
    // 32 workers while it waits.
    server.set_keep_alive_max_count(1);
    const auto handler = [&](const httplib::Request& req, httplib::Response& res) {
        // A Range header is the storage route's to answer; httplib would otherwise cut
        // every reply to it on its own.
        const_cast<httplib::Request&>(req).ranges.clear();
        const devserver::IncomingRequest in = incoming(req);
        // Control requests return before the log and the delays, so reading the log adds no entry
        // to it and is not slowed by --latency-ms.
        if (handle_control(in, log, faults, res)) return;
        // Recorded before the sleeps, so a request is already in the log while its reply is held
        // back, and with its Range header even when the backend gets a copy without it.
        log.record(in);
        if (options.latency_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.latency_ms));
        const auto fault = faults.take(in.raw_path, in.raw_query);
        // Comes on top of the general latency: 200 ms there and 300 ms here hold the reply for at
        // least 500 ms.
        if (fault && fault->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
        devserver::deliver(res, backend.handle(fault && fault->ignore_range ? without_range(in) : in), fault, line);
    };
    // A "." would not match a line break, which a decoded path may contain; this class matches
    // every character, so no path misses the handler.
    const char* any = R"([\s\S]*)";
    server.Get(any, handler);
    server.Post(any, handler);
    server.Put(any, handler);
    server.Patch(any, handler);
    server.Delete(any, handler);

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    // Covers both ways of binding, as each leaves -1 in port on failure.
    if (port <= 0) {
        std::cerr << "devserver: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    // The port is already bound when it is announced. The flush is needed because stdout is
    // buffered when piped, and the call after it blocks until the server stops.
    std::printf("PORT %d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
