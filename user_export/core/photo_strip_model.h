#pragma once
// The strip of thumbnails below the preview: the chosen project's photos as listed,
// fetched and made into thumbnails several at a time, shown in listing order.

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/photo_storage.h"
#include "cloud/session.h"
#include "core/failure_text.h"
#include "core/waiting.h"

namespace user_export {

// One photo in the strip: the file as stored (empty when it was beyond the strip's memory
// budget: the viewer fetches it again), its name, the object it came from, and its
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
// Runs on worker threads, several at once.
using DecodeThumbnail = std::function<Thumbnail(std::string_view bytes)>;

// The originals the strip keeps for the viewer, at most: a hundred photos of a few MB,
// or eight of a 100-megapixel camera. Beyond it a photo is fetched again when its viewer
// opens; nothing is written to disk for it.
inline constexpr std::size_t kStripBudgetBytes = std::size_t{512} << 20;

class PhotoStripModel : public QObject {
    Q_OBJECT

public:
    struct Decoding {
        DecodeThumbnail decode;
        // Called by each worker thread before it ends (to free what a decoder keeps per thread).
        std::function<void()> leave_thread;
    };
    // `wait` is how the calling thread waits for the service (none: it simply blocks).
    PhotoStripModel(Decoding decoding, Wait wait, QObject* parent = nullptr);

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

private:
    std::optional<cloud::PhotoListing> list(cloud::Session& session, const std::string& project);
    void fetch(cloud::Session& session, const std::vector<std::string>& names);
    void add(const std::string& object_name, std::string bytes, QVariant thumbnail);

    Decoding decoding_;
    Wait wait_;
    std::vector<StripPhoto> photos_;
    std::size_t kept_bytes_ = 0;
    std::size_t budget_bytes_ = kStripBudgetBytes;
    QString count_text_;
    // Counts the strip's clearings: a load that sees it change stops.
    std::uint64_t generation_ = 0;
};

}  // namespace user_export
