#pragma once
// The operating system's reasons for a failed file operation, in German.

#include <QString>

namespace user_export {

// The German text for an errno value; the system's own text for a value without one.
QString german_os_error(int error_number);

// The German text for a reason as Qt's file classes give it (their English texts and the
// C library's); any other reason unchanged.
QString german_file_error(const QString& reason);

}  // namespace user_export
