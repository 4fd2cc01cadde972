#pragma once
// The plan page (core/plan_page.h) as a PDF 1.4 file, written here without a graphics
// library: one page, its content drawn with path operators and Flate-compressed, the
// labels as text in the standard font Helvetica (not embedded; every PDF reader has it),
// encoded in WinAnsiEncoding, so a character outside that encoding is written as "?"
// (core/helvetica_metrics.h).

#include <QByteArray>

#include "core/site_plan.h"

namespace user_export {

QByteArray plan_pdf(const SitePlan& plan);

}  // namespace user_export
