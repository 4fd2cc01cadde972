#pragma once
// A name from the account as the log lines quote it: „Halle 3“, as plain text.

#include <QString>
#include <string>

#include "core/failure_text.h"

namespace user_export::batch {

inline QString quoted_name(const std::string& name) {
    return QStringLiteral("„%1“").arg(plain_text(QString::fromStdString(name)));
}

}  // namespace user_export::batch
