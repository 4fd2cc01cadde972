/*
 * Fills a strip with a project's photos: run() lists them, fetches them and makes their
 * thumbnails, and hands each change of the strip to deliver() as a step. load() does this on the
 * caller's thread with steps run at once; start_load() does it on a worker whose steps are queued
 * to this object's thread. A step runs only while its load's stop token is not stopped. Neither
 * way of loading empties the strip or stops an earlier load; the caller uses clear() for that.
 */
#include "core/photo_strip_model.h"

#include <QMetaObject>
#include <exception>
#include <utility>

#include "cloud/cancellation.h"
#include "core/camera_head.h"
#include "core/photo_file_names.h"
#include "core/strip_thumbnail.h"

namespace user_export {
namespace {

// How a photo that could not be fetched ends the load: not at all (it is left out),
// cancelled, or with the session, which would fail every later photo the same way.
enum class Stop { no, cancelled, session_failed };

// `why` is set only for a failed session; any error besides that and a cancellation gives
// Stop::no, so the load goes on with the next photo.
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

// The workers use this object through `this`, so they are joined here, while its members still
// exist.
PhotoStripModel::~PhotoStripModel() { stop_loads(); }

void PhotoStripModel::clear() {
    stop_.request_stop();
    // Steps the old load has already queued find their token stopped and do nothing; the empty
    // source leaves a second clear() nothing to stop.
    stop_ = std::stop_source(std::nostopstate);
    photos_.clear();
    kept_bytes_ = 0;
    Q_EMIT cleared();
    set_count_text(QString());
    // The stopped load's own closing step is dropped by deliver(), so the flag is taken back here.
    set_loading(false);
}

void PhotoStripModel::set_count_text(const QString& text) {
    count_text_ = text;
    Q_EMIT count_changed();
}

void PhotoStripModel::load(cloud::Session& session, const std::string& project) {
    const std::stop_source source;
    stop_ = source;
    // What run() throws, such as for an item without a name, reaches the caller; start_load()
    // reports it instead.
    run(Run{session, project, source.get_token(), wait_, [](std::function<void()> step) { step(); }});
}

void PhotoStripModel::start_load(std::shared_ptr<cloud::Session> session, const std::string& project) {
    // The threads of loads that have ended are joined at once.
    std::erase_if(jobs_, [](const Job& job) { return job.ended->load(); });
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto post = [this](std::function<void()> step) {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    };
    // The captured shared pointer keeps the session alive for the whole run, even if the caller
    // lets go of it.
    std::jthread thread([this, session = std::move(session), project, ended, post](std::stop_token stop) {
        const Run load{*session, project, stop, {}, post};
        try {
            run(load);
        } catch (const std::exception& e) {
            // An item without a name, or a worker out of memory: said, not thrown away.
            deliver(load, [this, line = status_line(e)] { Q_EMIT reported(line); });
        } catch (...) {
        }
        deliver(load, [this] { set_loading(false); });
        // Set last, so that joining a job marked as ended hardly waits.
        ended->store(true);
    });
    stop_ = thread.get_stop_source();
    jobs_.push_back(Job{std::move(thread), std::move(ended)});
    // Called on this object's thread, this runs before any queued step, so even a load that ends
    // at once sets the flag back afterwards.
    set_loading(true);
}

void PhotoStripModel::stop_loads() {
    // All are asked to stop before the first join, so they wind down together; jthread's
    // destructor alone would stop and await them one by one.
    for (Job& job : jobs_) job.thread.request_stop();
    jobs_.clear();  // each joined
    set_loading(false);
}

void PhotoStripModel::run(const Run& run) {
    const std::optional<cloud::PhotoListing> listing = list(run);
    // list() has already reported why there is no listing.
    if (!listing) return;
    const QString count = listing->items.empty() ? QStringLiteral("Keine Fotos")
                                                 : QStringLiteral("%1 Foto(s)").arg(listing->items.size());
    deliver(run, [this, count] { set_count_text(count); });
    // A listing item without a name ends the load there, after the photos before it.
    fetch(run, listing->names_before_unnamed());
    if (!run.stop.stop_requested()) listing->throw_if_unnamed();
}

std::optional<cloud::PhotoListing> PhotoStripModel::list(const Run& run) {
    const auto report = [&](const QString& count, const StatusLine& line) {
        deliver(run, [this, count, line] {
            set_count_text(count);
            Q_EMIT reported(line);
        });
    };
    try {
        return waited(run.wait, [&] {
            return cloud::list_scan_photos(run.session, run.project, cloud::PhotoListingUse::strip,
                                           cloud::kPhotoTimeoutSeconds);
        });
    } catch (const cloud::Cancelled& e) {
        report(QString(), {QString::fromUtf8(e.what()), false});
    } catch (const cloud::SessionFailure& e) {
        // Not a project without photos: the session cannot authorise the request.
        report(QString(), status_line(e));
    } catch (const std::exception& e) {
        // Not "Keine Fotos": the photos may well be there, the listing did not come.
        report(QStringLiteral("Fotos nicht abrufbar"), status_line(e));
    }
    return std::nullopt;
}

void PhotoStripModel::fetch(const Run& run, const std::vector<std::string>& names) {
    // One slot per name: prepare calls for different photos never touch the same element, and
    // take() moves the slot out once it is filled.
    std::vector<Thumbnail> thumbs(names.size());
    cloud::PhotoSteps steps;
    steps.first_bytes = kStripHeadBytes;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        thumbs[index] = thumbnail_of(run, names[index], photo);
    };
    steps.leave_thread = decoding_.leave_thread;
    steps.wait = run.wait;
    Stop stop = Stop::no;
    std::optional<StatusLine> why;
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        if (run.stop.stop_requested()) return false;  // cleared for another load
        // An ending is kept in `stop` and acted on after the download; a photo merely left out
        // returns true.
        if (photo.error) return (stop = stop_for(photo.error, why)) == Stop::no;
        Thumbnail thumb = std::move(thumbs[index]);
        if (thumb.image.isValid()) {
            // std::function copies what it holds, so the bytes sit behind a shared pointer:
            // copying the step does not copy the photo.
            auto bytes = std::make_shared<std::string>(std::move(photo.bytes));
            deliver(run, [this, name = names[index], bytes, image = std::move(thumb.image)] {
                add(name, std::move(*bytes), image);
            });
        } else if (thumb.too_large) {
            deliver(run, [this, name = photo_file_name(names[index])] { Q_EMIT too_large_added(name); });
        }
        return true;
    };
    cloud::download_scan_photos(run.session, names, cloud::kPhotoTimeoutSeconds, steps);
    if (stop == Stop::cancelled) {
        // clear() stops the load that is current, but this step is already past deliver()'s check,
        // so the report still goes out.
        deliver(run, [this] {
            clear();  // as before the load: empty
            Q_EMIT reported({QString::fromUtf8(cloud::kCancelledText), false});
        });
        return;
    }
    deliver(run, [this, why] {
        Q_EMIT load_ended();
        if (why) Q_EMIT reported(*why);
    });
}

Thumbnail PhotoStripModel::thumbnail_of(const Run& run, const std::string& name, cloud::FetchedPhoto& photo) const {
    // Fewer bytes than asked for are the whole photo.
    const bool whole = !photo.partial || photo.bytes.size() < kStripHeadBytes;
    CameraHead head = read_camera_head(photo.bytes);
    if (camera_thumbnail_serves(head)) {
        Thumbnail thumb = decoding_.decode(head.thumbnail, head.orientation);
        if (thumb.image.isValid()) {
            // The head alone must not be kept as the photo; add() then stores an entry with empty
            // bytes. The swap also frees the memory, which clear() need not do.
            if (!whole) std::string().swap(photo.bytes);  // the viewer fetches the photo
            return thumb;
        }
    }
    if (!whole) {
        if (run.stop.stop_requested()) return {};
        photo.bytes = cloud::download_scan_photo(run.session, name, cloud::kPhotoTimeoutSeconds);
        photo.partial = false;
        // Read again from the whole photo, since the orientation may lie beyond the first bytes.
        head = read_camera_head(photo.bytes);
    }
    return decoding_.decode(photo.bytes, head.orientation);
}

void PhotoStripModel::deliver(const Run& run, std::function<void()> step) {
    run.post([stop = run.stop, step = std::move(step)] {
        // Tested when the step runs, not when it is posted: one queued before clear() must not add
        // to the emptied strip.
        if (!stop.stop_requested()) step();
    });
}

void PhotoStripModel::add(const std::string& object_name, std::string bytes, QVariant thumbnail) {
    // Over the budget a photo keeps its place, name and thumbnail but not its bytes. With a budget
    // of 100 and 90 kept, one of 20 is stored without bytes and adds 0, so a later one of 8 still
    // fits.
    if (kept_bytes_ + bytes.size() > budget_bytes_) std::string().swap(bytes);
    kept_bytes_ += bytes.size();
    photos_.push_back(StripPhoto{std::move(bytes), photo_file_name(object_name), object_name, std::move(thumbnail)});
    Q_EMIT photo_added(static_cast<int>(photos_.size()) - 1);
}

void PhotoStripModel::set_loading(bool loading) {
    // Several paths clear the flag for the same load; only a real change is signalled.
    if (loading == loading_) return;
    loading_ = loading;
    Q_EMIT loading_changed();
}

}  // namespace user_export
