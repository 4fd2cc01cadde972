#include "window/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "cloud/cancellation.h"
#include "cloud/project_documents.h"
#include "core/export_preview.h"
#include "core/photo_strip_model.h"
#include "core/project_browser_model.h"
#include "core/project_stream.h"
#include "core/project_summary.h"
#include "core/signed_in_state.h"
#include "window/control_bar.h"
#include "window/dialogs.h"
#include "window/flat_widgets.h"
#include "window/handler_guard.h"
#include "window/memory_tuning.h"
#include "window/photo_cell.h"
#include "window/photo_decoding.h"
#include "window/photo_download.h"
#include "window/photo_strip.h"
#include "window/plan_preview.h"
#include "window/preview_pane.h"
#include "window/project_panel.h"
#include "window/save_export.h"
#include "window/save_plan.h"
#include "window/service_wait.h"
#include "window/sign_in_card.h"
#include "window/status_bar.h"
#include "window/theme.h"
#include "window/top_bar.h"

namespace user_export {
namespace {

template <class Model>
Model* named_model(Model* model, const char* name) {
    model->setObjectName(QString::fromLatin1(name));
    return model;
}

void style_splitter(QSplitter* splitter) {
    splitter->setHandleWidth(4);
    splitter->setChildrenCollapsible(false);
    splitter->setContentsMargins(0, 0, 0, 0);
}

}  // namespace

App::App(Startup startup, QWidget* parent)
    : QMainWindow(parent),
      startup_(std::move(startup)),
      signed_in_(named_model(new SignedInState(this), "signed_in_state")),
      browser_(named_model(new ProjectBrowserModel(this), "project_browser")),
      preview_(named_model(new ExportPreview(this), "export_preview")),
      strip_(named_model(new PhotoStripModel({decode_thumbnail, leave_decoding_thread}, wait_drawn, this),
                         "photo_strip_model")),
      project_stream_(named_model(new ProjectStream(this), "project_stream")) {
    setWindowTitle(QStringLiteral("Kontrollziele — Benutzer Export"));
    resize(1100, 740);
    setMinimumSize(800, 580);
    setStyleSheet(QStringLiteral("QMainWindow { background-color: %1; }").arg(BG_BASE));
    build_ui();
}

// The parts go before the models they show; the plan's link to them first, so that
// nothing it hears while they go reaches it. Loads under way end within a moment, their
// threads waited for by the models as they go.
App::~App() {
    // What the loads still signal finds no part any more.
    disconnect(project_stream_, nullptr, this, nullptr);
    disconnect(strip_, nullptr, this, nullptr);
    if (project_stream_->loading() || strip_->loading()) cloud::request_cancel();
    delete plan_;
    delete takeCentralWidget();
}

void App::build_ui() {
    if (qApp) {
        install_qt_translations();
        // Every widget's font comes from here or its own setFont; the style sheet sets none.
        QApplication::setFont(UI_FONT());
        qApp->setStyleSheet(build_style_sheet());
    }
    QWidget* root = plain_area(this, BG_BASE);
    setCentralWidget(root);
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);

    sign_in_card_ = new SignInCard(*signed_in_, startup_.settings, root);
    main_screen_ = build_main_screen(root);
    root_layout->addWidget(main_screen_);
    main_screen_->hide();
    sign_in_card_->raise();

    plan_ = new PlanPreview({*browser_, *preview_, startup_.rc_mapping, *preview_pane_, *status_bar_}, this);
    save_plan_ = std::make_unique<SavePlan>(SavePlan::Parts{this, *signed_in_, *browser_, plan_->view(), *status_bar_,
                                                            *startup_.dialogs, start_folder_});
    save_ = std::make_unique<SaveExport>(SaveExport::Parts{this, *signed_in_, *browser_, *preview_, *status_bar_,
                                                           *startup_.dialogs, start_folder_});
    download_ = std::make_unique<PhotoDownload>(PhotoDownload::Parts{this, *signed_in_, *browser_, *status_bar_,
                                                                     *startup_.dialogs, start_folder_});
    connect_parts();
    // No entry has the keyboard focus at start.
    root->setFocus(Qt::OtherFocusReason);
}

QFrame* App::build_main_screen(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("main_screen"));
    paint(frame, BG_BASE);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    top_bar_ = new TopBar(frame);
    column->addWidget(top_bar_);
    // Made before the parts that report in it, laid out below them.
    status_bar_ = new StatusBar(frame);

    auto* split = new QSplitter(Qt::Horizontal, frame);
    style_splitter(split);
    project_panel_ = new ProjectPanel(*browser_, split);
    QWidget* right = build_right_side(split);
    project_panel_->setMinimumWidth(180);
    right->setMinimumWidth(500);
    split->addWidget(project_panel_);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 1100 - 220 - 4});
    column->addWidget(split, 1);
    column->addWidget(status_bar_);
    return frame;
}

QWidget* App::build_right_side(QWidget* parent) {
    QWidget* side = plain_area(parent, BG_BASE);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    control_bar_ = new ControlBar(*browser_, !startup_.rc_mapping.empty(), side);
    column->addWidget(control_bar_);

    auto* split = new QSplitter(Qt::Vertical, side);
    style_splitter(split);
    preview_pane_ = new PreviewPane(*preview_, split);
    photo_strip_ = new PhotoStrip(*strip_, *signed_in_, *status_bar_, startup_.imaging_ok, split);
    photo_strip_->setMinimumHeight(40);
    split->addWidget(preview_pane_);
    split->addWidget(photo_strip_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // The strip starts 160 pixels high; the preview's bar and area take the rest.
    split->setSizes({740 - 200 - 160 + preview_pane_->bar_height(), 160});
    column->addWidget(split, 1);
    return side;
}

void App::connect_parts() {
    // Each handler is guarded: an error it does not catch ends only this event.
    const auto handler = [](const char* name, auto run) { return [name, run] { guarded(name, run); }; };
    connect(sign_in_card_, &SignInCard::sign_in_requested, this, handler("_login", [this] { _login(); }));
    connect(top_bar_, &TopBar::sign_out_requested, this, handler("_logout", [this] { _logout(); }));
    connect(project_panel_, &ProjectPanel::selection_changed, this,
            handler("_on_proj_select", [this] { _on_proj_select(); }));
    connect(project_panel_, &ProjectPanel::filter_edited, this,
            [this](const QString& text) { guarded("filter_projects", [this, &text] { filter_projects(text); }); });
    connect(project_panel_, &ProjectPanel::reload_requested, this,
            handler("reload_projects", [this] { reload_projects(); }));
    connect(control_bar_, &ControlBar::choice_picked, this,
            handler("_refresh_preview", [this] { _refresh_preview(); }));
    // "Speichern…" saves what the preview shows: the text, or the plan.
    connect(control_bar_, &ControlBar::save_requested, this,
            handler("_save", [this] { plan_->shown() ? save_plan_->save_plan() : save_->_save(); }));
    connect(control_bar_, &ControlBar::photos_requested, this,
            handler("_download_photos", [this] { download_->_download_photos(); }));
    connect(project_stream_, &ProjectStream::arrived, this, handler("take_projects", [this] { take_projects(); }));
    connect(project_stream_, &ProjectStream::ended, this, [this](const std::exception_ptr& failure) {
        guarded("projects_ended", [this, &failure] { projects_ended(failure); });
    });
    cancel_key_ = new QShortcut(QKeySequence(Qt::Key_Escape), main_screen_);
    cancel_key_->setEnabled(false);
    connect(cancel_key_, &QShortcut::activated, this, [this] { cancel_load(); });
    connect(status_bar_, &StatusBar::cancel_clicked, this, [this] { cancel_load(); });
    connect(project_stream_, &ProjectStream::loading_changed, this, [this] { offer_cancel(); });
    connect(strip_, &PhotoStripModel::loading_changed, this, [this] { offer_cancel(); });
}

void App::_login() {
    if (!sign_in_card_->sign_in()) return;
    sign_in_card_->hide();
    main_screen_->show();
    top_bar_->show_user(signed_in_->username());
    status_bar_->show_text(QStringLiteral("Lade Projekte…"));
    flush_display();
    _load_data();
}

void App::_logout() {
    // The loads under way end within a moment, and nothing of them reaches the window.
    if (project_stream_->loading() || strip_->loading()) cloud::request_cancel();
    project_stream_->stop();
    signed_in_->sign_out();
    browser_->clear();
    strip_->clear();
    main_screen_->hide();
    preview_->clear();
    // Nothing of the previous user stays for the next one to see.
    project_panel_->clear_info();
    status_bar_->clear();
    sign_in_card_->come_back();
}

void App::_load_data() {
    // A load under way (F5 again) ends within a moment; its transfer is not waited out.
    if (project_stream_->loading()) {
        cloud::request_cancel();
        project_stream_->stop();
    }
    cloud::clear_cancel();
    wanted_ = browser_->selected();
    browser_->set_projects({});
    project_stream_->start(signed_in_->shared_session());
    status_bar_->show_text(QStringLiteral("Lade Projekte…"));
}

// The list grows in its order; the first project to arrive is chosen and shown at once,
// or, on a reload, the project chosen before once it arrives.
void App::take_projects() {
    browser_->add_projects(project_stream_->take_batch());
    status_bar_->show_text(QStringLiteral("Lade Projekte… %1 geladen").arg(browser_->count()));
    if (browser_->selected() || browser_->count() == 0) return;
    if (!wanted_) {
        choose(browser_->name_at(0));
    } else if (browser_->row_of(*wanted_) >= 0) {
        choose(*wanted_);
    }
}

void App::projects_ended(const std::exception_ptr& failure) {
    release_freed_memory();
    try {
        if (failure) std::rethrow_exception(failure);
        status_bar_->show_text(browser_->list_status());
        choose_when_none();
    } catch (const cloud::Cancelled& e) {
        if (browser_->count() == 0) {
            // Back where the user was before signing in.
            _logout();
            sign_in_card_->set_message(QString::fromUtf8(e.what()));
            return;
        }
        status_bar_->show_text(
            QStringLiteral("Abgebrochen – %1 Projekt(e) geladen, die übrigen nicht.").arg(browser_->count()));
        // The cancel reached the strip's load as well; this line is the one that stays.
        if (strip_->loading()) strip_->clear();
    } catch (const std::exception& e) {
        status_bar_->show_line(status_line(e));
        choose_when_none();
        startup_.dialogs->error(this, QStringLiteral("Fehler"), QString::fromStdString(e.what()));
    }
}

// Ends the listing and the strip's load; what has arrived stays.
void App::cancel_load() {
    project_stream_->cancel();
    cloud::request_cancel();  // the page or photo on its way, too
}

void App::offer_cancel() {
    const bool loading = project_stream_->loading() || strip_->loading();
    status_bar_->offer_cancel(loading);
    cancel_key_->setEnabled(loading);
}

// Closed, the window ends its loads within a moment; their threads are waited for when
// it is destroyed.
void App::closeEvent(QCloseEvent* event) {
    if (project_stream_->loading() || strip_->loading()) cloud::request_cancel();
    QMainWindow::closeEvent(event);
}

void App::choose(const QString& name) {
    browser_->select(name);
    project_panel_->show_chosen();
    _on_proj_select();
}

void App::choose_when_none() {
    const bool had_choice = wanted_.has_value();
    wanted_.reset();
    if (browser_->selected()) return;
    if (browser_->count() > 0) {
        choose(browser_->name_at(0));
    } else if (had_choice) {
        // Reloaded, and the list came back empty: nothing of the old choice stays.
        _refresh_preview();
        strip_->clear();
    }
}

// The sign-in stays; the projects are read anew.
void App::reload_projects() {
    if (!signed_in_->signed_in()) return;
    _load_data();
}

// Typing narrows the list; nothing is loaded and the choice stays. A chosen project that
// no longer matches stays chosen (and in the preview) until another is chosen.
void App::filter_projects(const QString& text) {
    browser_->set_filter(text);
    status_bar_->show_text(browser_->list_status());
    project_panel_->scroll_to_current();
}

void App::_on_proj_select() {
    const std::optional<QString> name = project_panel_->selected_name();
    if (!name) return;
    browser_->select(*name);
    status_bar_->clear_failure();
    project_panel_->show_info(project_info_text(browser_->selected_record()));
    // The previous project's photos go before anything else is shown: a box about this
    // project must not stand in front of another project's strip.
    strip_->clear();
    _refresh_preview();
    photo_strip_->_load_proj_photos(*name);
}

void App::_refresh_preview() {
    const std::optional<QString> failure = preview_->refresh(*browser_, signed_in_->username(), startup_.rc_mapping);
    if (!failure) return;
    status_bar_->show_failure(*failure);
    startup_.dialogs->error(this, QStringLiteral("Fehler"), *failure);
}

}  // namespace user_export
