#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The one reading of a file URL: what a drop hands in and what other programs' lists of
// recently used files hold both go through it.
class TestFileUrls : public QObject {
    Q_OBJECT

private slots:
    void readsOnlyFilesOfThisComputer_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("path"); // empty: refused
        QTest::newRow("no host") << QByteArray("file:///home/ann/Plans") << true << "/home/ann/Plans";
        QTest::newRow("localhost") << QByteArray("file://localhost/home/ann/Plans") << true << "/home/ann/Plans";
        QTest::newRow("LOCALHOST") << QByteArray("file://LOCALHOST/home/ann") << true << "/home/ann";
        QTest::newRow("LocalHost") << QByteArray("file://LocalHost/home/ann") << true << "/home/ann";
        QTest::newRow("trailing slash") << QByteArray("file:///home/ann/Notes/") << true << "/home/ann/Notes";
        QTest::newRow("other host") << QByteArray("file://server/share/Plans") << false << "";
        QTest::newRow("localhost's look-alike") << QByteArray("file://localhost.example/x") << false << "";
        QTest::newRow("escaped space") << QByteArray("file:///tmp/a%20b.txt") << true << "/tmp/a b.txt";
        QTest::newRow("escaped percent and hash") << QByteArray("file:///home/ann/100%25%23") << true
                                                  << "/home/ann/100%#";
        QTest::newRow("escaped UTF-8") << QByteArray("file:///home/ann/%C3%A9t%C3%A9%20photos") << true
                                       << QString::fromUtf8("/home/ann/été photos");
        QTest::newRow("a real U+FFFD") << QByteArray("file:///tmp/bad%EF%BF%BD.txt") << true
                                       << QStringLiteral("/tmp/bad\uFFFD.txt");
        // No text stands for these bytes: a name made of them would name another file.
        QTest::newRow("not UTF-8") << QByteArray("file:///home/ann/caf%E9") << true << "";
        QTest::newRow("not UTF-8, folder") << QByteArray("file:///tmp/%C3/a.txt") << true << "";
        QTest::newRow("overlong slash") << QByteArray("file:///tmp/a%C0%AFb") << true << "";
        QTest::newRow("NUL") << QByteArray("file:///tmp/a%00/b") << true << "";
        QTest::newRow("relative") << QByteArray("file:Plans") << true << "";
        QTest::newRow("no scheme") << QByteArray("Plans") << false << "";
        QTest::newRow("host without path") << QByteArray("file://localhost") << false << "";
        QTest::newRow("https") << QByteArray("https://example.org/Plans") << false << "";
        QTest::newRow("smb") << QByteArray("smb://server/share") << false << "";
        QTest::newRow("trash") << QByteArray("trash:///x") << false << "";
        QTest::newRow("garbage") << QByteArray("::::") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }
    void readsOnlyFilesOfThisComputer()
    {
        QFETCH(QByteArray, url);
        QFETCH(bool, local);
        QFETCH(QString, path);
        const QUrl parsed = QUrl::fromEncoded(url);
        QCOMPARE(Files::isLocalFileUrl(parsed), local);
        const std::optional<QString> read = Files::localPath(parsed);
        if (path.isEmpty())
            QVERIFY2(!read, qPrintable(read.value_or(QString())));
        else
            QCOMPARE(read, std::optional<QString>(path));
        // Other programs' lists hold the URL as text: read from text, the same.
        QCOMPARE(Files::localPath(QUrl(QString::fromLatin1(url))), read);
    }

    // A path means what the kernel makes of it: ".." after a link is the folder above the
    // link's target, and after a file or a missing folder it names nothing. Folding ".." away
    // as text would name another file, one nobody handed in.
    void dotDotMeansWhatTheFileSystemMakesOfIt_data()
    {
        QTest::addColumn<QString>("given"); // below the test's folder
        QTest::addColumn<QString>("expected"); // below the test's folder; empty: names nothing
        QTest::newRow("after a link") << "Downloads/link/../report.txt" << "elsewhere/report.txt";
        QTest::newRow("after a link, with a dot") << "Downloads/./link/./../report.txt" << "elsewhere/report.txt";
        QTest::newRow("ending in it") << "Downloads/link/.." << "elsewhere";
        QTest::newRow("after a folder") << "Downloads/sub/../report.txt" << "Downloads/report.txt";
        QTest::newRow("after a file") << "Downloads/notes.txt/../report.txt" << "";
        QTest::newRow("after a missing folder") << "Downloads/missing/../report.txt" << "";
        QTest::newRow("a link itself") << "Downloads/link" << "Downloads/link";
        QTest::newRow("a link's trailing slash") << "Downloads/link/" << "Downloads/link";
    }
    void dotDotMeansWhatTheFileSystemMakesOfIt()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // The folder's own path without links, so that a resolved path can be compared.
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(root + "/Downloads/sub"));
        QVERIFY(QDir().mkpath(root + "/elsewhere/sub"));
        for (const char* name : { "Downloads/report.txt", "Downloads/notes.txt", "elsewhere/report.txt" }) {
            QFile file(root + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
        QVERIFY(QFile::link("../elsewhere/sub", root + "/Downloads/link"));

        const QUrl url = QUrl::fromLocalFile(root + "/" + given);
        QVERIFY(url.path().contains(given)); // the URL keeps its dots as another program sends them
        const std::optional<QString> path = Files::localPath(url);
        QVERIFY(path);
        struct stat got { };
        const bool names = ::lstat(QFile::encodeName(*path).constData(), &got) == 0;
        if (expected.isEmpty()) {
            QVERIFY2(!names, qPrintable(*path));
            return;
        }
        QCOMPARE(*path, root + "/" + expected);
        QVERIFY(names);
    }

    // Where the folder ".." leads to has a name that is not UTF-8, no text names it.
    void dotDotIntoANameThatIsNotText()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        // QTemporaryDir removes by text, which names none of these.
        const auto remove = qScopeGuard([&] { std::filesystem::remove_all(root.toStdString()); });
        QVERIFY(::mkdir((root + "/caf\xE9").constData(), 0755) == 0);
        QVERIFY(::mkdir((root + "/caf\xE9/sub").constData(), 0755) == 0);
        QVERIFY(::close(::open((root + "/caf\xE9/report.txt").constData(), O_WRONLY | O_CREAT, 0644)) == 0);
        QVERIFY(::symlink((root + "/caf\xE9/sub").constData(), (root + "/link").constData()) == 0);
        const QUrl url = QUrl::fromLocalFile(dir.path() + "/link/../report.txt");
        const std::optional<QString> path = Files::localPath(url);
        QVERIFY2(!path, qPrintable(path.value_or(QString())));
    }
};

QTEST_GUILESS_MAIN(TestFileUrls)
#include "tst_FileUrls.moc"
