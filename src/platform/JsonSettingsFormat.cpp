#include "platform/JsonSettingsFormat.h"

#include "platform/Logging.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

void flatten(const QJsonObject& object, const QString& prefix, QSettings::SettingsMap& map)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('/') + it.key();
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
    if (path.isEmpty()) {
        object.insert(head, jsonValue(value));
        return;
    }
    QJsonObject child = object.value(head).toObject();
    put(child, path, value);
    object.insert(head, child);
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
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
        const QStringList path = it.key().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!path.isEmpty())
            put(root, path, it.value());
    }
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

// QSettings reads an unreadable file as empty and replaces it at the next write, with
// only the keys written since: the person's other settings would be gone for good.
// Such a file is set aside first, as the library file is.
void setAsideIfUnreadable(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QSettings::SettingsMap ignored;
    if (readJson(file, ignored))
        return;
    file.close();
    QString error;
    const auto aside = SafeFile::renameWithoutReplacing(fileName, fileName + QStringLiteral(".unreadable"), &error);
    if (aside)
        qCWarning(lcApp).noquote() << "Could not read the settings file; it was set aside as" << *aside;
    else
        qCWarning(lcApp).noquote() << "Could not read the settings file, nor set it aside:" << error;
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
    auto probe = std::make_unique<QSettings>(
        format(), QSettings::UserScope, QStringLiteral("vantorel"), QStringLiteral("Cubbyhold"));
    return open(probe->fileName());
}

std::unique_ptr<QSettings> open(const QString& fileName)
{
    setAsideIfUnreadable(fileName);
    return std::make_unique<QSettings>(fileName, format());
}

} // namespace JsonSettingsFormat
