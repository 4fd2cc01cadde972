// The nightly mirror of 1000 photos against a local backend that answers every request
// after 50 ms, as a real line does: the first run, which fetches every photo, and the
// second, over the same unchanged photos, which must cost one small request a photo and
// no download. Prints requests, bytes received and wall time of each run.
//
//   mirror_bench PATH/TO/user_export_batch [PHOTOS]

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

#include "cloud/http_transfer.h"
#include "cloud/reply_json.h"
#include "devserver_process.h"

namespace {

using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-spiegel";
constexpr const char* kPassword = "bench";
constexpr int kPhotoBytes = 200 * 1024;  // a small camera JPEG

// requests counts the whole log, while media, metadata and listings split up only the storage
// requests, so it can exceed their sum.
struct RunFigures {
    std::size_t requests = 0;
    std::size_t media = 0;
    std::size_t metadata = 0;
    std::size_t listings = 0;
    double bytes = 0;
    double seconds = 0;
    int status = -1;
};

std::string settings_text(const cloud::CloudSettings& s) {
    return "[cloud]\napi_key = " + s.API_KEY + "\nproject_id = " + s.PROJECT_ID + "\nbucket = " + s.BUCKET +
           "\naccount_domain = " + s.ACCOUNT_DOMAIN + "\nauth_endpoint = " + s.auth_endpoint +
           "\nfirestore_endpoint = " + s.firestore_endpoint + "\nstorage_endpoint = " + s.storage_endpoint +
           "\ntoken_endpoint = " + s.token_endpoint + "\n";
}

// What a reply of each kind carries, measured once against the same server.
struct ReplySizes {
    double metadata = 0;
    double listing_page = 0;
};

// Runs the batch once as a child process and works out the figures from the server's request log
// afterwards. The bytes are calculated, not measured: each request adds the known size of its kind
// of reply.
RunFigures run(const QString& batch, const QString& settings, const QString& out, const DevServerProcess& server,
               const ReplySizes& sizes) {
    // Drops what setup or the previous run left in the log, so that the counts belong to this run
    // alone.
    server.clear_requests();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), settings);
    env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), QString::fromLatin1(kPassword));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(batch, {QStringLiteral("--user"), QStringLiteral("spiegel"), QStringLiteral("--photos"),
                    QStringLiteral("--quiet"), QStringLiteral("--out"), out});
    // -1 waits without a limit; the default of 30 seconds could end the wait, and the timing,
    // before a long mirror is done.
    p.waitForFinished(-1);
    RunFigures f;
    f.seconds = double(clock.elapsed()) / 1000.0;
    f.status = p.exitCode();
    for (const auto& request : server.requests()) {
        ++f.requests;
        const std::string path = request["path"];
        const std::string query = request["query"];
        // Requests to other paths count in the total only and add no bytes.
        if (path.rfind("/v0/b/", 0) != 0) continue;
        // The query tells the kinds apart: alt=media is a download, prefix= a listing, and what
        // has neither is taken as metadata.
        if (query.find("alt=media") != std::string::npos) {
            ++f.media;
            f.bytes += kPhotoBytes;
        } else if (query.find("prefix=") != std::string::npos) {
            ++f.listings;
            f.bytes += sizes.listing_page;
        } else {
            ++f.metadata;
            f.bytes += sizes.metadata;
        }
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mirror_bench PATH/TO/user_export_batch [PHOTOS]\n");
        return 2;
    }
    const int photos = argc > 2 ? std::atoi(argv[2]) : 1000;
    // The latency is written out again in the heading printed below; change both together.
    DevServerProcess server({"--latency-ms", "50"});
    server.add_account("spiegel@vermessung.example", kPassword, kUid);
    // The project's name has a space, while its photos are stored below under Halle_3 with an
    // underscore.
    server.set_projects(kUid, cloud::json::array({{{"name", "Halle 3"}}}));
    for (int i = 0; i < photos; ++i) {
        QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
        // Seeding with the index gives each photo its own bytes, the same in every run of the
        // benchmark. fillRange counts in 32-bit words, 204800 / 4 = 51200 here, so kPhotoBytes
        // must stay a multiple of 4 or the last bytes are left uninitialized.
        QRandomGenerator(quint32(i)).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        // Counting from 10000 keeps the names equally long: 1000 photos run from IMG_10000.jpg to
        // IMG_10999.jpg. The metadata request below asks for the first of them by name.
        server.put_object(std::string("users/") + kUid + "/Halle_3/scan_photos/IMG_" + std::to_string(10000 + i) +
                              ".jpg",
                          bytes.toStdString());
    }
    QTemporaryDir tmp;
    const QString settings = tmp.filePath(QStringLiteral("user_export.ini"));
    {
        // The end of this block closes the file, which flushes the settings to disk before the
        // batch process reads them.
        QFile f(settings);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(settings_text(server.settings())));
    }
    // The sizes of one metadata reply and one listing page, as this server sends them.
    const std::string token = server.sign_in("spiegel@vermessung.example", kPassword);
    // Gives the length of the reply's body; headers are not part of the byte figures.
    const auto sized = [&](const std::string& url) {
        cloud::HttpRequest request;
        request.url = url;
        request.headers.push_back("Authorization: Firebase " + token);
        return double(cloud::perform(request).body.size());
    };
    ReplySizes sizes;
    const std::string objects = server.base_url() + "/v0/b/" + DevServerProcess::kBucket + "/o";
    // The object's name is a single path segment, so its slashes are written as %2F.
    sizes.metadata = sized(objects + "/users%2F" + kUid + "%2FHalle_3%2Fscan_photos%2FIMG_10000.jpg");
    // Asked after the photos are stored, since the page lists them. Each listing request in a run
    // is charged this first page's size, whichever page it fetched.
    sizes.listing_page = sized(objects + "?prefix=users%2F" + kUid + "%2FHalle_3%2Fscan_photos%2F");

    const QString out = tmp.filePath(QStringLiteral("spiegel"));
    const QString batch = QString::fromLocal8Bit(argv[1]);
    std::printf("mirror of %d photos of %d KiB, every request answered after 50 ms\n", photos, kPhotoBytes / 1024);
    std::printf("%-28s %9s %7s %9s %9s %12s %9s %6s\n", "run", "requests", "media", "metadata", "listings", "bytes",
                "wall s", "exit");
    // Both runs share the same out folder, so the order matters: the second finds what the first
    // wrote. With 1000 photos, the downloads of a full first run add 1000 * 204800 = 204800000
    // bytes.
    for (const char* label : {"first (empty folder)", "second (all unchanged)"}) {
        const RunFigures f = run(batch, settings, out, server, sizes);
        std::printf("%-28s %9zu %7zu %9zu %9zu %12.0f %9.2f %6d\n", label, f.requests, f.media, f.metadata, f.listings,
                    f.bytes, f.seconds, f.status);
    }
    return 0;
}
