#include "platform/Volumes.h"

#include <QStringList>

namespace Volumes {

namespace {

// How many leading components make the root for each kind of volume path, or 0.
int rootDepth(const QStringList& pieces)
{
    if (pieces.isEmpty())
        return 0;
    const QString& first = pieces.at(0);
    if (first == QLatin1String("Volumes") || first == QLatin1String("mnt"))
        return 2;
    if (first == QLatin1String("media"))
        return 3;
    if (first == QLatin1String("run") && pieces.size() > 1 && pieces.at(1) == QLatin1String("media"))
        return 4;
    return 0;
}

} // namespace

std::optional<QString> volumeRoot(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int depth = rootDepth(pieces);
    if (depth == 0 || pieces.size() < depth)
        return std::nullopt;
    return QLatin1Char('/') + pieces.mid(0, depth).join(QLatin1Char('/'));
}

bool isVolumeRoot(const QString& path)
{
    const auto root = volumeRoot(path);
    if (!root)
        return false;
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.size() == rootDepth(pieces);
}

bool isMountContainer(const QString& path)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const int depth = rootDepth(pieces);
    if (depth == 0)
        return false;
    return pieces.size() < depth;
}

} // namespace Volumes
