/*
 * Builds what a window test needs: project documents as typed JSON, accounts and photos on a
 * devserver, and a shown window whose settings point there. A test fills a Backend first, then
 * opens the window and signs in through the window's own fields and button. Signing in and loading
 * a strip both end in wait_for_loads, which runs the event loop until the project stream and the
 * strip have stopped loading, so a test can look at the result straight afterwards.
 */
#include "window_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

#include "photo_maker.h"
#include "window/photo_decoding.h"

namespace testing_support {

json fs_text(const std::string& s) { return {{"stringValue", s}}; }
// Integers travel as decimal text in this JSON form: 131 becomes {"integerValue": "131"}.
json fs_int(long long n) { return {{"integerValue", std::to_string(n)}}; }
json fs_double(double d) { return {{"doubleValue", d}}; }
json fs_array(const json& values) { return {{"arrayValue", {{"values", values}}}}; }
json fs_map(const json& fields) { return {{"mapValue", {{"fields", fields}}}}; }
json project_doc(const std::string& name, const json& fields) { return {{"name", name}, {"fields", fields}}; }

json halle3_doc() {
    json first = {{"id", fs_int(131)},
                  {"family", fs_text("tag36h11")},
                  {"x", fs_double(12.3456)},
                  {"y", fs_double(4.5)},
                  {"z", fs_double(0.75)},
                  {"lat", fs_double(48.1371234)},
                  {"lon", fs_double(11.5754321)},
                  {"alt", fs_double(519.4)}};
    // Leaves out family, y, lat and lon, so a reader of the rows meets absent fields.
    json second = {{"id", fs_int(27)}, {"x", fs_double(1.0)}, {"z", fs_double(-0.25)}, {"alt", fs_double(12.5)}};
    return project_doc("Halle 3", {{"unit", fs_text("m")},
                                   {"updated", fs_text("2025-03-01T10:00:00Z")},
                                   {"rows", fs_array(json::array({fs_map(first), fs_map(second)}))}});
}

shared::RcMapping halle3_mapping() { return {{131, "36h11:01A"}}; }

std::string email_of(const std::string& user) {
    std::string local = user;
    // The parameter is unsigned char because tolower is undefined for a negative char other than
    // EOF; "Messtrupp2" gives "messtrupp2".
    std::transform(local.begin(), local.end(), local.begin(), [](unsigned char c) { return std::tolower(c); });
    return local + "@" + DevServerProcess::kDomain;
}

Backend::Backend(std::vector<std::string> server_args) : server(std::move(server_args)) {}

void Backend::add_user(const std::string& user, const std::string& uid, const std::string& password,
                       const json& documents, bool disabled) {
    server.add_account(email_of(user), password, uid, disabled);
    server.set_projects(uid, documents);
}

void Backend::put_photo(const std::string& uid, const std::string& project, const std::string& file,
                        const std::string& bytes) {
    std::string path = project;
    // The photos of the project "Halle 3" lie under "Halle_3".
    std::replace(path.begin(), path.end(), ' ', '_');
    server.put_object("users/" + uid + "/" + path + "/scan_photos/" + file, bytes);
}

std::unique_ptr<Window> open_window(const Backend& backend, shared::RcMapping mapping) {
    return open_window(backend.server.settings(), std::move(mapping));
}

std::unique_ptr<Window> open_window(cloud::CloudSettings cloud_settings, shared::RcMapping mapping) {
    // A static, so the probe runs for the first window of the process alone and later windows
    // reuse its result.
    static const bool imaging_ok = user_export::probe_image_decoding("window_tests");
    if (!imaging_ok) qFatal("libvips with a JPEG loader is missing");
    auto w = std::make_unique<Window>();
    user_export::LoadedSettings settings;
    settings.settings = std::move(cloud_settings);
    // The app receives a pointer to the dialogs of the same Window. They are declared before the
    // app there, so they are destroyed after it.
    w->app = std::make_unique<user_export::App>(user_export::Startup{std::move(mapping), settings, true, &w->dialogs});
    w->app->show();
    if (!QTest::qWaitForWindowExposed(w->app.get())) qFatal("window not shown");
    return w;
}

void sign_in(user_export::App& app, const QString& user, const QString& password) {
    named<QLineEdit>(app, "user")->setText(user);
    named<QLineEdit>(app, "password")->setText(password);
    QTest::mouseClick(named<QPushButton>(app, "sign_in"), Qt::LeftButton);
    wait_for_loads(app);
}

void wait_for_loads(const QObject& window) {
    const user_export::ProjectStream& projects = project_stream(window);
    const user_export::PhotoStripModel& strip = strip_model(window);
    // Each load ends by an event of its own, which wakes this.
    while (projects.loading() || strip.loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();  // what the ends brought about
}

void load_strip(user_export::App& app, const QString& project) {
    photo_strip(app)._load_proj_photos(project);
    wait_for_loads(app);
}

LabelTexts::LabelTexts(QLabel* label) : label_(label) {
    sample();
    connect(&timer_, &QTimer::timeout, this, [this] { sample(); });
    // An interval of 0 fires whenever the event loop has handled its waiting events. Texts set one
    // after another without the loop running in between are therefore seen only in their last
    // state.
    timer_.start(0);
}

void LabelTexts::sample() {
    // Repeats in a row are folded: A, A, B, A is noted as A, B, A.
    if (texts.isEmpty() || texts.back() != label_->text()) texts << label_->text();
}

QStringList LabelTexts::all() {
    sample();
    return texts;
}

std::string jpeg(int width, int height, unsigned seed) { return photo_maker::make_jpeg(width, height, seed, 85); }

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unlesbar)");
}

}  // namespace testing_support
