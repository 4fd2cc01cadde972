#pragma once
// The strip of thumbnails below the preview: the chosen project's photos as listed,
// fetched and made into thumbnails several at a time, shown in listing order.

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "cloud/session.h"
#include "core/failure_text.h"
#include "core/waiting.h"

namespace user_export {

// One photo in the strip: the file as stored (empty when the strip did not keep it: the
// thumbnail came from the photo's first bytes, or the photo was beyond the strip's memory
// budget; the viewer fetches it then), its name, the object it came from, and its
// thumbnail as the decoder made it.
struct StripPhoto {
    std::string bytes;
    QString file_name;
    std::string object_name;
    QVariant thumbnail;
};

// What a decoder makes of one photo for the strip.
struct Thumbnail {
    QVariant image;          // invalid: the photo does not decode
    bool too_large = false;  // beyond the decode bounds: named in the strip, never opened
};
// Decodes a picture (a photo, or the thumbnail a camera stored in it) turned as the EXIF
// orientation (1 to 8) says. Runs on worker threads, several at once.
using DecodeThumbnail = std::function<Thumbnail(std::string_view bytes, int orientation)>;

// The originals the strip keeps for the viewer, at most: a hundred photos of a few MB,
// or eight of a 100-megapixel camera. Beyond it a photo is fetched again when its viewer
// opens; nothing is written to disk for it.
inline constexpr std::size_t kStripBudgetBytes = std::size_t{512} << 20;

// Each photo is asked for with its first bytes only (kStripHeadBytes); when they hold a
// camera's thumbnail that shows the photo as well as the photo would
// (camera_thumbnail_serves), it becomes the strip's, turned as the photo is. Otherwise the
// whole photo is fetched and shrunk, turned alike. A service that sends the whole photo
// for the first bytes is served just the same.
class PhotoStripModel : public QObject {
    Q_OBJECT

public:
    struct Decoding {
        DecodeThumbnail decode;
        // Called by each worker thread before it ends (to free what a decoder keeps per thread).
        std::function<void()> leave_thread;
    };
    // `wait` is how the calling thread of load() waits for the service (none: it simply blocks).
    PhotoStripModel(Decoding decoding, Wait wait, QObject* parent = nullptr);
    // A load on a thread of its own is stopped and waited for.
    ~PhotoStripModel() override;

    // Empties the strip: photos, thumbnails and the count line. A load under way stops
    // at its next photo and adds nothing more.
    void clear();
    // The line beside the heading: "Lade…", "3 Foto(s)", "Keine Fotos", …
    void set_count_text(const QString& text);
    // Lists the project's photos (by its name as listed, blanks included) and fetches
    // them, adding each that decodes, in listing order. A photo that cannot be fetched
    // or decoded is left out without a word; a listing that fails is told in the count
    // line and, why, in a report. Cancelled, the strip is left empty. A listing item
    // without a name ends the load there and is thrown as ServiceError at the end.
    void load(cloud::Session& session, const std::string& project);
    // The same on a thread of its own, returning at once: what it finds comes to this
    // object's thread as its event loop runs, and an item without a name is reported.
    // The session is held until the load ends.
    void start_load(std::shared_ptr<cloud::Session> session, const std::string& project);
    // Whether a load started by start_load() is under way; loading_changed() tells when
    // this changes. A load that clear() replaced counts no more.
    bool loading() const { return loading_; }
    // Waits until the threads of every load, also of those replaced, have ended: at
    // sign-out and when the window closes. Their transfers end sooner when cancelled.
    void stop_loads();

    const std::vector<StripPhoto>& photos() const { return photos_; }
    const QString& count_text() const { return count_text_; }
    void set_budget_bytes(std::size_t bytes) { budget_bytes_ = bytes; }

Q_SIGNALS:
    void cleared();
    void count_changed();
    // photos()[index] came.
    void photo_added(int index);
    // A photo too large to decode, named without a thumbnail.
    void too_large_added(const QString& file_name);
    // A load has added all it will.
    void load_ended();
    // What the status line says about a load: why it failed or stopped.
    void reported(const StatusLine& line);
    void loading_changed();

private:
    // One load: where it runs and how what it finds reaches this object.
    struct Run {
        cloud::Session& session;
        std::string project;
        std::stop_token stop;  // requested when the strip was cleared for another load
        Wait wait;
        // Runs the step given on this object's thread: at once, or posted to it.
        std::function<void(std::function<void()>)> post;
    };
    struct Job {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    void run(const Run& run);
    std::optional<cloud::PhotoListing> list(const Run& run);
    void fetch(const Run& run, const std::vector<std::string>& names);
    // The thumbnail of a fetched photo, on a worker thread; the photo keeps its bytes
    // only when they are the whole photo.
    Thumbnail thumbnail_of(const Run& run, const std::string& name, cloud::FetchedPhoto& photo) const;
    // Runs `step` on this object's thread unless the load was replaced meanwhile.
    void deliver(const Run& run, std::function<void()> step);
    void add(const std::string& object_name, std::string bytes, QVariant thumbnail);
    void set_loading(bool loading);

    Decoding decoding_;
    Wait wait_;
    std::vector<StripPhoto> photos_;
    std::size_t kept_bytes_ = 0;
    std::size_t budget_bytes_ = kStripBudgetBytes;
    QString count_text_;
    // The present load's: clear() requests its stop.
    std::stop_source stop_{std::nostopstate};
    bool loading_ = false;
    std::vector<Job> jobs_;
};

}  // namespace user_export
