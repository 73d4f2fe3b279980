// The mount table (/proc/self/mountinfo) and the rules that tell external disks from it.

#include "FuzzSupport.h"

#include "platform/Files.h"
#include "platform/Volumes.h"

#include <QDir>

#include <pwd.h>
#include <unistd.h>

namespace {

bool isUser(const QString& name)
{
    if (name == QDir::home().dirName() || name == qEnvironmentVariable("USER"))
        return true;
    return ::getpwnam(QFile::encodeName(name).constData()) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = Fuzz::bytes(data, size);
    const QList<Volumes::MountEntry> table = Volumes::parseMountInfo(text);

    // The file is read as the bytes are.
    Volumes::setMountInfoPath(Fuzz::writeFile(QStringLiteral("mountinfo"), text));
    Fuzz::check(Volumes::mounts() == table, "the mount table read from its file differs from the parsed bytes");

    for (const Volumes::MountEntry& entry : table) {
        const QString& point = entry.mountPoint;
        if (!point.startsWith(QLatin1Char('/')) || Files::standardizedPath(point) != point)
            continue;

        // A mount point is held by a mount on that very point.
        const auto holder = Volumes::mountHolding(point, table);
        Fuzz::check(holder && holder->mountPoint == point, "a mount point is not held by its own mount", point,
            holder ? holder->mountPoint : QStringLiteral("(none)"));

        // Everything below a disk's root lies on that disk.
        if (const auto root = Volumes::volumeRoot(point)) {
            Fuzz::check(Volumes::isVolumeRoot(*root), "the root of a disk is no disk root", point, *root);
            Fuzz::check(!Volumes::isMountContainer(*root), "the root of a disk counts as a folder of disks", *root);
            const QString below = point == QLatin1String("/") ? QStringLiteral("/Photos") : point + QStringLiteral("/Photos");
            Fuzz::check(Volumes::volumeRoot(below) == root, "a folder on a disk has another root", *root,
                Volumes::volumeRoot(below).value_or(QStringLiteral("(none)")));
        }

        // /media/USER/NAME only for a user of this machine: a disk mounted at /media/NAME
        // is a disk of its own.
        const QStringList pieces = point.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pieces.size() == 2 && pieces.at(0) == QLatin1String("media") && !isUser(pieces.at(1)))
            Fuzz::check(Volumes::isVolumeRoot(point), "a disk mounted at /media/NAME is not a disk root", point,
                Volumes::volumeRoot(point + QStringLiteral("/Photos")).value_or(QStringLiteral("(none)")));
    }
    return 0;
}
