#pragma once

#include "platform/UpdateFeed.h"

#include <QString>
#include <optional>

// What the update window tells: a found update (with the version running now), or a
// heading and a short message.
struct UpdateNotice {
    std::optional<UpdateFeed::Item> update;
    QString currentVersion;
    QString heading;
    QString message;
};
