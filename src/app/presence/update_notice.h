// The desktop notice of an update offer.
#pragma once

#include "update/appcast/appcast.h"

#include <QString>

namespace velmo::app {

// The release's version as the notice shows it. It comes from the feed, and some notification
// servers read markup: only the characters a version is written with reach them.
[[nodiscard]] QString noticeVersion(const update::AppcastRelease& release);

}  // namespace velmo::app
