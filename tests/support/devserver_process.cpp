#include "devserver_process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "cloud/http_transfer.h"

namespace testing_support {
namespace fs = std::filesystem;

namespace {

fs::path make_temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "devserver-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The first line the child writes, within a generous bound.
std::string read_first_line(int fd) {
    std::string line;
    for (int waited_ms = 0; waited_ms < 20000;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready == 0) {
            waited_ms += 100;
            continue;
        }
        char c;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    throw std::runtime_error("devserver printed no port line (got \"" + line + "\")");
}

}  // namespace

DevServerProcess::DevServerProcess(std::vector<std::string> extra_args) : data_(make_temp_folder()) {
    fs::create_directories(data_ / "firestore" / kProjectId);
    fs::create_directories(data_ / "storage" / kBucket);
    write_file("config.json", json({{"apiKey", kApiKey}}).dump());

    std::vector<std::string> args = {DEVSERVER_PATH, "--data", data_.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Never outlive the test, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    try {
        const std::string line = read_first_line(out[0]);
        if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("unexpected first line: " + line);
        port_ = std::stoi(line.substr(5));
    } catch (...) {
        close(out[0]);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        fs::remove_all(data_);
        throw;
    }
    close(out[0]);
}

DevServerProcess::~DevServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(data_, ec);
}

std::string DevServerProcess::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

cloud::CloudSettings DevServerProcess::settings() const { return settings_for_port(port_); }

cloud::CloudSettings DevServerProcess::settings_for_port(int port) {
    const std::string base_url = "http://127.0.0.1:" + std::to_string(port);
    cloud::CloudSettings s;
    s.API_KEY = kApiKey;
    s.PROJECT_ID = kProjectId;
    s.BUCKET = kBucket;
    s.ACCOUNT_DOMAIN = kDomain;
    s.auth_endpoint = base_url;
    s.firestore_endpoint = base_url;
    s.storage_endpoint = base_url;
    s.token_endpoint = base_url;
    return s;
}

void DevServerProcess::write_file(const std::string& relative, const std::string& content) const {
    const fs::path path = data_ / fs::path(relative, fs::path::generic_format);
    fs::create_directories(path.parent_path());
    // Written aside and renamed, so that the server never reads half a file.
    const fs::path temporary = path.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    fs::rename(temporary, path);
}

void DevServerProcess::add_account(const std::string& email, const std::string& password, const std::string& uid,
                                   bool disabled) {
    accounts_.push_back({{"email", email}, {"password", password}, {"localId", uid}, {"disabled", disabled}});
    write_file("accounts.json", accounts_.dump());
}

void DevServerProcess::set_disabled(const std::string& email, bool disabled) {
    for (auto& account : accounts_) {
        if (account["email"] == email) account["disabled"] = disabled;
    }
    write_file("accounts.json", accounts_.dump());
}

void DevServerProcess::set_projects(const std::string& uid, const json& documents) const {
    write_file("firestore/" + std::string(kProjectId) + "/users/" + uid + "/projects.json",
               json({{"documents", documents}}).dump());
}

void DevServerProcess::put_object(const std::string& name, const std::string& bytes) const {
    write_file("storage/" + std::string(kBucket) + "/" + name, bytes);
}

std::string DevServerProcess::sign_in(const std::string& email, const std::string& password) const {
    cloud::HttpRequest r;
    r.method = "POST";
    r.url = base_url() + "/v1/accounts:signInWithPassword?key=" + kApiKey;
    r.headers = {"Content-Type: application/json"};
    r.body = json({{"email", email}, {"password", password}, {"returnSecureToken", true}}).dump();
    const auto response = cloud::perform(r);
    const json reply = json::parse(response.body);
    if (response.status != 200) throw std::runtime_error("test sign-in refused: " + response.body);
    return reply.at("idToken").get<std::string>();
}

json DevServerProcess::control(const std::string& method, const std::string& path, const std::string& body) const {
    cloud::HttpRequest r;
    r.method = method;
    r.url = base_url() + path;
    r.body = body;
    const auto response = cloud::perform(r);
    if (response.status != 200) throw std::runtime_error(method + " " + path + ": " + response.body);
    return json::parse(response.body);
}

json DevServerProcess::requests() const { return control("GET", "/__requests"); }
void DevServerProcess::clear_requests() const { control("DELETE", "/__requests"); }
void DevServerProcess::add_fault(const json& fault) const { control("POST", "/__faults", fault.dump()); }
void DevServerProcess::clear_faults() const { control("DELETE", "/__faults"); }

json only_request(const json& log, const std::string& path_prefix) {
    json found;
    int count = 0;
    for (const auto& r : log) {
        if (r["path"].get<std::string>().rfind(path_prefix, 0) == 0) {
            found = r;
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << "requests below " << path_prefix << " in " << log.dump(1);
    return found;
}

std::vector<std::string> header_names(const json& logged) {
    std::vector<std::string> names;
    for (const auto& h : logged["headers"]) names.push_back(h[0].get<std::string>());
    std::sort(names.begin(), names.end());
    return names;
}

std::string header_value(const json& logged, const std::string& name) {
    for (const auto& h : logged["headers"]) {
        if (strcasecmp(h[0].get<std::string>().c_str(), name.c_str()) == 0) return h[1].get<std::string>();
    }
    return {};
}

std::string base64_decode(const std::string& text) {
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const auto at = kAlphabet.find(c);
        if (at == std::string::npos) break;  // "=" padding
        buffer = (buffer << 6) | static_cast<unsigned>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

int unused_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

int refusing_loopback_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("no free loopback port");
    }
    return ntohs(addr.sin_port);  // the socket stays open, and the port taken, until the program ends
}

}  // namespace testing_support
