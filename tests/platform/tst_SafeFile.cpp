// Atomic writes against the errors of real disks: a full file system (a small tmpfs filled
// to the last byte) and the file size limit. Whatever fails, the old file stays as it was,
// the failure is reported and no temporary file is left beside it.

#include "platform/SafeFile.h"
#include "support/TestFiles.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// A library file as the program writes it, of about `size` bytes.
QByteArray libraryText(char mark, int size)
{
    QByteArray text = "{\n    \"folders\": [\n";
    while (text.size() < size - 40)
        text += "        \"/home/ann/" + QByteArray(20, mark) + "\",\n";
    text += "    ],\n    \"version\": 1\n}\n";
    return text;
}

// Every entry of a folder but the ones named.
QStringList entriesBut(const QString& folder, const QStringList& names)
{
    QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        found.removeAll(name);
    return found;
}

// The file size limit of this process, lowered while it lives; writing past it fails with
// EFBIG (SIGXFSZ is ignored meanwhile, as a program that handles its errors would).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_old = {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class tst_SafeFile : public QObject {
    Q_OBJECT

private slots:
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        // Small files went through a write buffer whose failing flush was not noticed.
        QTest::newRow("fits the write buffer") << 3000;
        QTest::newRow("larger than the buffer") << 100 * 1024;
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, size);
        QTemporaryDir dir;
        FullDisk disk(dir.path(), 512);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        const QString path = dir.path() + "/Cubbyhold/library.json";
        const QByteArray old = libraryText('a', 2000);
        QVERIFY(SafeFile::writeAtomically(path, old));
        QVERIFY(disk.fill());

        QString error;
        QVERIFY(!SafeFile::writeAtomically(path, libraryText('b', size), &error));
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QCOMPARE(readAll(path), old);
        QCOMPARE(entriesBut(dir.path() + "/Cubbyhold", { "library.json" }), QStringList());

        // With room again, the same write goes through.
        disk.release();
        QVERIFY(SafeFile::writeAtomically(path, libraryText('b', size), &error));
        QCOMPARE(readAll(path), libraryText('b', size));
        QCOMPARE(entriesBut(dir.path() + "/Cubbyhold", { "library.json" }), QStringList());
    }

    void aNewFileOnAFullDiskIsNotMade()
    {
        QTemporaryDir dir;
        FullDisk disk(dir.path(), 256);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(QDir().mkpath(dir.path() + "/Thumbnails"));
        QVERIFY(disk.fill());
        const QString path = dir.path() + "/Thumbnails/0123456789abcdef.png";
        QString error;
        QVERIFY(!SafeFile::writeAtomically(path, QByteArray(5000, '\x89'), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(entriesBut(dir.path() + "/Thumbnails", {}), QStringList());
    }

    void fileSizeLimitKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/library.json";
        const QByteArray old = libraryText('a', 2000);
        QVERIFY(writeFile(path, old));
        QString error;
        bool written = true;
        {
            FileSizeLimit limit(1024);
            QVERIFY(limit.ok());
            written = SafeFile::writeAtomically(path, libraryText('b', 4000), &error);
        }
        QVERIFY(!written);
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(readAll(path), old);
        QCOMPARE(entriesBut(dir.path(), { "library.json" }), QStringList());
    }

    // What the old writer did and a rewrite must keep doing.
    void theFileKeepsItsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/com.vantorel.Cubbyhold.desktop";
        QVERIFY(writeFile(path, "[Desktop Entry]\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(SafeFile::writeAtomically(path, "[Desktop Entry]\nType=Application\n"));
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    void aNewFileGetsTheUsualPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/insights.json";
        const mode_t mask = ::umask(022);
        const bool written = SafeFile::writeAtomically(path, "{}");
        ::umask(mask);
        QVERIFY(written);
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
    }

    void aLinkedFileIsWrittenThroughItsLink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/dotfiles"));
        const QString real = dir.path() + "/dotfiles/library.json";
        const QString link = dir.path() + "/library.json";
        QVERIFY(writeFile(real, "old"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(SafeFile::writeAtomically(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readAll(real), QByteArray("new"));
        QCOMPARE(entriesBut(dir.path() + "/dotfiles", { "library.json" }), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_SafeFile)
#include "tst_SafeFile.moc"
