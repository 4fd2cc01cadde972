// Writes the demo: a devserver data folder with the demo account, its projects and
// photos, and the settings file that points the program at a devserver on a port.
//
//   demo_data --data DIR [--small]      the data folder (photos already there are kept)
//   demo_data --ini FILE --port N       the settings file for a devserver on 127.0.0.1:N
//   demo_data --account                 prints the demo's user name and password
//
// Both may be given in one call.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "demo_account.h"
#include "demo_projects.h"
#include "photo_maker.h"

namespace fs = std::filesystem;
using demo_data::json;

namespace {

constexpr const char* kUsage =
    "usage: demo_data --data DIR [--small]\n"
    "       demo_data --ini FILE --port N\n"
    "       demo_data --account\n";

// Bump when the photos change, so that a folder from an older generator is redone.
constexpr const char* kPhotoVersion = "1";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written aside and renamed, so that a running devserver never reads half a file.
void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

void write_data(const fs::path& data, bool small) {
    write_file(data / "config.json", json({{"apiKey", demo_data::kApiKey}}).dump(2) + "\n");
    const json accounts = json::array({{{"email", demo_data::kEmail},
                                        {"password", demo_data::kPassword},
                                        {"localId", demo_data::kUid},
                                        {"disabled", false},
                                        {"displayName", "Demo"}}});
    write_file(data / "accounts.json", accounts.dump(2) + "\n");
    const fs::path user = data / "firestore" / demo_data::kProjectId / "users" / demo_data::kUid;
    write_file(user / "projects.json", demo_data::project_listing().dump() + "\n");

    const fs::path bucket = data / "storage" / demo_data::kBucket;
    const fs::path stamp = data / ".photos";
    const std::string wanted_stamp = std::string(small ? "small " : "full ") + kPhotoVersion + "\n";
    const bool keep_existing = read_file(stamp) == wanted_stamp;

    const auto list = demo_data::photos(small);
    std::set<fs::path> expected;
    int made = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const auto& photo : list) {
        const fs::path file = bucket / fs::path(demo_data::object_name(photo.project, photo.file));
        expected.insert(file);
        if (!photo.text.empty()) {
            write_file(file, photo.text);
            continue;
        }
        std::error_code ec;
        if (keep_existing && fs::file_size(file, ec) > 0 && !ec) continue;
        std::cout << "Erzeuge Foto " << photo.project << "/" << photo.file << " (" << photo.width << "×" << photo.height
                  << ")" << std::endl;
        const std::string jpeg = photo_maker::make_jpeg(photo.width, photo.height, photo.seed, small ? 80 : 92);
        if (jpeg.empty()) throw std::runtime_error("photo_maker failed for " + photo.file);
        write_file(file, jpeg);
        ++made;
    }

    // Objects that an earlier generator left behind would show up as extra photos.
    if (fs::exists(bucket)) {
        std::vector<fs::path> stale;
        for (const auto& entry : fs::recursive_directory_iterator(bucket)) {
            if (entry.is_regular_file() && !expected.count(entry.path())) stale.push_back(entry.path());
        }
        for (const auto& p : stale) fs::remove(p);
    }
    write_file(stamp, wanted_stamp);

    if (made > 0) {
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%d Foto(s) erzeugt in %.1f s.\n", made, seconds);
    }
}

void write_ini(const fs::path& file, int port) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string ini;
    ini += "; Demo-Einstellungen: der lokale devserver auf Port " + std::to_string(port) + ".\n";
    ini += "; Von tools/run-demo.sh bei jedem Start neu geschrieben.\n";
    ini += "; Vorlage fuer echte Cloud-Projekte: user_export.ini.example\n\n";
    ini += "[cloud]\n";
    ini += std::string("api_key = ") + demo_data::kApiKey + "\n";
    ini += std::string("project_id = ") + demo_data::kProjectId + "\n";
    ini += std::string("bucket = ") + demo_data::kBucket + "\n";
    ini += std::string("account_domain = ") + demo_data::kAccountDomain + "\n";
    ini += "auth_endpoint = " + base + "\n";
    ini += "firestore_endpoint = " + base + "\n";
    ini += "storage_endpoint = " + base + "\n";
    ini += "token_endpoint = " + base + "\n";
    write_file(file, ini);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path data, ini;
    int port = 0;
    bool small = false;
    bool account = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--data" && has_value) {
            data = argv[++i];
        } else if (arg == "--ini" && has_value) {
            ini = argv[++i];
        } else if (arg == "--port" && has_value) {
            try {
                port = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                port = 0;
            }
        } else if (arg == "--small") {
            small = true;
        } else if (arg == "--account") {
            account = true;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if ((data.empty() && ini.empty() && !account) || (!ini.empty() && (port <= 0 || port > 65535))) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        if (!data.empty()) {
            if (!photo_maker::start()) throw std::runtime_error("libvips did not start");
            write_data(data, small);
        }
        if (!ini.empty()) write_ini(ini, port);
        if (account) std::cout << demo_data::kUserName << " " << demo_data::kPassword << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "demo_data: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
