#pragma once
// What no control of the window shows, for the tests that must look at it or set it: the
// signed-in state, the loaded projects and photos, the preview's text as built, the strip's
// memory budget and the viewer's screen area. Everything a user sees is found by its
// object name instead (window_controls.h).

#include <QRect>
#include <memory>
#include <optional>

#include "window/app.h"

namespace testing_support {

class WindowInternals {
public:
    explicit WindowInternals(user_export::App& app)
        : _session(app._session),
          _uid(app._uid),
          _username(app._username),
          _projects(app._projects),
          _sel_proj(app._sel_proj),
          _photo_imgs(app._photo_imgs),
          _photo_data(app._photo_data),
          _strip_budget_bytes(app._strip_budget_bytes),
          _viewer_area(app._viewer_area),
          _preview_built(app._preview_built),
          _preview_text(app._preview_text),
          app_(app) {}

    // _session and _sel_proj a test may also drop, to reach the refusals of the handlers
    // that no click reaches (no project chosen, not signed in).
    std::unique_ptr<cloud::Session>& _session;
    const std::optional<QString>& _uid;
    const std::optional<QString>& _username;
    const shared::ProjectMap& _projects;
    std::optional<QString>& _sel_proj;
    const QList<QPixmap>& _photo_imgs;
    const std::vector<user_export::PhotoEntry>& _photo_data;
    std::size_t& _strip_budget_bytes;
    std::optional<QRect>& _viewer_area;
    const bool& _preview_built;
    const QString& _preview_text;

    // Handlers that no single click reaches with the test's argument.
    void _load_proj_photos(const QString& proj_name) { app_._load_proj_photos(proj_name); }
    void _open_photo_popup(int index) { app_._open_photo_popup(index); }
    std::optional<std::string> _fetch_photo_again(int index) { return app_._fetch_photo_again(index); }
    void _download_photos() { app_._download_photos(); }

    // Signed in with `session` and `project` chosen, without the sign-in's loads of the
    // projects and the strip (for a benchmark that times those loads alone).
    void sign_in_directly(std::unique_ptr<cloud::Session> session, const QString& uid, const QString& username,
                          const QString& project) {
        app_._session = std::move(session);
        app_._uid = uid;
        app_._username = username;
        app_._sel_proj = project;
    }

private:
    user_export::App& app_;
};

inline WindowInternals internals(user_export::App& app) { return WindowInternals(app); }

}  // namespace testing_support
