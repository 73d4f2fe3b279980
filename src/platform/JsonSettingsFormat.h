#pragma once

#include <QSettings>
#include <memory>

// QSettings stored as one JSON object, so that a Boolean stays a Boolean, a number a
// number and a text a text when read back (INI files turn everything into text, and the
// settings' reading rules depend on the type of what was stored).
//
// Keys with "/" are kept as nested objects; a "/" or "%" inside a key of the file reads as
// "%2F" or "%25", and an empty key as "%", so that every key goes back to the file as it was. Integers read back as qlonglong and lists as
// QVariantList; the to*() conversions of QVariant give the expected values.
namespace JsonSettingsFormat {

// The format, registered on first use.
QSettings::Format format();

// The program's own settings: ~/.config/vantorel/Cubbyhold.json (XDG_CONFIG_HOME holds).
// A file that is not a JSON object is first set aside as "<name>.unreadable", so that
// the next write does not replace it with only the keys written since. A file that exists
// but cannot be opened (permissions, a folder, a pipe) is said once in the log and left
// untouched: the defaults apply, and what changes during the run is not saved.
std::unique_ptr<QSettings> openStandard();

// Settings kept in the given file (tests, and any second store), with the same care.
std::unique_ptr<QSettings> open(const QString& fileName);

} // namespace JsonSettingsFormat
