#pragma once
// Writing failures that no later file in the target folder would escape: a full disk, a
// used-up quota, a read-only or write-protected folder. The run ends at the first one,
// instead of naming every further file.

#include <QString>
#include <stdexcept>

namespace user_export::batch {

// Whether a German reason from window/whole_file says so.
bool fails_every_later_write(const QString& reason);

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
