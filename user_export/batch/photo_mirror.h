#pragma once
// Whether a photo on disk is already what the storage holds, so that a nightly run
// fetches only what is new or changed.

#include <QString>

#include "cloud/photo_storage.h"

namespace user_export::batch {

// True when `path` is a regular file (no link) of the listed size whose MD5 is the
// listed one. False whenever the listing lacks either, or the file cannot be read.
bool holds_listed_content(const QString& path, const cloud::ListedPhoto& listed);

}  // namespace user_export::batch
