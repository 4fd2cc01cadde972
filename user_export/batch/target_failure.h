#pragma once
// A writing failure of the whole device (full, read-only, a used-up quota, a network
// share that dropped out): no later file would escape it, so the run ends at the first
// one instead of naming every further file (core/photo_folder: fails_every_later_write).

#include <QString>
#include <stdexcept>

namespace user_export::batch {

// Thrown where such a failure is met; carries the folder and the reason.
class TargetUnwritable : public std::runtime_error {
public:
    TargetUnwritable(QString folder, QString reason)
        : std::runtime_error("target folder not writable"), folder_(std::move(folder)), reason_(std::move(reason)) {}
    const QString& folder() const { return folder_; }
    const QString& reason() const { return reason_; }

private:
    QString folder_;
    QString reason_;
};

}  // namespace user_export::batch
