// What a killed run leaves behind: partial copies of drops and save temporaries are noted
// in the journal before they are made, struck once gone, and removed at the next start;
// nothing the journal does not name (bar our own save temporaries) is ever touched.

#include "platform/FileOperations.h"
#include "support/TestFiles.h"
#include "platform/LeftoverJournal.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <thread>
#include <unistd.h>
#include <sys/stat.h>

namespace {


QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool present(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What the journal names now: its "+" records less its "-" records.
QStringList journal()
{
    QStringList paths;
    const QByteArray bytes = readAll(LeftoverJournal::journalFile());
    for (const QByteArray& record : bytes.split('\0')) {
        if (record.startsWith('+'))
            paths.append(QFile::decodeName(record.mid(1)));
        else if (record.startsWith('-'))
            paths.removeOne(QFile::decodeName(record.mid(1)));
    }
    return paths;
}

// Whether `work` ends within a few seconds while a named pipe lies at `pipe`. If it waits in
// the pipe, a reader and a writer that come along let it end, so the test goes on either way.
bool endsPromptly(const QString& pipe, const std::function<void()>& work)
{
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread worker([&done, &work] {
        work();
        done.set_value();
    });
    const bool prompt = ended.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    const QByteArray name = QFile::encodeName(pipe);
    const int reader = prompt ? -1 : ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    if (!prompt) {
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    worker.join();
    if (reader >= 0)
        ::close(reader);
    return prompt;
}

} // namespace

class tst_LeftoverJournal : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home->path() + "/state"));
    }

    void startRemovesExactlyWhatTheJournalNames()
    {
        const QString root = m_home->path();
        const QString downloads = root + "/Downloads";
        const QString data = root + "/data";

        // A partial file, and a partial folder with a read-only folder and a link leading out.
        const QString partialFile = downloads + "/.cubbyhold-partial-1f2e3d4c5b6a7980";
        const QString partialFolder = downloads + "/.cubbyhold-partial-aa00bb11cc22dd33";
        const QString saveTemporary = data + "/.library.json.cubbyhold-save-0123456789abcdef";
        for (const QString& path : { partialFile, partialFolder, saveTemporary })
            QVERIFY(LeftoverJournal::record(path));
        QVERIFY(writeFile(partialFile, QByteArray(100000, 'p')));
        QVERIFY(writeFile(partialFolder + "/Photos/beach.jpg", "jpeg"));
        QVERIFY(writeFile(root + "/elsewhere/keep.txt", "kept"));
        QVERIFY(QFile::link(root + "/elsewhere", partialFolder + "/Photos/link"));
        QVERIFY(::chmod(QFile::encodeName(partialFolder + "/Photos").constData(), 0500) == 0);
        QVERIFY(writeFile(saveTemporary, "{\"folders\": ["));
        QVERIFY(writeFile(data + "/library.json", "{}"));

        // What only looks like ours.
        const QStringList others {
            downloads + "/.cubbyhold-partial-mine",
            downloads + "/report.pdf",
            data + "/library.json.backup",
            data + "/library.json.AbC123",
            data + "/.library.json.cubbyhold-save-notes",
            data + "/.library.json.cubbyhold-save-0123456789ABCDEF",
        };
        for (const QString& path : others)
            QVERIFY(writeFile(path, "a person's file"));
        QVERIFY(QDir().mkpath(data + "/.folder.cubbyhold-save-0123456789abcdef"));

        QStringList removed = LeftoverJournal::cleanUp({ data });
        removed.sort();
        QCOMPARE(removed, QStringList({ partialFile, partialFolder, saveTemporary }));
        for (const QString& path : { partialFile, partialFolder, saveTemporary })
            QVERIFY2(!present(path), qPrintable(path));
        for (const QString& path : others)
            QCOMPARE(readAll(path), QByteArray("a person's file"));
        QVERIFY(QFileInfo(data + "/.folder.cubbyhold-save-0123456789abcdef").isDir());
        QCOMPARE(readAll(root + "/elsewhere/keep.txt"), QByteArray("kept"));
        QCOMPARE(readAll(data + "/library.json"), QByteArray("{}"));
        QVERIFY(!QFileInfo::exists(LeftoverJournal::journalFile()));
    }

    void saveTemporariesBesideOurFilesGoWithoutAJournal()
    {
        // The disk was full: the journal could not be written, the temporary could.
        const QString data = m_home->path() + "/data";
        const QString temporary = data + "/.insights.json.cubbyhold-save-00000000deadbeef";
        QVERIFY(writeFile(temporary, "{"));
        QVERIFY(writeFile(data + "/insights.json", "{}"));
        QVERIFY(writeFile(m_home->path() + "/other/.insights.json.cubbyhold-save-00000000deadbeef", "{"));
        QCOMPARE(LeftoverJournal::cleanUp({ data }), QStringList({ temporary }));
        QCOMPARE(entries(data), QStringList({ "insights.json" }));
        QVERIFY(present(m_home->path() + "/other/.insights.json.cubbyhold-save-00000000deadbeef"));
    }

    void aJournalNamingAnythingElseRemovesNothing()
    {
        const QString root = m_home->path();
        QVERIFY(writeFile(root + "/Documents/report.pdf", "report"));
        QVERIFY(writeFile(root + "/Documents/.cubbyhold-partial-", "bare prefix"));
        QVERIFY(writeFile(root + "/Documents/.cubbyhold-partial-0123/inner.txt", "a copy"));
        QVERIFY(writeFile(root + "/Documents/.cubbyhold-partial-0123456789", "cut short"));
        QVERIFY(writeFile(root + "/Documents/.cubbyhold-partial-notes", "a person's notes"));
        QVERIFY(writeFile(root + "/Documents/.cubbyhold-partial-abcdef", "published, then a person named a file so"));
        QByteArray bytes;
        for (const QString& path : { root + "/Documents/report.pdf", root + "/Documents",
                 root + "/Documents/.cubbyhold-partial-", root + "/Documents/.cubbyhold-partial-notes",
                 root + "/Documents/.cubbyhold-partial-0123/inner.txt", root + "/Documents/.cubbyhold-partial-0123/..",
                 QString("Documents/.cubbyhold-partial-0123"), root + "/Documents/.cubbyhold-partial-abcdef" })
            bytes += '+' + QFile::encodeName(path) + '\0';
        // Struck once it was gone.
        bytes += '-' + QFile::encodeName(root + "/Documents/.cubbyhold-partial-abcdef") + '\0';
        // A kill while the journal was written: the last record has no end.
        bytes += '+' + QFile::encodeName(root + "/Documents/.cubbyhold-partial-0123456789");
        QVERIFY(writeFile(LeftoverJournal::journalFile(), bytes));

        QCOMPARE(LeftoverJournal::cleanUp({}), QStringList());
        QCOMPARE(entries(root + "/Documents"),
            QStringList({ ".cubbyhold-partial-", ".cubbyhold-partial-0123", ".cubbyhold-partial-0123456789",
                ".cubbyhold-partial-abcdef", ".cubbyhold-partial-notes", "report.pdf" }));
        QCOMPARE(readAll(root + "/Documents/.cubbyhold-partial-0123/inner.txt"), QByteArray("a copy"));
    }

    void entriesOutOfReachStayForALaterStart()
    {
        const QString gone = m_home->path() + "/Unplugged/.cubbyhold-partial-0011223344556677";
        const QString here = m_home->path() + "/Here/.cubbyhold-partial-8899aabbccddeeff";
        QVERIFY(LeftoverJournal::record(gone));
        QVERIFY(LeftoverJournal::record(here));
        QVERIFY(writeFile(here, "partial"));
        QCOMPARE(LeftoverJournal::cleanUp({}), QStringList({ here }));
        QCOMPARE(journal(), QStringList({ gone }));
        // An entry whose folder is there but whose item is gone is struck.
        QVERIFY(QDir().mkpath(m_home->path() + "/Unplugged"));
        QCOMPARE(LeftoverJournal::cleanUp({}), QStringList());
        QVERIFY(!QFileInfo::exists(LeftoverJournal::journalFile()));
    }

    void finishedWorkLeavesTheJournalEmpty()
    {
        const QString root = m_home->path();
        QVERIFY(SafeFile::writeAtomically(root + "/data/library.json", "{}"));
        QVERIFY(SafeFile::writeAtomically(root + "/data/library.json", "{\"version\": 1}"));
        QVERIFY(!SafeFile::writeAtomically(root + "/data/library.json/inside", "x"));
        QVERIFY(writeFile(root + "/source/Report.pdf", QByteArray(200000, 'r')));
        QVERIFY(QDir().mkpath(root + "/dest"));
        const auto copied = FileOperations::performDrop({ { root + "/source/Report.pdf" }, root + "/dest", Qt::AltModifier });
        QCOMPARE(copied.landedCount(), 1);
        // A copy that fails is removed again, and struck.
        const auto failed = FileOperations::performDrop({ { root + "/source/Report.pdf" }, root + "/dest", Qt::AltModifier },
            { [](FileOperations::Step step, const QString&, qint64) { return step == FileOperations::Step::Publish ? EIO : 0; },
                nullptr });
        QCOMPARE(failed.landedCount(), 0);
        QCOMPARE(entries(root + "/dest"), QStringList({ "Report.pdf" }));
        QCOMPARE(entries(root + "/data"), QStringList({ "library.json" }));
        QCOMPARE(journal(), QStringList());
    }

    void overlappingWorkIsStruckItemByItem()
    {
        const QString a = m_home->path() + "/one/.cubbyhold-partial-aaaa";
        const QString b = m_home->path() + "/two/.cubbyhold-partial-bbbb";
        auto first = std::make_unique<LeftoverJournal::Entry>(a);
        {
            const LeftoverJournal::Entry second(b);
            QCOMPARE(journal(), QStringList({ a, b }));
            first.reset();
            QCOMPARE(journal(), QStringList({ b }));
            QVERIFY(writeFile(b, "could not be removed"));
        }
        // Still there when its work ended: left for the next start.
        QCOMPARE(journal(), QStringList({ b }));
        QCOMPARE(LeftoverJournal::cleanUp({}), QStringList({ b }));
        QVERIFY(!QFileInfo::exists(LeftoverJournal::journalFile()));
    }

    // A drop of many items holds the journal open: every record is still on disk before its
    // item is made, and the journal goes once nothing is left, when the drop ends.
    void aBatchWritesEveryRecordAndEndsEmpty()
    {
        const QString a = m_home->path() + "/one/.cubbyhold-partial-aaaa";
        const QString b = m_home->path() + "/two/.cubbyhold-partial-bbbb";
        const QString file = LeftoverJournal::journalFile();
        {
            const LeftoverJournal::Batch batch;
            {
                LeftoverJournal::Entry first(a);
                QCOMPARE(journal(), QStringList({ a }));
                QVERIFY(writeFile(a, "published meanwhile"));
                first.gone(); // struck without a look, though something has its name again
                QCOMPARE(journal(), QStringList());
            }
            QCOMPARE(journal(), QStringList());
            // Recreated, should anything have removed it meanwhile.
            QVERIFY(QFile::remove(file));
            {
                const LeftoverJournal::Entry second(b);
                QCOMPARE(journal(), QStringList({ b }));
            }
            QCOMPARE(journal(), QStringList());
            QVERIFY(present(file)); // held until the batch ends
        }
        QVERIFY(!present(file));
        // An item still there when the batch ends stays named for the next start.
        {
            const LeftoverJournal::Batch batch;
            const LeftoverJournal::Entry kept(b);
            QVERIFY(writeFile(b, "could not be removed"));
        }
        QCOMPARE(journal(), QStringList({ b }));
        QCOMPARE(LeftoverJournal::cleanUp({}), QStringList({ b }));
    }

    void aKilledDropLeavesNothingAfterTheNextStart()
    {
        const QString root = m_home->path();
        const QByteArray contents(10 << 20, 'm');
        QVERIFY(writeFile(root + "/source/Holiday.mov", contents));
        QVERIFY(writeFile(root + "/dest/.cubbyhold-partial-of-a-person", "not ours"));
        QProcess drop;
        drop.start(QStringLiteral(LEFTOVER_PROBE), { root + "/source/Holiday.mov", root + "/dest" });
        QVERIFY(drop.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += drop.readAllStandardOutput()).contains("copying") || drop.state() == QProcess::NotRunning, 30000);
        QVERIFY2(drop.state() == QProcess::Running, drop.readAllStandardError().constData());
        ::kill(pid_t(drop.processId()), SIGKILL);
        QVERIFY(drop.waitForFinished(10000));

        const QStringList left = entries(root + "/dest");
        QCOMPARE(left.size(), 2);
        const QString partial = root + "/dest/" + left.first();
        QVERIFY(left.first().startsWith(FileOperations::partialPrefix));
        QCOMPARE(journal(), QStringList({ partial }));

        QCOMPARE(LeftoverJournal::cleanUp({}), QStringList({ partial }));
        QCOMPARE(entries(root + "/dest"), QStringList({ ".cubbyhold-partial-of-a-person" }));
        QCOMPARE(readAll(root + "/source/Holiday.mov"), contents);
        QCOMPARE(journal(), QStringList());
    }

    // The journal is only ever a regular file of ours: a named pipe under its name (no
    // writer would ever answer a reader, no reader a writer) holds neither the start nor a
    // drop up.
    void aPipeUnderTheJournalsNameHoldsNothingUp()
    {
        const QString file = LeftoverJournal::journalFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        const QString partial = m_home->path() + "/dest/.cubbyhold-partial-0123abcd";
        QVERIFY2(endsPromptly(file, [&partial] { LeftoverJournal::record(partial); }), "noting a partial copy waited");
        QVERIFY2(endsPromptly(file, [] { LeftoverJournal::cleanUp({}); }), "the clean-up at start waited");
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

QTEST_GUILESS_MAIN(tst_LeftoverJournal)
#include "tst_LeftoverJournal.moc"
