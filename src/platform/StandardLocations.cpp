/*
 * Builds path strings and nothing more: no function here creates a folder or checks that one
 * exists. The library, insights and covers paths hang off the data directory and the thumbnails
 * off the cache directory, so changing either base moves what lies below it.
 */
#include "platform/StandardLocations.h"

#include <QDir>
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

QString stateDirectory()
{
    // Qt 6.4 knows no state location: the XDG rule, and the test folder in test mode.
    if (QStandardPaths::isTestModeEnabled())
        return QDir::homePath() + QStringLiteral("/.qttest/state/Cubbyhold");
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative XDG_STATE_HOME fails this test and the default under the home
    // folder is used.
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Cubbyhold");
}

} // namespace StandardLocations
