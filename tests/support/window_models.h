#pragma once
// The window's models, and the parts whose handlers a test calls with an argument of its
// own, found by their object names like the controls (window_controls.h). A test reads a
// model where a user could not tell by sight: who is signed in, the chosen project, the
// strip's photos, whether the preview is an export that can be saved.

#include <QImage>
#include <QList>
#include <QObject>
#include <vector>

#include "core/export_preview.h"
#include "core/photo_strip_model.h"
#include "core/project_browser_model.h"
#include "core/project_stream.h"
#include "core/signed_in_state.h"
#include "window/photo_strip.h"
#include "window_controls.h"

namespace testing_support {

inline user_export::SignedInState& signed_in_state(const QObject& window) {
    return *named<user_export::SignedInState>(window, "signed_in_state");
}
inline user_export::ProjectBrowserModel& project_browser(const QObject& window) {
    return *named<user_export::ProjectBrowserModel>(window, "project_browser");
}
inline user_export::ExportPreview& export_preview(const QObject& window) {
    return *named<user_export::ExportPreview>(window, "export_preview");
}
inline user_export::PhotoStripModel& strip_model(const QObject& window) {
    return *named<user_export::PhotoStripModel>(window, "photo_strip_model");
}
inline user_export::ProjectStream& project_stream(const QObject& window) {
    return *named<user_export::ProjectStream>(window, "project_stream");
}
inline user_export::PhotoStrip& photo_strip(const QObject& window) {
    return *named<user_export::PhotoStrip>(window, "photo_strip");
}

// The photos the strip holds, in its order.
inline const std::vector<user_export::StripPhoto>& strip_photos(const QObject& window) {
    return strip_model(window).photos();
}

// The strip's thumbnails, in its order, as the decoder made them.
inline QList<QImage> strip_thumbnails(const QObject& window) {
    QList<QImage> thumbnails;
    for (const user_export::StripPhoto& photo : strip_photos(window)) thumbnails << photo.thumbnail.value<QImage>();
    return thumbnails;
}

// No session, no user ID, no user name.
inline bool nobody_signed_in(const QObject& window) {
    const user_export::SignedInState& state = signed_in_state(window);
    return state.session() == nullptr && state.uid().isEmpty() && state.username().isEmpty();
}

// The chosen project's name; empty when none is chosen.
inline QString chosen_project(const QObject& window) { return project_browser(window).selected().value_or(QString()); }

}  // namespace testing_support
