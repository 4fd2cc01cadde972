#pragma once
// One project's photos, mirrored into its folder: what is there already with the same
// size and MD5 stays untouched, a changed photo is replaced whole, a new one is added,
// and a photo no longer in the storage stays on disk.

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "batch/progress.h"
#include "batch/retry.h"
#include "cloud/session.h"

namespace user_export::batch {

struct PhotoCounts {
    std::size_t written = 0;
    std::size_t unchanged = 0;
    std::size_t failed = 0;
    std::uint64_t bytes = 0;  // of the written ones
};

class ProjectPhotos {
public:
    // `fail` names one failure (and counts it for the run).
    ProjectPhotos(cloud::Session& session, Progress& progress, const Retries& retries,
                  std::function<void(const QString&)> fail)
        : session_(session), progress_(progress), retries_(retries), fail_(std::move(fail)) {}

    // Into `folder` (made when missing). Throws TargetUnwritable when the folder or the
    // disk takes no more files; every other failure is named through `fail`.
    PhotoCounts mirror(const std::string& project, const QString& folder);

private:
    cloud::Session& session_;
    Progress& progress_;
    const Retries& retries_;
    std::function<void(const QString&)> fail_;
};

}  // namespace user_export::batch
