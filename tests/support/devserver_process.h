#pragma once
// A devserver of its own for a test: a fresh data folder, a free loopback port, the
// process ended and the folder removed when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cloud/cloud_settings.h"

namespace testing_support {

using json = nlohmann::ordered_json;

class DevServerProcess {
public:
    // `extra_args` such as {"--page-size", "1"}.
    explicit DevServerProcess(std::vector<std::string> extra_args = {});
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string base_url() const;
    const std::filesystem::path& data() const { return data_; }

    // Settings pointing at this server: key kApiKey, project kProjectId, bucket kBucket,
    // account domain kDomain.
    cloud::CloudSettings settings() const;
    // The same for a server already running on `port` (for a helper process).
    static cloud::CloudSettings settings_for_port(int port);
    static constexpr const char* kApiKey = "AIzaDevServerTestKey-000000000000000000";
    static constexpr const char* kProjectId = "demo-project";
    static constexpr const char* kBucket = "demo-bucket.appspot.com";
    static constexpr const char* kDomain = "vermessung.example";

    // A file below the data folder, parents created.
    void write_file(const std::string& relative, const std::string& content) const;
    void add_account(const std::string& email, const std::string& password, const std::string& uid,
                     bool disabled = false);
    // Disables or enables an account added before.
    void set_disabled(const std::string& email, bool disabled);
    // The user's project listing file ({"documents": [...]}); creates the project folder.
    void set_projects(const std::string& uid, const json& documents) const;
    // A photo object below storage/<bucket>/.
    void put_object(const std::string& name, const std::string& bytes) const;
    // An ID token for `uid`, taken through the sign-in (the account must exist).
    std::string sign_in(const std::string& email, const std::string& password) const;

    json requests() const;  // the request log
    void clear_requests() const;
    void add_fault(const json& fault) const;
    void clear_faults() const;

private:
    json control(const std::string& method, const std::string& path, const std::string& body = "") const;

    std::filesystem::path data_;
    pid_t pid_ = -1;
    int port_ = 0;
    json accounts_ = json::array();
};

// The one logged request whose path begins with `path_prefix`; fails the test otherwise.
json only_request(const json& log, const std::string& path_prefix);
// Header names of a logged request, sorted, in their sent spelling.
std::vector<std::string> header_names(const json& logged);
std::string header_value(const json& logged, const std::string& name);
std::string base64_decode(const std::string& text);

// A loopback port that was free a moment ago and on which nothing listens now.
int unused_loopback_port();
// A loopback port that refuses every connect: bound and never listened on, it stays this
// program's until it ends, so that no other server (another test's) can take it.
int refusing_loopback_port();

}  // namespace testing_support
