#pragma once

// What the drop tests share: a private mount namespace with a second file system, and
// reading and writing small trees of files, folders and links.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DropFixture {

// Run first thing in main(), before any thread exists: a mount namespace of the test's
// own, so that whatever it mounts vanishes with it and no one else sees it.
inline bool enterPrivateMountNamespace()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

inline dev_t deviceOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

// A folder on a file system other than the one of `near`, and what it is.
struct SecondFileSystem {
    QString root; // empty when none could be had
    QString kind; // said in the test output
    bool mounted = false;

    ~SecondFileSystem() { release(); }
    void release()
    {
        if (mounted)
            ::umount2(QFile::encodeName(root).constData(), MNT_DETACH);
        else if (!root.isEmpty())
            QDir(root).removeRecursively();
        mounted = false;
        root.clear();
    }
};

// Mounts a tmpfs on `mountPoint` when the test may mount (in its private namespace);
// otherwise takes a folder of /dev/shm when that is another device than `near`.
inline void makeSecondFileSystem(SecondFileSystem* second, const QString& mountPoint, const QString& near,
    bool privateNamespace, const char* size = "size=512m")
{
    QDir().mkpath(mountPoint);
    if (privateNamespace
        && ::mount("cubbyhold-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, size) == 0) {
        second->root = mountPoint;
        second->mounted = true;
        second->kind = QStringLiteral("a tmpfs mounted in a private mount namespace");
        return;
    }
    const dev_t here = deviceOf(near);
    if (deviceOf(QStringLiteral("/dev/shm")) != here && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        const QString folder = QStringLiteral("/dev/shm/cubbyhold-test-%1").arg(::getpid());
        if (QDir().mkpath(folder) && deviceOf(folder) != here) {
            second->root = folder;
            second->kind = QStringLiteral("/dev/shm (no permission to mount)");
            return;
        }
    }
    second->kind = QStringLiteral("none: a move across file systems is forced by an injected EXDEV");
}

// A tree as it stands: relative path → "f:<bytes>", "d:" or "l:<target>", with the
// top entry under "".
using Tree = QMap<QString, QByteArray>;

inline void readInto(Tree* tree, const QString& path, const QString& relative)
{
    struct stat st = {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(encoded.constData(), target, sizeof target);
        tree->insert(relative, "l:" + QByteArray(target, qMax<ssize_t>(n, 0)));
    } else if (S_ISDIR(st.st_mode)) {
        tree->insert(relative, "d:");
        const QStringList names
            = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names)
            readInto(
                tree, path + QLatin1Char('/') + name, relative.isEmpty() ? name : relative + QLatin1Char('/') + name);
    } else {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        tree->insert(relative, "f:" + file.readAll());
    }
}

// The tree at `path`; empty when nothing is there.
inline Tree readTree(const QString& path)
{
    Tree tree;
    readInto(&tree, path, QString());
    return tree;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    return file.write(bytes) == bytes.size();
}

inline bool makeLink(const QString& target, const QString& path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

inline bool exists(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace DropFixture
