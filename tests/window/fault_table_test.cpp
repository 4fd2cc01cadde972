// Every request of the window answered with every fault, one table: what the user sees,
// that the window works again once the fault is gone, that files already on disk stay
// as they were, and that no half-written file is left behind.
//
// The services sit behind a loopback gate_, so that a connection can be refused also
// after a first one went through (the photos after their listing). Stalls stay below the
// time-outs, except once on the strip's 10 s bound; a 30 s bound is not waited out.
//
// The password and the devserver's ID tokens are markers: the secrets check runs this
// program and searches everything it wrote for them.

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>

#include "qt_test_program.h"
#include "loopback_gate.h"
#include "window/photo_decoding.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

const QString kMarkedPassword = QStringLiteral(PASSWORD_MARKER);
const QString kTokenMarker = QStringLiteral(TOKEN_MARKER);

enum Kind { SignIn, ProjectList, StripList, StripPhoto, DownloadList, DownloadPhoto, Save };

enum Fault {
    Refused,          // nothing listens
    Stall,            // the reply pauses for 1.5 s after its first bytes, well within every bound
    StallPastBound,   // the reply pauses longer than the strip's 10 s bound
    Dropped,          // the connection closes after the first bytes of the body
    Html500,          // 500 with an HTML page
    Json401,          // 401 with the services' JSON error
    Json403,          // 403 with the services' JSON error
    WrongShape,       // a JSON reply of the wrong shape
    ItemWithoutName,  // a photo listing whose second item has no "name"
    Truncated,        // the stored_ photo ends half-way
    NoRoom,           // the file system takes no more bytes (a file size limit)
    NotAFolder,       // the chosen path runs through a file
    ManyItems,        // a photo listing of 16 million items without a name (32 MiB)
    ManyItemsPaged,   // two pages of 600 000 and 400 001 items without a name
};

// Requests that come first in their action are refused at once; the others after one
// connection went through (sign-in before the projects, the listing before the photos).
bool first_request(Kind kind) { return kind == SignIn || kind == StripList || kind == DownloadList; }

std::string request_path(Kind kind) {
    switch (kind) {
        case SignIn: return "/v1/accounts:signInWithPassword";
        case ProjectList: return "/v1/projects/";
        case StripList:
        case DownloadList: return "/o$";
        default: return "%2Fb\\.jpg$";
    }
}

// The listing as the devserver would send it, with one item changed.
std::string listing_without_second_name() {
    const std::string folder = std::string("users/") + kUid + "/Halle_3/scan_photos/";
    json items = json::array({{{"name", folder + "a.jpg"}}, {{"size", "17"}}, {{"name", folder + "c.jpg"}}});
    return json({{"items", items}}).dump();
}

json server_fault(Kind kind, Fault fault) {
    json f = {{"path", request_path(kind)}, {"regex", kind >= StripList}};
    switch (fault) {
        case Stall:
            f["stall_after_bytes"] = 8;
            f["stall_ms"] = 1500;
            break;
        case StallPastBound:
            f["stall_after_bytes"] = 8;
            f["stall_ms"] = 12500;
            break;
        case Dropped: f["drop_after_bytes"] = 8; break;
        case Html500:
            f["status"] = 500;
            f["not_json"] = true;
            break;
        case Json401:
            f["status"] = 401;
            f["body"] = R"({"error": {"code": 401, "message": "UNAUTHENTICATED", "status": "UNAUTHENTICATED"}})";
            break;
        case Json403:
            f["status"] = 403;
            f["body"] = R"({"error": {"code": 403, "message": "PERMISSION_DENIED", "status": "PERMISSION_DENIED"}})";
            break;
        case WrongShape:
            switch (kind) {
                case SignIn: f["body"] = R"({"localId": "uid-messtrupp2", "idToken": ["x"]})"; break;
                case ProjectList: f["body"] = R"({"documents": {"Halle 3": {}}})"; break;
                case StripList:
                case DownloadList: f["body"] = R"({"items": {"name": "a.jpg"}})"; break;
                default: f["body"] = R"({"name": "b.jpg", "bucket": "demo-bucket.appspot.com"})"; break;
            }
            break;
        case ItemWithoutName: f["body"] = listing_without_second_name(); break;
        case ManyItems: f["item_count"] = std::size_t{1} << 24; break;
        case ManyItemsPaged: {
            json first = f, second = f;
            first["times"] = second["times"] = 1;
            first["item_count"] = 600'000;
            first["next_page_token"] = "objects-after-600000";  // one the route takes
            second["item_count"] = 400'001;
            return json::array({first, second});
        }
        default: return nullptr;
    }
    return f;
}

void choose_row(App& app, const QString& project) {
    const auto found = named<QListWidget>(app, "projects")->findItems(project, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(project));
    named<QListWidget>(app, "projects")->setCurrentItem(found.first());  // as a click does: the list reports it
    wait_for_loads(app);                                                 // the strip's photos
}

QString message_boxes(const testing_support::ScriptedDialogs& dialogs) {
    QStringList boxes;
    for (const auto& s : dialogs.shown) {
        if (s.kind == "warning" || s.kind == "information" || s.kind == "error") {
            boxes << s.kind + "|" + s.title + "|" + s.text;
        }
    }
    return boxes.join(QStringLiteral(" || "));
}

// Every file below `root` (hidden ones too), by path relative to it.
QStringList tree(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A file size limit for this process while it lives; writes past it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    sighandler_t old_handler_ = SIG_DFL;
};

// A line of /proc/self/status in KiB, e.g. "VmHWM" (the peak resident memory).
long status_kib(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Starts the peak resident memory anew from the present.
void reset_peak_memory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

bool keep_files() { return qEnvironmentVariableIsSet("USER_EXPORT_TEST_KEEP_FILES"); }

}  // namespace

class FaultTableTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<LoopbackGate> gate_;
    std::unique_ptr<Window> w_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::map<std::string, std::string> stored_;  // photo file -> bytes as stored_
    QString fotos_;                              // the download's target folder
    QString save_path_;                          // an earlier export, to be saved over

    App& app() { return *w_->app; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(gate_->port()); }

    void put(const std::string& file, const std::string& bytes) {
        stored_[file] = bytes;
        backend_->put_photo(kUid, "Halle 3", file, bytes);
    }

    void open_window_through_gate() {
        w_ = std::make_unique<Window>();
        user_export::LoadedSettings settings;
        cloud::CloudSettings s = backend_->server.settings();
        s.auth_endpoint = s.firestore_endpoint = s.storage_endpoint = gate_->base_url();
        settings.settings = s;
        w_->app = std::make_unique<App>(user_export::Startup{{}, settings, true, &w_->dialogs});
        w_->app->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_->app.get()));
    }

    void sign_in_marked() { sign_in(app(), kUser, kMarkedPassword); }

    void press_download() {
        w_->dialogs.answers.push_back(QFileInfo(fotos_).path());
        QTest::mouseClick(named<QPushButton>(app(), "photos"), Qt::LeftButton);
    }
    void press_save(const QString& path) {
        w_->dialogs.answers.push_back(path);
        QTest::mouseClick(named<QPushButton>(app(), "save"), Qt::LeftButton);
    }

    QStringList strip_names() {
        QStringList names;
        for (const auto& p : strip_photos(app())) names << p.file_name;
        return names;
    }

    // Files below the temporary folder with their state: "old" as laid out before the
    // action, "new" as the action should have written it, or "other".
    QStringList file_states() {
        QStringList out;
        for (const QString& rel : tree(dir_->path())) {
            const QByteArray bytes = read_all(dir_->filePath(rel));
            const QString name = QFileInfo(rel).fileName();
            QString state = QStringLiteral("other");
            if ((rel == "ziel/fotos/b.jpg" && bytes == "alt-b") ||
                (rel == "ziel/fotos/eigene.txt" && bytes == "bleibt") ||
                (rel == "export/Halle_3_messtrupp2.txt" && bytes == "alter Bericht")) {
                state = QStringLiteral("old");
            } else if (rel.startsWith("ziel/fotos/") && stored_.count(name.toStdString()) &&
                       bytes == QByteArray::fromStdString(stored_[name.toStdString()])) {
                state = QStringLiteral("new");
            } else if (rel.startsWith("export/") && bytes == export_preview(app()).text().toUtf8()) {
                state = QStringLiteral("new");
            }
            out << rel + "=" + state;
        }
        return out;
    }

    // The action that each kind of request belongs to, up to the moment before the request.
    void prepare(Kind kind) {
        if (kind == SignIn || kind == ProjectList) return;
        sign_in_marked();
        QVERIFY(named<QFrame>(app(), "main_screen")->isVisible());
        QCOMPARE(named<QListWidget>(app(), "projects")->count(), 2);
        if (kind == StripList || kind == StripPhoto) choose_row(app(), QStringLiteral("Leer"));
        w_->dialogs.clear();
    }

    void act(Kind kind, const QString& path) {
        switch (kind) {
            case SignIn:
            case ProjectList: sign_in_marked(); break;
            case StripList:
            case StripPhoto: choose_row(app(), QStringLiteral("Halle 3")); break;
            case DownloadList:
            case DownloadPhoto: press_download(); break;
            case Save: press_save(path); break;
        }
    }

    QString seen(Kind kind) {
        switch (kind) {
            case SignIn: return named<QLabel>(app(), "sign_in_message")->text();
            case StripList:
            case StripPhoto: return named<QLabel>(app(), "photo_count")->text();
            default: return named<QLabel>(app(), "status")->text();
        }
    }

    // The same action once more, without the fault: it must work as on a good day.
    void retry(Kind kind) {
        w_->dialogs.clear();
        switch (kind) {
            case SignIn:
            case ProjectList:
                if (named<QFrame>(app(), "main_screen")->isVisible())
                    QTest::mouseClick(named<QPushButton>(app(), "sign_out"), Qt::LeftButton);
                sign_in_marked();
                QVERIFY(named<QFrame>(app(), "main_screen")->isVisible());
                QVERIFY(signed_in_state(app()).session() &&
                        QString::fromStdString(signed_in_state(app()).session()->current_id_token())
                            .startsWith(kTokenMarker));
                QCOMPARE(named<QLabel>(app(), "status")->text(),
                         QStringLiteral("2 Projekt(e)  ·  2 Kontrollpunkt(e) geladen."));
                QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
                break;
            case StripList:
            case StripPhoto:
                choose_row(app(), QStringLiteral("Leer"));
                choose_row(app(), QStringLiteral("Halle 3"));
                QCOMPARE(named<QLabel>(app(), "photo_count")->text(), QStringLiteral("3 Foto(s)"));
                QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
                break;
            case DownloadList:
            case DownloadPhoto:
                press_download();
                QCOMPARE(named<QLabel>(app(), "status")->text(),
                         "3 Foto(s) gespeichert in: " + QDir::toNativeSeparators(fotos_));
                QCOMPARE(file_states(),
                         (QStringList{"export/Halle_3_messtrupp2.txt=old", "ziel/fotos/a.jpg=new",
                                      "ziel/fotos/b.jpg=new", "ziel/fotos/c.jpg=new", "ziel/fotos/eigene.txt=old"}));
                break;
            case Save:
                press_save(save_path_);
                QCOMPARE(named<QLabel>(app(), "status")->text(), QStringLiteral("Gespeichert: Halle_3_messtrupp2.txt"));
                QCOMPARE(file_states(), (QStringList{"export/Halle_3_messtrupp2.txt=new", "ziel/fotos/b.jpg=old",
                                                     "ziel/fotos/eigene.txt=old"}));
                break;
        }
        QCOMPARE(message_boxes(w_->dialogs),
                 kind == DownloadList || kind == DownloadPhoto
                     ? "information|Fotos exportiert|3 Foto(s) für 'Halle 3':\n" + QDir::toNativeSeparators(fotos_)
                     : QString());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(user_export::probe_image_decoding("fault_table_test")); }

    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kMarkedPassword.toStdString(),
                           json::array({halle3_doc(), project_doc("Leer", json::object())}));
        put("a.jpg", jpeg(400, 300, 1));
        put("b.jpg", jpeg(400, 300, 2));
        put("c.jpg", jpeg(400, 300, 3));
        gate_ = std::make_unique<LoopbackGate>(backend_->server.port());
        open_window_through_gate();

        dir_ = std::make_unique<QTemporaryDir>();
        dir_->setAutoRemove(!keep_files());
        fotos_ = dir_->filePath(QStringLiteral("ziel/fotos"));
        QVERIFY(QDir().mkpath(fotos_));
        QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("export"))));
        save_path_ = dir_->filePath(QStringLiteral("export/Halle_3_messtrupp2.txt"));
        for (const auto& [path, bytes] : {std::pair{fotos_ + "/b.jpg", "alt-b"},
                                          {fotos_ + "/eigene.txt", "bleibt"},
                                          {save_path_, "alter Bericht"}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }

    void cleanup() {
        w_.reset();
        gate_.reset();
        if (keep_files()) {
            // What the backend_ held, for the secrets check to search.
            namespace fs = std::filesystem;
            fs::copy(backend_->server.data(), fs::path(dir_->path().toStdString()) / "devserver-data",
                     fs::copy_options::recursive);
        }
        backend_.reset();
        dir_.reset();
    }

    void faults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("shown");      // message line, status line or photo count
        QTest::addColumn<QString>("box");        // "kind|title|text" of every message box, "" for none
        QTest::addColumn<QString>("strip");      // the strip's photos, for strip requests
        QTest::addColumn<QStringList>("files");  // below the temporary folder: "path=old|new"
        QTest::addColumn<bool>("signed_in");

        const QString refused = "Keine Verbindung zu {host}: Verbindung abgelehnt oder Rechner nicht erreichbar.";
        const QString dropped = "Verbindung zu {host} unterbrochen: Antwort unvollständig.";
        const QString http500 = "HTTP-Fehler 500: Interner Serverfehler";
        const QString documents401 = "Dokumentenspeicher: Anmeldung nicht anerkannt – bitte ab- und wieder anmelden.";
        const QString documents403 =
            "Dokumentenspeicher: Zugriff verweigert – dieses Konto darf die Projekte nicht lesen; die "
            "Sicherheitsregeln des Cloud-Projekts prüfen.";
        const QString storage401 = "Fotospeicher: Anmeldung nicht anerkannt – bitte ab- und wieder anmelden.";
        const QString storage403 =
            "Fotospeicher: Zugriff verweigert – dieses Konto darf die Fotos nicht lesen; die Sicherheitsregeln des Cloud-Projekts prüfen.";
        const QStringList untouched = {"export/Halle_3_messtrupp2.txt=old", "ziel/fotos/b.jpg=old",
                                       "ziel/fotos/eigene.txt=old"};
        const QStringList first_photo = {"export/Halle_3_messtrupp2.txt=old", "ziel/fotos/a.jpg=new",
                                         "ziel/fotos/b.jpg=old", "ziel/fotos/eigene.txt=old"};
        const QStringList all_photos = {"export/Halle_3_messtrupp2.txt=old", "ziel/fotos/a.jpg=new",
                                        "ziel/fotos/b.jpg=new", "ziel/fotos/c.jpg=new", "ziel/fotos/eigene.txt=old"};
        const QString loaded = "2 Projekt(e)  ·  2 Kontrollpunkt(e) geladen.";
        const QString saved_all = "3 Foto(s) gespeichert in: {folder}";
        const QString exported = "information|Fotos exportiert|3 Foto(s) für 'Halle 3':\n{folder}";
        const QString abc = "a.jpg b.jpg c.jpg";
        auto row = [](const char* name, Kind kind, Fault fault, const QString& shown, const QString& box,
                      const QString& strip, const QStringList& files, bool signed_in = true) {
            QTest::newRow(name) << int(kind) << int(fault) << shown << box << strip << files << signed_in;
        };
        auto project_error = [](const QString& e) { return "error|Fehler|" + e; };
        auto export_error = [](const QString& e) { return "error|Fehler beim Foto-Export|" + e; };

        // Sign-in: the message line on the card; the user stays signed out.
        row("sign-in / refused", SignIn, Refused, "Verbindungsfehler: " + refused, "", "", untouched, false);
        row("sign-in / stall", SignIn, Stall, "Bitte warten…", "", "", untouched, true);
        row("sign-in / dropped", SignIn, Dropped, "Verbindungsfehler: " + dropped, "", "", untouched, false);
        // An error body that is not JSON shows the failure's own text.
        row("sign-in / 500 html", SignIn, Html500, "Fehler: " + http500, "", "", untouched, false);
        row("sign-in / 401 json", SignIn, Json401, "Der Anmeldedienst lehnt die Anmeldung ab: „UNAUTHENTICATED“.", "",
            "", untouched, false);
        row("sign-in / 403 json", SignIn, Json403,
            "Der API-Schlüssel wird nicht angenommen – Einstellung api_key prüfen.", "", "", untouched, false);
        row("sign-in / wrong shape", SignIn, WrongShape, "Verbindungsfehler: Antwort mit ungültigem \"idToken\".", "",
            "", untouched, false);

        // Project listing: status line and the box "Fehler"; the main screen stays, empty.
        row("projects / refused", ProjectList, Refused, "Fehler: " + refused, project_error(refused), "", untouched);
        row("projects / stall", ProjectList, Stall, loaded, "", "", untouched);
        row("projects / dropped", ProjectList, Dropped, "Fehler: " + dropped, project_error(dropped), "", untouched);
        row("projects / 500 html", ProjectList, Html500, "Fehler: " + http500, project_error(http500), "", untouched);
        row("projects / 401 json", ProjectList, Json401, "Fehler: " + documents401, project_error(documents401), "",
            untouched);
        row("projects / 403 json", ProjectList, Json403, "Fehler: " + documents403, project_error(documents403), "",
            untouched);
        const QString bad_documents = "Antwort mit ungültigem \"documents\".";
        row("projects / wrong shape", ProjectList, WrongShape, "Fehler: " + bad_documents, project_error(bad_documents),
            "", untouched);

        // Photo listing of the strip: a failed listing is not taken for a project without
        // photos; the status line says why (checked in faults()).
        const QString unavailable = "Fotos nicht abrufbar";
        row("strip listing / refused", StripList, Refused, unavailable, "", "", untouched);
        row("strip listing / stall", StripList, Stall, "3 Foto(s)", "", abc, untouched);
        row("strip listing / dropped", StripList, Dropped, unavailable, "", "", untouched);
        row("strip listing / 500 html", StripList, Html500, unavailable, "", "", untouched);
        row("strip listing / 401 json", StripList, Json401, unavailable, "", "", untouched);
        row("strip listing / 403 json", StripList, Json403, unavailable, "", "", untouched);
        row("strip listing / wrong shape", StripList, WrongShape, unavailable, "", "", untouched);
        // The load ends at the item without a name; the photo before it stays.
        row("strip listing / item without name", StripList, ItemWithoutName, "3 Foto(s)", "", "a.jpg", untouched);

        // Beyond a million items the listing ends, on one page or over several.
        row("strip listing / 16 million items", StripList, ManyItems, unavailable, "", "", untouched);
        row("strip listing / items over two pages", StripList, ManyItemsPaged, unavailable, "", "", untouched);

        // Photos of the strip (b.jpg faulted): left out silently, still counted.
        row("strip photo / refused", StripPhoto, Refused, "3 Foto(s)", "", "", untouched);
        row("strip photo / stall", StripPhoto, Stall, "3 Foto(s)", "", abc, untouched);
        row("strip photo / stall past 10 s", StripPhoto, StallPastBound, "3 Foto(s)", "", "a.jpg c.jpg", untouched);
        row("strip photo / dropped", StripPhoto, Dropped, "3 Foto(s)", "", "a.jpg c.jpg", untouched);
        row("strip photo / 500 html", StripPhoto, Html500, "3 Foto(s)", "", "a.jpg c.jpg", untouched);
        row("strip photo / 401 json", StripPhoto, Json401, "3 Foto(s)", "", "a.jpg c.jpg", untouched);
        row("strip photo / 403 json", StripPhoto, Json403, "3 Foto(s)", "", "a.jpg c.jpg", untouched);
        row("strip photo / json instead of a photo", StripPhoto, WrongShape, "3 Foto(s)", "", "a.jpg c.jpg", untouched);
        // The decoder fills in what is missing: shown, and it opens in the viewer.
        row("strip photo / truncated", StripPhoto, Truncated, "3 Foto(s)", "", abc, untouched);

        // Photo listing of the download: reported in the status line and the box.
        row("download listing / refused", DownloadList, Refused, "Fehler: " + refused, export_error(refused), "",
            untouched);
        row("download listing / stall", DownloadList, Stall, saved_all, exported, "", all_photos);
        row("download listing / dropped", DownloadList, Dropped, "Fehler: " + dropped, export_error(dropped), "",
            untouched);
        row("download listing / 500 html", DownloadList, Html500, "Fehler: " + http500, export_error(http500), "",
            untouched);
        row("download listing / 401 json", DownloadList, Json401, "Fehler: " + storage401, export_error(storage401), "",
            untouched);
        row("download listing / 403 json", DownloadList, Json403, "Fehler: " + storage403, export_error(storage403), "",
            untouched);
        const QString bad_items = "Antwort mit ungültigem \"items\".";
        row("download listing / wrong shape", DownloadList, WrongShape, "Fehler: " + bad_items, export_error(bad_items),
            "", untouched);
        const QString unnamed = "Die Fotoliste enthält 1 Eintrag ohne gültigen \"name\".";
        row("download listing / item without name", DownloadList, ItemWithoutName, "Fehler: " + unnamed,
            export_error(unnamed), "", first_photo);

        const QString too_many =
            "Der Fotospeicher liefert mehr als 1000000 Fotos für ein Projekt; die Liste wurde abgebrochen.";
        row("download listing / 16 million items", DownloadList, ManyItems, "Fehler: " + too_many,
            export_error(too_many), "", untouched);
        row("download listing / items over two pages", DownloadList, ManyItemsPaged, "Fehler: " + too_many,
            export_error(too_many), "", untouched);

        // Photos of the download (b.jpg faulted): the first failure stops it; a.jpg was
        // written before, the earlier b.jpg is left as it was, c.jpg is not written.
        row("download photo / refused", DownloadPhoto, Refused, "Fehler: " + refused, export_error(refused), "",
            untouched);
        row("download photo / stall", DownloadPhoto, Stall, saved_all, exported, "", all_photos);
        row("download photo / dropped", DownloadPhoto, Dropped, "Fehler: " + dropped, export_error(dropped), "",
            first_photo);
        row("download photo / 500 html", DownloadPhoto, Html500, "Fehler: " + http500, export_error(http500), "",
            first_photo);
        row("download photo / 401 json", DownloadPhoto, Json401, "Fehler: " + storage401, export_error(storage401), "",
            first_photo);
        row("download photo / 403 json", DownloadPhoto, Json403, "Fehler: " + storage403, export_error(storage403), "",
            first_photo);
        // The download stores what the service holds, byte for byte.
        row("download photo / truncated", DownloadPhoto, Truncated, saved_all, exported, "", all_photos);
        const QString too_large = "{folder}/a.jpg konnte nicht geschrieben werden: Datei zu groß";
        row("download photo / no room", DownloadPhoto, NoRoom, "Fehler: " + too_large, export_error(too_large), "",
            untouched);

        // Saving: the box "Fehler beim Speichern"; the earlier file stays whole.
        row("save / no room", Save, NoRoom, loaded,
            "error|Fehler beim Speichern|{path} konnte nicht gespeichert werden: Datei zu groß", "", untouched);
        row("save / not a folder", Save, NotAFolder, loaded,
            "error|Fehler beim Speichern|{path} konnte nicht gespeichert werden: Ein Teil des Pfades ist kein Ordner",
            "", untouched);
    }

    void faults() {
        QFETCH(int, kind);
        QFETCH(int, fault);
        QFETCH(QString, shown);
        QFETCH(QString, box);
        QFETCH(QString, strip);
        QFETCH(QStringList, files);
        QFETCH(bool, signed_in);
        const auto k = static_cast<Kind>(kind);
        const auto f = static_cast<Fault>(fault);

        prepare(k);
        if (QTest::currentTestFailed()) return;

        QString path = save_path_;
        const std::string b_jpg = stored_["b.jpg"];
        const long resident_before = status_kib("VmRSS");
        reset_peak_memory();
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (f == Refused) {
                gate_->close_after(first_request(k) ? 0 : 1);
            } else if (f == Truncated) {
                put("b.jpg", b_jpg.substr(0, b_jpg.size() / 2));
            } else if (f == NoRoom) {
                limit = std::make_unique<FileSizeLimit>(64);
            } else if (f == NotAFolder) {
                path = save_path_ + "/bericht.txt";
            } else {
                backend_->server.add_fault(server_fault(k, f));
            }
            act(k, path);
        }
        gate_->open();
        backend_->server.clear_faults();

        const auto fill = [&](QString text) {
            return text.replace("{host}", host())
                .replace("{folder}", QDir::toNativeSeparators(fotos_))
                .replace("{path}", QDir::toNativeSeparators(path));
        };
        QCOMPARE(seen(k), fill(shown));
        if (f == ManyItems || f == ManyItemsPaged) {
            QCOMPARE(named<QLabel>(app(), "status")->text(),
                     QStringLiteral("Fehler: Der Fotospeicher liefert mehr als 1000000 Fotos "
                                    "für ein Projekt; die Liste wurde abgebrochen."));
            // What the listing took at its peak: the reply and a million items, not sixteen.
            const long grown = status_kib("VmHWM") - resident_before;
            QVERIFY2(grown < 512 * 1024, qPrintable(QString::number(grown)));
        }
        if (k == StripList && shown == QStringLiteral("Fotos nicht abrufbar")) {
            // Why, in the status line, as the failure's text (exact ones in photo_strip_test).
            QVERIFY2(named<QLabel>(app(), "status")->text().startsWith(QStringLiteral("Fehler: ")),
                     qPrintable(named<QLabel>(app(), "status")->text()));
        }
        QCOMPARE(message_boxes(w_->dialogs), fill(box));
        if (k == StripList || k == StripPhoto) {
            QCOMPARE(strip_names().join(' '), strip);
            // The viewer decodes each photo again; none of them may fail there.
            for (int i = 0; i < int(strip_photos(app()).size()); ++i) {
                photo_strip(app())._open_photo_popup(i);
                QWidget* viewer = QApplication::activeModalWidget();
                QVERIFY(viewer);
                viewer->close();
                QCoreApplication::processEvents();
            }
        }
        QCOMPARE(file_states(), files);
        QCOMPARE(named<QFrame>(app(), "main_screen")->isVisible(), signed_in);
        QCOMPARE(named<QFrame>(app(), "sign_in_card")->isVisible(), !signed_in);
        QCOMPARE(bool(signed_in_state(app()).session()), signed_in);
        if (!signed_in) {
            // The card keeps what was typed.
            QCOMPARE(named<QLineEdit>(app(), "user")->text(), QString::fromLatin1(kUser));
            QCOMPARE(named<QLineEdit>(app(), "password")->text(), kMarkedPassword);
        }

        if (f == Truncated) put("b.jpg", b_jpg);
        retry(k);
    }
};

QT_TEST_IN_PROGRAM(FaultTableTest);
#include "fault_table_test.moc"
