#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Files and folders by name, from the plocate database when plocate is installed.
// The typed text is always one argument after "--", with the locate glob characters
// escaped, so it can neither become an option nor a pattern; no shell is involved.
namespace NameIndex {

// The database to search; empty (the default) means plocate's own. Tests point it at one
// they built. Process-wide.
void setDatabase(const QString& path);
QString database();

// How long one search may take before it is given up (milliseconds). Process-wide.
void setTimeout(int milliseconds);

// The text with a backslash before each of * ? [ ] \, so that locate takes it literally.
QString escapedPattern(const QString& text);

// The argument list for a search of names containing `text`, ignoring case, at most `limit`.
QStringList arguments(const QString& text, int limit);

// The paths whose last component contains `text` (ignoring case), in the index's order and
// at most `limit`; none when plocate is missing or the search fails or takes too long.
// Paths that are not valid UTF-8 are left out.
std::optional<QStringList> find(const QString& text, int limit);

} // namespace NameIndex
