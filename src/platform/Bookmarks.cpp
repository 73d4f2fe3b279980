#include "platform/Bookmarks.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace Bookmarks {

std::optional<QByteArray> make(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    QJsonObject record;
    record.insert(QLatin1String("v"), 1);
    record.insert(QLatin1String("path"), path);
    record.insert(QLatin1String("dev"), qint64(st.st_dev));
    record.insert(QLatin1String("ino"), qint64(st.st_ino));
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<Resolution> resolve(const QByteArray& bookmark)
{
    const QJsonObject record = QJsonDocument::fromJson(bookmark).object();
    const QString path = record.value(QLatin1String("path")).toString();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return Resolution{path, false};
}

} // namespace Bookmarks
