#include "window/startup.h"

#include <QApplication>

#include "core/settings_file.h"
#include "shared/rc_mapping.h"
#include "window/app.h"
#include "window/dialogs.h"
#include "window/memory_tuning.h"
#include "window/photo_decoding.h"

namespace user_export {

int run(int argc, char** argv) {
    keep_photo_buffers_for_reuse();
    // The mapping comes first: it decides whether the RC ID format is offered at all.
    shared::RcMapping rc_mapping = shared::load_rc_mapping();

    QApplication application(argc, argv);
    LoadedSettings settings = load_settings(settings_path());
    const bool imaging_ok = probe_image_decoding(argc > 0 ? argv[0] : nullptr);

    NativeDialogs dialogs;
    App app(Startup{std::move(rc_mapping), std::move(settings), imaging_ok, &dialogs});
    app.show();
    return QApplication::exec();
}

}  // namespace user_export
