#include "platform/JsonSettingsFormat.h"

#include "platform/Logging.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>

namespace {

// Each key of the file is one part of a settings key, where "/" nests. A "/" or "%" in the
// file's key is "%2F" or "%25" in the part, and an empty key is "%": every key of the file
// is then a settings key of its own, and is written back as it was read.
QString settingsPart(const QString& fileKey)
{
    if (fileKey.isEmpty())
        return QStringLiteral("%");
    QString part = fileKey;
    part.replace(QLatin1Char('%'), QLatin1String("%25"));
    part.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return part;
}

QString fileKey(const QString& part)
{
    if (part == QLatin1String("%"))
        return QString();
    QString key;
    key.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QStringView escape = QStringView(part).mid(i, 3);
        if (escape == QLatin1String("%25")) {
            key += QLatin1Char('%');
            i += 2;
        } else if (escape == QLatin1String("%2F")) {
            key += QLatin1Char('/');
            i += 2;
        } else {
            key += part.at(i);
        }
    }
    return key;
}

void flatten(const QJsonObject& object, const QString& prefix, QSettings::SettingsMap& map)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A key that holds a value and has keys below it keeps its value under the empty name.
        if (it.key().isEmpty() && !prefix.isEmpty() && !it->isObject()) {
            map.insert(prefix, it->toVariant());
            continue;
        }
        const QString part = settingsPart(it.key());
        const QString key = prefix.isEmpty() ? part : prefix + QLatin1Char('/') + part;
        if (it->isObject())
            flatten(it->toObject(), key, map);
        else
            map.insert(key, it->toVariant());
    }
}

QJsonValue jsonValue(const QVariant& value)
{
    // Byte arrays would otherwise come back as a different text; the program stores
    // none, but a value must never be lost silently.
    if (value.typeId() == QMetaType::QByteArray)
        return QJsonValue(QString::fromUtf8(value.toByteArray()));
    return QJsonValue::fromVariant(value);
}

void put(QJsonObject& object, QStringList path, const QVariant& value)
{
    const QString head = path.takeFirst();
    const QJsonValue existing = object.value(head);
    if (path.isEmpty()) {
        if (existing.isObject()) {
            QJsonObject child = existing.toObject();
            child.insert(QString(), jsonValue(value));
            object.insert(head, child);
        } else {
            object.insert(head, jsonValue(value));
        }
        return;
    }
    // "a" and "a/b" may both be set: the value of "a" then moves under the empty name.
    QJsonObject child;
    if (existing.isObject())
        child = existing.toObject();
    else if (!existing.isUndefined())
        child.insert(QString(), existing);
    put(child, path, value);
    object.insert(head, child);
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    // A few keys take a few hundred bytes; anything past this is not a settings file, and
    // one byte more than it tells so without reading all of it.
    constexpr qint64 maxBytes = 1024 * 1024;
    const QByteArray bytes = device.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return false;
    // A new, empty file holds no settings yet.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    flatten(document.object(), QString(), map);
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject root;
    for (auto it = map.begin(); it != map.end(); ++it) {
        QStringList path = it.key().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (QString& part : path)
            part = fileKey(part);
        if (!path.isEmpty())
            put(root, path, it.value());
    }
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

bool writeNothing(QIODevice&, const QSettings::SettingsMap&)
{
    return false;
}

// Settings whose file is never written: QSettings then leaves the file as it is.
QSettings::Format unwrittenFormat()
{
    static const QSettings::Format registered
        = QSettings::registerFormat(QStringLiteral("json"), &readJson, &writeNothing, Qt::CaseSensitive);
    return registered;
}

// Where the settings of an unopenable file are kept instead: a path below /dev/null,
// which can be neither read nor made, one for each file.
QString unopenedPath(const QString& fileName)
{
    return QStringLiteral("/dev/null") + QFileInfo(fileName).absoluteFilePath();
}

enum class FileState { readable, unopenable };

// QSettings reads an unreadable file as empty and replaces it at the next write, with
// only the keys written since: the person's other settings would be gone for good.
// Such a file is set aside first, as the library file is. A file that exists but
// cannot be opened at all (permissions, a folder, a pipe) is left as it is.
FileState setAsideIfUnreadable(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return FileState::readable;
    QFile file;
    QString openError;
    if (!RegularFile::openForReading(file, fileName, &openError)) {
        qCWarning(lcApp).noquote() << "Could not open the settings file" << fileName << "(" + openError + ");"
                                   << "the defaults apply and changes made now are not saved";
        return FileState::unopenable;
    }
    QSettings::SettingsMap ignored;
    if (readJson(file, ignored))
        return FileState::readable;
    file.close();
    QString error;
    const auto aside = SafeFile::renameWithoutReplacing(fileName, fileName + QStringLiteral(".unreadable"), &error);
    if (aside)
        qCWarning(lcApp).noquote() << "Could not read the settings file; it was set aside as" << *aside;
    else
        qCWarning(lcApp).noquote() << "Could not read the settings file, nor set it aside:" << error;
    return FileState::readable;
}

} // namespace

namespace JsonSettingsFormat {

QSettings::Format format()
{
    static const QSettings::Format registered
        = QSettings::registerFormat(QStringLiteral("json"), &readJson, &writeJson, Qt::CaseSensitive);
    return registered;
}

std::unique_ptr<QSettings> openStandard()
{
    // The file QSettings gives this organization and application in the user scope, worked
    // out without a QSettings: making one only to ask would already read the file, and a
    // pipe there would never answer.
    return open(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vantorel/Cubbyhold.json"));
}

std::unique_ptr<QSettings> open(const QString& fileName)
{
    if (setAsideIfUnreadable(fileName) == FileState::unopenable) {
        // Nothing is read from the file (a pipe would never answer) and nothing is written
        // over it: the settings of this run live in memory only.
        return std::make_unique<QSettings>(unopenedPath(fileName), unwrittenFormat());
    }
    return std::make_unique<QSettings>(fileName, format());
}

} // namespace JsonSettingsFormat
