#pragma once
// The user's projects read on a thread of its own as the listing arrives, and handed to
// this object's thread in batches: whatever has been decoded since the last batch was
// taken. So the first project reaches the window after one round trip, while the rest of
// the listing is still on its way, and the window never waits for it.

#include <QObject>
#include <exception>
#include <memory>
#include <thread>

#include "cloud/session.h"
#include "shared/records.h"

namespace user_export {

class ProjectStream : public QObject {
    Q_OBJECT

public:
    explicit ProjectStream(QObject* parent = nullptr);
    // A load under way is stopped and its thread waited for.
    ~ProjectStream() override;

    // Starts reading the projects of `session`'s user in place of a load under way. The
    // session is held until the load's thread ends.
    void start(std::shared_ptr<cloud::Session> session);
    // Ends a load under way: it hands on nothing more and signals nothing more. Waits for
    // its thread, which ends at its next project, or sooner on cloud::request_cancel().
    void stop();
    // Asks the load under way to end at its next project, as cancelled; it then reports
    // ended() with cloud::Cancelled as usual.
    void cancel();

    // From start() until ended() has been signalled (or stop()).
    bool loading() const { return load_ != nullptr; }
    // The projects that arrived since the last batch was taken, in listing order; moved
    // out, so that a large account is not held twice.
    shared::ProjectMap take_batch();

Q_SIGNALS:
    // A batch is there to take.
    void arrived();
    // The load has ended: with all projects (`failure` empty), or by what it threw
    // (cloud::Cancelled when cancelled); what arrived before stays handed on.
    void ended(const std::exception_ptr& failure);
    void loading_changed();

private:
    struct Load;
    // On this object's thread: takes what the load has found so far.
    void take(const std::shared_ptr<Load>& load);

    std::shared_ptr<Load> load_;
    std::jthread thread_;
    shared::ProjectMap batch_;
};

}  // namespace user_export
