// The photo strip's model against a devserver: listing, thumbnails in listing order,
// the memory budget, failures, cancelling and a load replaced by another.
#include "core/photo_strip_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>

#include <memory>
#include <string>
#include <vector>

#include "cloud/cancellation.h"
#include "core/camera_head.h"
#include "core/strip_thumbnail.h"
#include "devserver_process.h"
#include "fixed_token_session.h"
#include "photo_maker.h"
#include "qstring_printer.h"

namespace photo_strip_model_test {

using namespace user_export;
using testing_support::DevServerProcess;
using testing_support::json;

constexpr const char* kUid = "uid-strip";
const std::string kFolder = std::string("users/") + kUid + "/Halle_3/scan_photos/";

// Stands in for the window's decoder: "PIC …" decodes to its text up to a line break, a
// JPEG to its length, each followed by the orientation unless upright; "BIG …" is too
// large, anything else does not decode.
Thumbnail fake_decode(std::string_view bytes, int orientation) {
    const QString turned = orientation == 1 ? QString() : QStringLiteral(" o=%1").arg(orientation);
    if (bytes.starts_with("PIC")) {
        const std::string_view text = bytes.substr(0, bytes.find('\n'));
        return {QVariant(QString::fromUtf8(text.data(), qsizetype(text.size())) + turned), false};
    }
    if (bytes.starts_with("\xFF\xD8")) return {QVariant(QStringLiteral("JPEG %1").arg(bytes.size()) + turned), false};
    return {QVariant(), bytes.starts_with("BIG")};
}

// What the strip's view is told, in order, while this lives.
struct Seen {
    QStringList events;
    QObject alive;
    explicit Seen(PhotoStripModel& model) {
        QObject::connect(&model, &PhotoStripModel::cleared, &alive, [this] { events << "cleared"; });
        QObject::connect(&model, &PhotoStripModel::photo_added, &alive,
                         [this, &model](int i) { events << "photo " + model.photos()[std::size_t(i)].file_name; });
        QObject::connect(&model, &PhotoStripModel::too_large_added, &alive,
                         [this](const QString& name) { events << "too large " + name; });
        QObject::connect(&model, &PhotoStripModel::load_ended, &alive, [this] { events << "ended"; });
        QObject::connect(&model, &PhotoStripModel::reported, &alive, [this](const StatusLine& line) {
            events << QStringLiteral("report%1 %2").arg(line.failure ? "!" : "", line.text);
        });
    }
};

class PhotoStripModelTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account("strip@vermessung.example", "pw", kUid);
        token = server->sign_in("strip@vermessung.example", "pw");
        // Listed in name order.
        server->put_object(kFolder + "a.jpg", "PIC a");
        server->put_object(kFolder + "b.jpg", "kein Bild");
        server->put_object(kFolder + "c.jpg", "BIG c");
        server->put_object(kFolder + "d.jpg", "PIC d");
        server->put_object(kFolder + "e.jpg", "PIC e");
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        server->clear_faults();
        cloud::clear_cancel();
    }
    void TearDown() override { cloud::clear_cancel(); }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
    cloud::Session session = testing_support::fixed_token_session(server->settings(), kUid, token);
    PhotoStripModel model{{fake_decode, {}}, {}};
};
std::unique_ptr<DevServerProcess> PhotoStripModelTest::server;
std::string PhotoStripModelTest::token;

TEST_F(PhotoStripModelTest, PhotosThatDecodeInListingOrderAllCounted) {
    Seen seen(model);
    model.load(session, "Halle 3");
    EXPECT_EQ(model.count_text(), QStringLiteral("5 Foto(s)"));
    EXPECT_EQ(seen.events, (QStringList{"photo a.jpg", "too large c.jpg", "photo d.jpg", "photo e.jpg", "ended"}));
    ASSERT_EQ(model.photos().size(), 3u);
    EXPECT_EQ(model.photos()[1].bytes, "PIC d");
    EXPECT_EQ(model.photos()[1].object_name, kFolder + "d.jpg");
    EXPECT_EQ(model.photos()[1].thumbnail.toString(), QStringLiteral("PIC d"));

    // The next load starts from an empty strip.
    seen.events.clear();
    model.clear();
    EXPECT_TRUE(model.photos().empty());
    EXPECT_EQ(model.count_text(), QString());
    EXPECT_EQ(seen.events, (QStringList{"cleared"}));
}

TEST_F(PhotoStripModelTest, OriginalsBeyondTheBudgetAreNotKept) {
    model.set_budget_bytes(std::string("PIC a").size() + std::string("PIC d").size());
    model.load(session, "Halle 3");
    ASSERT_EQ(model.photos().size(), 3u);
    EXPECT_EQ(model.photos()[0].bytes, "PIC a");
    EXPECT_EQ(model.photos()[1].bytes, "PIC d");
    EXPECT_EQ(model.photos()[2].bytes, "");  // the viewer fetches it again
    EXPECT_TRUE(model.photos()[2].thumbnail.isValid());
    EXPECT_EQ(model.photos()[2].file_name, QStringLiteral("e.jpg"));
}

TEST_F(PhotoStripModelTest, ListingThatFailsIsNotTakenForNoPhotos) {
    struct Case {
        const char* project;
        const char* fault;  // none: the listing works
        const char* count;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"Leer", nullptr, "Keine Fotos", false},
        {"Halle 3", "503", "Fotos nicht abrufbar", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        server->clear_faults();
        if (c.fault) server->add_fault({{"path", "/o$"}, {"regex", true}, {"status", 503}, {"not_json", true}});
        Seen seen(model);
        model.load(session, c.project);
        EXPECT_EQ(model.count_text(), QString::fromUtf8(c.count));
        EXPECT_TRUE(model.photos().empty());
        if (c.reported) {
            ASSERT_EQ(seen.events.size(), 1);
            EXPECT_TRUE(seen.events[0].startsWith(QStringLiteral("report! Fehler: HTTP-Fehler 503")))
                << seen.events[0].toStdString();
        } else {
            EXPECT_EQ(seen.events, (QStringList{"ended"}));
        }
    }
}

TEST_F(PhotoStripModelTest, CancelledLoadLeavesTheStripEmpty) {
    // Cancelled while the first photo is shown: what came stays out as well.
    Seen seen(model);
    QObject::connect(&model, &PhotoStripModel::photo_added, [] { cloud::request_cancel(); });
    server->add_fault({{"path", "d\\.jpg$"}, {"regex", true}, {"delay_ms", 1000}});
    model.load(session, "Halle 3");
    EXPECT_TRUE(model.photos().empty());
    EXPECT_EQ(model.count_text(), QString());
    EXPECT_EQ(seen.events.first(), QStringLiteral("photo a.jpg"));
    EXPECT_EQ(seen.events.mid(seen.events.size() - 2), (QStringList{"cleared", "report Abgebrochen."}));

    // Cancelled before the listing came.
    seen.events.clear();
    model.load(session, "Halle 3");
    EXPECT_EQ(seen.events, (QStringList{"report Abgebrochen."}));
    EXPECT_EQ(model.count_text(), QString());
}

TEST_F(PhotoStripModelTest, ALoadReplacedByAnotherAddsNothingMore) {
    Seen seen(model);
    bool replaced = false;
    QObject::connect(&model, &PhotoStripModel::photo_added, [&] {
        if (replaced) return;
        replaced = true;
        model.clear();  // as a new load of another project would
        model.set_count_text(QStringLiteral("Lade…"));
    });
    model.load(session, "Halle 3");
    EXPECT_EQ(seen.events, (QStringList{"photo a.jpg", "cleared"}));
    EXPECT_TRUE(model.photos().empty());
    EXPECT_EQ(model.count_text(), QStringLiteral("Lade…"));
}

TEST_F(PhotoStripModelTest, AnItemWithoutANameEndsTheLoadThere) {
    const json items = json::array({{{"name", kFolder + "a.jpg"}}, {{"size", "17"}}, {{"name", kFolder + "d.jpg"}}});
    server->add_fault({{"path", "/o$"}, {"regex", true}, {"body", json({{"items", items}}).dump()}});
    Seen seen(model);
    EXPECT_THROW(model.load(session, "Halle 3"), cloud::ServiceError);
    EXPECT_EQ(model.count_text(), QStringLiteral("3 Foto(s)"));
    EXPECT_EQ(seen.events, (QStringList{"photo a.jpg", "ended"}));
}

// Each photo is asked for with its first bytes; a camera's thumbnail among them stands for
// the photo, turned as the photo is; without one the whole photo is fetched; a service that
// sends the whole photo for the first bytes serves as well.
TEST_F(PhotoStripModelTest, CameraThumbnailFromTheFirstBytesElseTheWholePhoto) {
    const std::string folder = std::string("users/") + kUid + "/Kamera/scan_photos/";
    const std::string camera = photo_maker::make_camera_jpeg(1600, 1200, 3, 6);
    const std::string plain = photo_maker::make_jpeg(1600, 1200, 4, 95);
    ASSERT_GT(plain.size(), kStripHeadBytes);  // so that the first bytes are not the whole photo
    const std::string_view thumbnail = read_camera_head(camera).thumbnail;
    ASSERT_FALSE(thumbnail.empty());
    server->put_object(folder + "a.jpg", camera);
    server->put_object(folder + "b.jpg", plain);
    server->put_object(folder + "c.jpg", camera);
    // c.jpg from a server that knows no ranges.
    server->add_fault({{"path", "c\\.jpg$"}, {"regex", true}, {"query", "alt=media"}, {"ignore_range", true}});
    model.load(session, "Kamera");
    ASSERT_EQ(model.photos().size(), 3u);
    const QString from_thumbnail = QStringLiteral("JPEG %1 o=6").arg(thumbnail.size());
    EXPECT_EQ(model.photos()[0].thumbnail.toString(), from_thumbnail);
    EXPECT_EQ(model.photos()[0].bytes, "");  // the viewer fetches the photo
    EXPECT_EQ(model.photos()[1].thumbnail.toString(), QStringLiteral("JPEG %1").arg(plain.size()));
    EXPECT_EQ(model.photos()[1].bytes, plain);
    EXPECT_EQ(model.photos()[2].thumbnail.toString(), from_thumbnail);
    EXPECT_EQ(model.photos()[2].bytes, camera);  // whole, so kept
}

// On a thread of its own the load leaves the caller free; a load started in place of it
// ends the first, whose photos never reach the strip.
TEST_F(PhotoStripModelTest, LoadsOnAThreadOfTheirOwnReplaceEachOther) {
    server->add_fault({{"path", "a\\.jpg$"}, {"regex", true}, {"delay_ms", 1500}});
    int argc = 1;
    char name[] = "photo_strip_model_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);  // the loads' findings come through its events
    auto shared = std::make_shared<cloud::Session>(server->settings(),
                                                   cloud::SignIn{kUid, token, {}, std::chrono::hours(1)});
    model.start_load(shared, "Halle 3");
    EXPECT_TRUE(model.loading());
    Seen seen(model);
    model.clear();
    model.start_load(shared, "Leer");
    while (model.loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(seen.events, (QStringList{"cleared", "ended"}));
    EXPECT_EQ(model.count_text(), QStringLiteral("Keine Fotos"));
    model.stop_loads();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.photos().empty());
}

}  // namespace photo_strip_model_test
