#include "core/photo_strip_model.h"

#include <exception>
#include <utility>

#include "cloud/cancellation.h"
#include "cloud/photo_fetch.h"
#include "core/photo_file_names.h"

namespace user_export {
namespace {

// How a photo that could not be fetched ends the load: not at all (it is left out),
// cancelled, or with the session, which would fail every later photo the same way.
enum class Stop { no, cancelled, session_failed };

Stop stop_for(const std::exception_ptr& error, std::optional<StatusLine>& why) {
    try {
        std::rethrow_exception(error);
    } catch (const cloud::Cancelled&) {
        return Stop::cancelled;
    } catch (const cloud::SessionFailure& e) {
        why = status_line(e);
        return Stop::session_failed;
    } catch (...) {
    }
    return Stop::no;
}

}  // namespace

PhotoStripModel::PhotoStripModel(Decoding decoding, Wait wait, QObject* parent)
    : QObject(parent), decoding_(std::move(decoding)), wait_(std::move(wait)) {}

void PhotoStripModel::clear() {
    ++generation_;
    photos_.clear();
    kept_bytes_ = 0;
    Q_EMIT cleared();
    set_count_text(QString());
}

void PhotoStripModel::set_count_text(const QString& text) {
    count_text_ = text;
    Q_EMIT count_changed();
}

void PhotoStripModel::load(cloud::Session& session, const std::string& project) {
    const std::optional<cloud::PhotoListing> listing = list(session, project);
    if (!listing) return;
    set_count_text(listing->items.empty() ? QStringLiteral("Keine Fotos")
                                          : QStringLiteral("%1 Foto(s)").arg(listing->items.size()));
    // A listing item without a name ends the load there, after the photos before it.
    const std::uint64_t generation = generation_;
    fetch(session, listing->names_before_unnamed());
    if (generation == generation_) listing->throw_if_unnamed();
}

std::optional<cloud::PhotoListing> PhotoStripModel::list(cloud::Session& session, const std::string& project) {
    try {
        return waited(wait_, [&] {
            return cloud::list_scan_photos(session, project, cloud::PhotoListingUse::strip,
                                           cloud::kPhotoTimeoutSeconds);
        });
    } catch (const cloud::Cancelled& e) {
        set_count_text(QString());
        Q_EMIT reported({QString::fromUtf8(e.what()), false});
    } catch (const cloud::SessionFailure& e) {
        // Not a project without photos: the session cannot authorise the request.
        set_count_text(QString());
        Q_EMIT reported(status_line(e));
    } catch (const std::exception& e) {
        // Not "Keine Fotos": the photos may well be there, the listing did not come.
        set_count_text(QStringLiteral("Fotos nicht abrufbar"));
        Q_EMIT reported(status_line(e));
    }
    return std::nullopt;
}

void PhotoStripModel::fetch(cloud::Session& session, const std::vector<std::string>& names) {
    const std::uint64_t generation = generation_;
    std::vector<Thumbnail> thumbs(names.size());
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        thumbs[index] = decoding_.decode(photo.bytes);
    };
    steps.leave_thread = decoding_.leave_thread;
    steps.wait = wait_;
    Stop stop = Stop::no;
    std::optional<StatusLine> why;
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        if (generation != generation_) return false;  // cleared for another load
        if (photo.error) return (stop = stop_for(photo.error, why)) == Stop::no;
        Thumbnail thumb = std::move(thumbs[index]);
        if (thumb.image.isValid()) {
            add(names[index], std::move(photo.bytes), std::move(thumb.image));
        } else if (thumb.too_large) {
            Q_EMIT too_large_added(photo_file_name(names[index]));
        }
        return true;
    };
    cloud::download_scan_photos(session, names, cloud::kPhotoTimeoutSeconds, steps);
    if (generation != generation_) return;
    if (stop == Stop::cancelled) {
        clear();  // as before the load: empty
        Q_EMIT reported({QString::fromUtf8(cloud::kCancelledText), false});
        return;
    }
    Q_EMIT load_ended();
    if (why) Q_EMIT reported(*why);
}

void PhotoStripModel::add(const std::string& object_name, std::string bytes, QVariant thumbnail) {
    if (kept_bytes_ + bytes.size() > budget_bytes_) std::string().swap(bytes);
    kept_bytes_ += bytes.size();
    photos_.push_back(StripPhoto{std::move(bytes), photo_file_name(object_name), object_name, std::move(thumbnail)});
    Q_EMIT photo_added(static_cast<int>(photos_.size()) - 1);
}

}  // namespace user_export
