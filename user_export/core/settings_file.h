#pragma once
// The cloud settings from "user_export.ini" beside the program, or from the file that
// USER_EXPORT_SETTINGS names.

#include <QString>
#include <optional>

#include "cloud/cloud_settings.h"

namespace user_export {

struct LoadedSettings {
    std::optional<cloud::CloudSettings> settings;  // present only when complete and usable
    QString problem;                               // German, for the sign-in card; empty when fine
    QString path;                                  // where they were looked for
};

QString settings_path();
// The settings template installed beside the program, every key explained.
QString settings_template_path();

// When the file is missing, the problem names it and, when there is one, the template to
// copy it from.
LoadedSettings load_settings(const QString& path, const QString& template_path = settings_template_path());

}  // namespace user_export
