#pragma once

#include <QString>

// Where Cubbyhold keeps its files. Data lives under ~/.local/share/Cubbyhold, the
// thumbnail cache under ~/.cache/com.vantorel.Cubbyhold (both follow XDG_DATA_HOME
// and XDG_CACHE_HOME, so tests point them into a temporary folder). What only matters to
// the program itself between runs lives under ~/.local/state/Cubbyhold (XDG_STATE_HOME).
namespace StandardLocations {

QString dataDirectory();       // ~/.local/share/Cubbyhold
QString cacheDirectory();      // ~/.cache/com.vantorel.Cubbyhold
QString libraryFile();         // ~/.local/share/Cubbyhold/library.json
QString insightsFile();        // ~/.local/share/Cubbyhold/insights.json
QString coversDirectory();     // ~/.local/share/Cubbyhold/Covers
QString thumbnailsDirectory(); // ~/.cache/com.vantorel.Cubbyhold/Thumbnails
QString stateDirectory();      // ~/.local/state/Cubbyhold

} // namespace StandardLocations
