// The photo strip's model against a devserver: listing, thumbnails in listing order,
// the memory budget, failures, cancelling and a load replaced by another.
#include "core/photo_strip_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud/cancellation.h"
#include "devserver_process.h"
#include "fixed_token_session.h"
#include "qstring_printer.h"

namespace photo_strip_model_test {

using namespace user_export;
using testing_support::DevServerProcess;
using testing_support::json;

constexpr const char* kUid = "uid-strip";
const std::string kFolder = std::string("users/") + kUid + "/Halle_3/scan_photos/";

// Stands in for the window's decoder: "PIC …" decodes to its text, "BIG …" is too large,
// anything else does not decode.
Thumbnail fake_decode(std::string_view bytes) {
    if (bytes.starts_with("PIC")) return {QVariant(QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))), false};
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

}  // namespace photo_strip_model_test
