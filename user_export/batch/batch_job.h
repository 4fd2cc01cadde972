#pragma once
// One batch run after the sign-in: the account's projects loaded, listed or chosen, and
// each chosen project's export (and photos) mirrored into the target folder.

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/export_files.h"
#include "batch/progress.h"
#include "batch/retry.h"
#include "cloud/project_documents.h"
#include "cloud/service_pace.h"
#include "cloud/session.h"
#include "core/mirror_store.h"
#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace user_export::batch {

class BatchJob {
public:
    // Every request goes through `session`, which renews the ID token when it runs out,
    // so that a long run with photos outlasts it.
    BatchJob(Options options, shared::RcMapping mapping, cloud::Session& session);

    // The exit status.
    int run();

private:
    std::optional<int> read_projects(const std::function<void()>& start_over, const cloud::OnProject& on_project);
    int list_projects();
    int write_chosen();
    int write_as_they_arrive();
    bool try_listing_again(const std::exception_ptr& failure, int retry, std::optional<int>& refused);
    int write_guarded(const std::function<void()>& write);
    bool choose_projects(std::vector<std::string>& names);
    void refuse_unknown(const QStringList& unknown, const std::vector<std::string>& names);
    std::optional<int> open_target();
    void write_projects(const shared::ProjectMap& projects, const std::vector<std::string>& names);
    // True when the project's text goes into the combined export rather than a file of its own.
    bool write_project(const QString& position, const shared::ProjectView& project);
    void write_combined(std::span<const shared::ProjectView> projects);
    void write_plan(const shared::ProjectView& project, const ExportKey& export_key);
    bool write_export(const ExportKey& key, const std::string& text);
    void mirror_photos(const std::string& project, const QString& photo_folder);
    void save_record();
    void failed(const QString& text, const QString& what);
    int finish(int status);
    QString summary() const;

    std::string export_text(std::span<const shared::ProjectView> projects) const;

    Options options_;
    shared::RcMapping mapping_;
    cloud::Session& session_;
    Progress progress_;
    Retries retries_;
    cloud::ServicePace storage_pace_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<MirrorStore> store_;
    std::unique_ptr<ExportFiles> exports_;
    std::size_t projects_written_ = 0;
    PhotoCounts photos_;
    std::size_t failures_ = 0;
    QStringList failed_items_;  // what failed, for the summary
};

}  // namespace user_export::batch
