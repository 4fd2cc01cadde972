#pragma once

namespace user_export {

// Photos come and go in buffers of megabytes. Returning each one to the system and
// faulting fresh pages in for the next costs more than fetching it; keep such memory
// in the process for reuse instead. Call once at start-up, before threads are started.
void keep_photo_buffers_for_reuse();

// Hands the pages of freed memory back to the system: after a large account's load, its
// reply and the drafts of its first preview, which the settings above would keep.
void release_freed_memory();

}  // namespace user_export
