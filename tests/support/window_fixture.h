#pragma once
// A window signed in against a devserver of its own: the building blocks of the window
// tests that talk to a backend.

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "devserver_process.h"
#include "scripted_dialogs.h"
#include "window/app.h"
#include "window_controls.h"
#include "window_models.h"

namespace testing_support {

using json = nlohmann::ordered_json;

// Typed values as the document store sends them.
json fs_text(const std::string& s);
json fs_int(long long n);
json fs_double(double d);
json fs_array(const json& values);
json fs_map(const json& fields);
json project_doc(const std::string& name, const json& fields);

// The Halle 3 project: stored in "m", saved 2025-03-01T10:00:00Z, two rows.
json halle3_doc();
// An RC mapping with 131 -> 36h11:01A.
shared::RcMapping halle3_mapping();

inline constexpr const char* kUser = "messtrupp2";
inline constexpr const char* kUid = "uid-messtrupp2";
inline constexpr const char* kPassword = "geheim 123";
std::string email_of(const std::string& user);

class Backend {
public:
    // `server_args` such as {"--token-lifetime", "3"}.
    explicit Backend(std::vector<std::string> server_args = {});
    DevServerProcess server;
    // An account for `user` (e-mail from the lower-cased name), with these project documents.
    void add_user(const std::string& user, const std::string& uid, const std::string& password, const json& documents,
                  bool disabled = false);
    // A photo of the user's project, stored under its listing name.
    void put_photo(const std::string& uid, const std::string& project, const std::string& file,
                   const std::string& bytes);
};

struct Window {
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<user_export::App> app;
};

// A shown window whose settings point at `backend`.
std::unique_ptr<Window> open_window(const Backend& backend, shared::RcMapping mapping = {});
// The same with settings of the test's own, such as a mistyped project_id.
std::unique_ptr<Window> open_window(cloud::CloudSettings settings, shared::RcMapping mapping = {});
// Types name and password into the card and presses the button; returns once the
// projects and the first project's photos have arrived (wait_for_loads).
void sign_in(user_export::App& app, const QString& user, const QString& password);
// Lets the window run until the project listing and the strip's load have ended: the
// window takes input meanwhile, so the tests wait for what a user would see arrive.
void wait_for_loads(const QObject& window);
// The strip's handler for `project`, then the wait for its photos.
void load_strip(user_export::App& app, const QString& project);

// Every text a label shows while a handler runs: its text at the start, each text it
// shows whenever the handler lets the window update its display, and its final text.
class LabelTexts : public QObject {
public:
    explicit LabelTexts(QLabel* label);
    QStringList texts;
    // The texts seen, the label's present one included.
    QStringList all();
    // Notes the present text now, as the timer does whenever the window runs its events.
    void sample();

private:
    QLabel* label_;
    QTimer timer_;
};

// A JPEG of the given size.
std::string jpeg(int width, int height, unsigned seed = 1);

// The whole content of a file, or "(unlesbar)" when it cannot be read.
QByteArray read_all(const QString& path);

}  // namespace testing_support
