// Names and messages from outside are shown as they are, never as markup: each place of
// the window that shows one is fed "<b>…" and "<img src=…>" through its real path. The
// image is a file in the working folder watched with inotify: a label or box that read
// the text as markup would open it to draw it.

#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <deque>

#include "qt_test_program.h"
#include "window/dialogs.h"
#include "window/photo_decoding.h"
#include "window/photo_viewer.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// What a place showed, and whether it could have taken it as markup.
struct Seen {
    QString text;
    bool plain = false;
};

Seen of_label(QLabel* label) {
    label->grab();  // drawn once, as on screen: a rich text would load its images now
    return {label->text(), label->textFormat() == Qt::PlainText};
}

// The platform's own message boxes, each closed right after it was drawn; the folder and
// save dialogs answered from a script.
class NativeBoxes final : public user_export::Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override {
        show(parent, title, text, &user_export::NativeDialogs::warning);
    }
    void information(QWidget* parent, const QString& title, const QString& text) override {
        show(parent, title, text, &user_export::NativeDialogs::information);
    }
    void error(QWidget* parent, const QString& title, const QString& text) override {
        show(parent, title, text, &user_export::NativeDialogs::error);
    }
    std::optional<QString> save_file(QWidget*, const QString&, const QString&, const QString&, const QString&,
                                     const QList<user_export::FileType>&) override {
        return next_answer();
    }
    std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override { return next_answer(); }

    std::deque<std::optional<QString>> answers;
    QMap<QString, Seen> boxes;  // by title

private:
    using Show = void (user_export::NativeDialogs::*)(QWidget*, const QString&, const QString&);
    void show(QWidget* parent, const QString& title, const QString& text, Show how) {
        QTimer::singleShot(0, [this, title] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            box->grab();
            boxes[title] = {box->text(), box->textFormat() == Qt::PlainText};
            box->done(0);
        });
        (native_.*how)(parent, title, text);
    }
    std::optional<QString> next_answer() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    user_export::NativeDialogs native_;
};

enum Place {
    SignInLine,
    ProjectList,
    ProjectInfo,
    PreviewErrorStatus,
    PreviewErrorBox,
    SaveErrorBox,
    PhotoCaption,
    ViewerTitle,
    ViewerCaption,
    DownloadProgress,
    DownloadInfoBox,
    DownloadErrorStatus,
    DownloadErrorBox,
};

user_export::PhotoViewer* open_viewer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<user_export::PhotoViewer*>(w); v && v->isVisible()) return v;
    }
    return nullptr;
}

}  // namespace

class PlainTextTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int watch_fd_ = -1;

    // How often the probe image was opened since the last call.
    int probe_opens() {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch_fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                opens += (event->mask & IN_OPEN) != 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Markup names its image relative to the working folder: photo names hold no "/".
        QVERIFY(QDir::setCurrent(dir_.path()));
        QImage probe(4, 4, QImage::Format_RGB32);
        probe.fill(Qt::red);
        QVERIFY(probe.save(QStringLiteral("p.png")));
        watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch_fd_ >= 0);
        QVERIFY(inotify_add_watch(watch_fd_, "p.png", IN_OPEN) >= 0);
        probe_opens();
    }
    void cleanupTestCase() {
        if (watch_fd_ >= 0) close(watch_fd_);
    }

    void outside_text_stays_text_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("markup");
        const QList<std::pair<const char*, Place>> places = {
            {"sign-in message line", SignInLine},
            {"project list", ProjectList},
            {"project info", ProjectInfo},
            {"status line, preview error", PreviewErrorStatus},
            {"box, preview error", PreviewErrorBox},
            {"box, save error", SaveErrorBox},
            {"photo caption", PhotoCaption},
            {"viewer title", ViewerTitle},
            {"viewer caption", ViewerCaption},
            {"status line, download progress", DownloadProgress},
            {"box, download done", DownloadInfoBox},
            {"status line, download error", DownloadErrorStatus},
            {"box, download error", DownloadErrorBox},
        };
        for (const auto& [name, place] : places) {
            QTest::addRow("%s / bold", name) << int(place) << QStringLiteral("<b>x</b>");
            QTest::addRow("%s / image", name) << int(place) << QStringLiteral("<img src=p.png>");
        }
        // Qt's mark for unsaved changes in a window title.
        QTest::addRow("viewer title / modified mark") << int(ViewerTitle) << QStringLiteral("[*]x");
    }

    void outside_text_stays_text() {
        QFETCH(int, place);
        QFETCH(QString, markup);
        const std::string m = markup.toStdString();
        // Names of projects and photos hold no "/".
        const QString name = QString(markup).remove(QLatin1Char('/'));
        const std::string n = name.toStdString();
        const QString photo = name + QStringLiteral(".jpg");

        Backend backend;
        // The first project holds the markup in its name, its time of saving and a photo's
        // name; the second, listed after it, in its unit, which no export knows.
        backend.add_user(
            kUser, kUid, kPassword,
            json::array(
                {project_doc(n, {{"unit", fs_text("m")},
                                 {"updated", fs_text(m + "-2025")},
                                 {"rows", fs_array(json::array({fs_map({{"id", fs_int(1)}})}))}}),
                 project_doc("zz",
                             {{"unit", fs_text(m)},
                              {"rows", fs_array(json::array({fs_map({{"id", fs_int(1)}, {"x", fs_double(1)}})}))}})}));
        backend.put_photo(kUid, n, photo.toStdString(), jpeg(80, 60));

        static const bool imaging_ok = user_export::probe_image_decoding("plain_text_test");
        QVERIFY(imaging_ok);
        NativeBoxes boxes;
        user_export::LoadedSettings settings;
        settings.settings = backend.server.settings();
        App app(user_export::Startup{{}, settings, true, &boxes});
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        probe_opens();

        Seen seen;
        QString expected;
        if (place == SignInLine) {
            backend.server.add_fault({{"path", "/v1/accounts:signInWithPassword"},
                                      {"times", 1},
                                      {"status", 400},
                                      {"body", json{{"error", {{"code", 400}, {"message", m}}}}.dump()}});
            sign_in(app, kUser, kPassword);
            seen = of_label(named<QLabel>(app, "sign_in_message"));
            expected = QStringLiteral("Der Anmeldedienst lehnt die Anmeldung ab: „") + markup + QStringLiteral("“.");
        } else {
            sign_in(app, kUser, kPassword);
            QCOMPARE(named<QListWidget>(app, "projects")->count(), 2);
        }
        const QString target = dir_.filePath(QStringLiteral("ziel"));
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        const auto download = [&] {
            boxes.answers.push_back(target);
            QTest::mouseClick(named<QPushButton>(app, "photos"), Qt::LeftButton);
        };

        switch (Place(place)) {
            case SignInLine: break;
            case ProjectList:
                seen = {named<QListWidget>(app, "projects")->item(0)->text(), true};  // list entries know no markup
                expected = name;
                break;
            case ProjectInfo:
                seen = of_label(named<QLabel>(app, "project_info"));
                expected = "1 Punkt(e)\n" + (markup + "-2025").left(10);
                break;
            case PreviewErrorStatus:
            case PreviewErrorBox:
                named<QListWidget>(app, "projects")->setCurrentRow(1);
                seen = place == PreviewErrorBox ? boxes.boxes.value(QStringLiteral("Fehler"))
                                                : of_label(named<QLabel>(app, "status"));
                expected = markup;
                break;
            case SaveErrorBox: {
                // A folder that does not exist, named with the markup.
                boxes.answers.push_back(dir_.filePath(markup + QStringLiteral("/bericht.txt")));
                QTest::mouseClick(named<QPushButton>(app, "save"), Qt::LeftButton);
                seen = boxes.boxes.value(QStringLiteral("Fehler beim Speichern"));
                expected = markup;
                break;
            }
            case PhotoCaption:
                for (QLabel* l : named<QWidget>(app, "photo_inner")->findChildren<QLabel*>()) {
                    if (l->pixmap().isNull()) seen = of_label(l);
                }
                expected = photo.left(3);  // cut in the middle when too long
                break;
            case ViewerTitle:
            case ViewerCaption: {
                QCOMPARE(strip_photos(app).size(), std::size_t{1});
                photo_strip(app)._open_photo_popup(0);
                user_export::PhotoViewer* viewer = open_viewer();
                QVERIFY(viewer);
                if (place == ViewerTitle) {
                    seen = {viewer->windowHandle()->title(), true};  // titles know no markup
                } else {
                    for (QLabel* l : viewer->findChildren<QLabel*>()) {
                        if (l->pixmap().isNull()) seen = of_label(l);
                    }
                }
                viewer->close();
                QCoreApplication::processEvents();
                expected = photo;
                break;
            }
            case DownloadProgress: {
                LabelTexts texts(named<QLabel>(app, "status"));
                download();
                seen = {texts.all().filter(QStringLiteral("Lade Foto 1/1")).join('|'),
                        named<QLabel>(app, "status")->textFormat() == Qt::PlainText};
                expected = "Lade Foto 1/1: " + photo;
                break;
            }
            case DownloadInfoBox:
                download();
                seen = boxes.boxes.value(QStringLiteral("Fotos exportiert"));
                expected = "'" + name + "'";
                break;
            case DownloadErrorStatus:
            case DownloadErrorBox:
                // A folder in the photo's place: the error names the file.
                QVERIFY(QDir().mkpath(target + "/fotos/" + photo));
                download();
                seen = place == DownloadErrorBox ? boxes.boxes.value(QStringLiteral("Fehler beim Foto-Export"))
                                                 : of_label(named<QLabel>(app, "status"));
                expected = photo;
                break;
        }

        QCOMPARE(probe_opens(), 0);
        QVERIFY2(seen.text.contains(expected), qPrintable(seen.text + " lacks " + expected));
        QVERIFY(seen.plain);
        // Every label the window holds, shown or not, takes its text as it is.
        for (QLabel* l : app.findChildren<QLabel*>()) {
            if (l->pixmap().isNull()) QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->text()));
        }
    }
};

QT_TEST_IN_PROGRAM(PlainTextTest);
#include "plain_text_test.moc"
