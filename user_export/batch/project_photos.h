#pragma once
// One project's photos, mirrored into its photo folder: a photo the mirror holds already
// costs one small request for its metadata and is not fetched; a new one is added under a
// name that no other object ever had there; one changed in storage replaces the mirror's
// own file; a file the user changed stays, the object goes beside it; a photo deleted in
// storage stays on disk. Nothing is written in a dry run.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/failure_streak.h"
#include "batch/photo_plan.h"
#include "batch/progress.h"
#include "batch/retry.h"
#include "cloud/photo_storage.h"
#include "cloud/service_pace.h"
#include "cloud/session.h"
#include "core/mirror_store.h"
#include "core/photo_folder.h"

namespace user_export::batch {

struct PhotoMirrorContext {
    cloud::Session& session;
    MirrorStore& store;
    Progress& progress;
    Retries& retries;
    cloud::ServicePace& pace;  // of the storage service, for the whole run
    bool dry_run = false;
};

class ProjectPhotos {
public:
    // `fail` names one failure (and counts it for the run).
    ProjectPhotos(PhotoMirrorContext context, std::function<void(const QString&)> fail)
        : c_(context), fail_(std::move(fail)) {}

    // Into `folder`, whose path in the record is `relative`. Throws TargetUnwritable when
    // the device takes no more files; every other failure is named through `fail`.
    PhotoCounts mirror(const std::string& project, const PhotoFolder& folder, const QString& relative);

private:
    struct Listed {
        std::string object;
        QString file_name;
    };
    std::optional<std::vector<Listed>> list(const std::string& project);
    std::vector<PlannedPhoto> plan(const std::vector<Listed>& listed, const PhotoFolder& folder,
                                   const QString& relative);
    void count_deleted(const std::vector<Listed>& listed, const PhotoFolder& folder, const QString& relative);
    void tell_dry_run(const std::vector<PlannedPhoto>& planned, const PhotoFolder& folder);
    void note_kept(const std::vector<PlannedPhoto>& planned, const PhotoFolder& folder, const QString& relative);
    using Aside = std::vector<std::pair<std::size_t, std::exception_ptr>>;
    // What a fetched photo's bytes came to on disk.
    struct Written {
        std::string md5;
        std::uint64_t size = 0;
    };
    void fetch(const std::vector<PlannedPhoto>& planned, const PhotoFolder& folder, const QString& relative);
    void fetch_in_rounds(const std::vector<const PlannedPhoto*>& fetching, const PhotoFolder& folder,
                         const QString& relative);
    std::vector<std::size_t> fetch_round(const std::vector<const PlannedPhoto*>& fetching,
                                         const std::vector<std::size_t>& indices, const PhotoFolder& folder,
                                         const QString& relative, Aside& aside, std::exception_ptr& renewal_failure,
                                         bool& ended);
    bool take_failure(std::size_t index, const std::exception_ptr& error, std::size_t rest, Aside& aside,
                      std::exception_ptr& device_failure);
    void fetch_aside(Aside aside, const std::vector<const PlannedPhoto*>& fetching, const PhotoFolder& folder,
                     const QString& relative);
    static Written write_photo(const PlannedPhoto& photo, const PhotoFolder& folder, const std::string& bytes);
    // The photo written: noted in the record, counted.
    void written(const PlannedPhoto& photo, const PhotoFolder& folder, const QString& relative, const std::string& md5,
                 std::uint64_t size);
    void begin_writes(const std::vector<const PlannedPhoto*>& fetching, const QString& relative);
    void note(const nlohmann::json& change, bool durable);
    void photo_failed(const PlannedPhoto& photo, const std::exception_ptr& error);
    void tell_streak_ended();
    QString error_text_of_status(const std::exception_ptr& error) const;
    QString what(const QString& file_name) const;

    PhotoMirrorContext c_;
    std::function<void(const QString&)> fail_;
    std::string project_;
    PhotoCounts counts_;
    FailureStreak streak_;
    bool complete_listing_ = false;              // every listed item had a name
    bool stopped_ = false;                       // the session or the service ended the project's photos
    std::vector<const PlannedPhoto*> fetching_;  // the photos of this project that are fetched
};

}  // namespace user_export::batch
