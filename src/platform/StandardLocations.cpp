#include "platform/StandardLocations.h"

#include <QStandardPaths>

namespace StandardLocations {

QString dataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Cubbyhold");
}

QString cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/com.vantorel.Cubbyhold");
}

QString libraryFile()
{
    return dataDirectory() + QStringLiteral("/library.json");
}

QString insightsFile()
{
    return dataDirectory() + QStringLiteral("/insights.json");
}

QString coversDirectory()
{
    return dataDirectory() + QStringLiteral("/Covers");
}

QString thumbnailsDirectory()
{
    return cacheDirectory() + QStringLiteral("/Thumbnails");
}

} // namespace StandardLocations
