// Dropping files onto a folder: the naming and operation rules, moves and copies on real
// folders (within one file system and onto a second one), names taken meanwhile, folders
// dropped into themselves, destinations that cannot take anything, failures in the middle
// of a move across file systems, and the worker that keeps all of it off the GUI thread.

#include "DropFixture.h"
#include "platform/DropWorker.h"
#include "platform/FileOperations.h"
#include "support/LogCapture.h"
#include "support/StuckFiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

using namespace FileOperations;
using DropFixture::Tree;
using Outcome = ItemResult::Outcome;

// Lets these enums travel as columns of the data tables, through addColumn() and QFETCH().
Q_DECLARE_METATYPE(FileOperations::Operation)
Q_DECLARE_METATYPE(FileOperations::Step)
Q_DECLARE_METATYPE(FileOperations::ItemResult::Outcome)

namespace {

const QString appCategory = QStringLiteral("com.vantorel.Cubbyhold.app");

// The messages that report a failed or refused drop. Tests compare their number, since one failed
// item or one refused drop is to leave exactly one such line; other messages of the category, such
// as the one about lost attributes, do not count here.
QStringList dropFailures(const LogCapture& log)
{
    return log.messages(appCategory).filter(QStringLiteral("Drop failed: "));
}

// Tells a rename from a copy: a renamed entry keeps its inode, a copied one gets another. The
// comparison means something only within one file system, where inode numbers are unique. A
// missing path gives 0, and a link gives its own inode, not that of its target.
ino_t inodeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Test content that can be made again from its size and seed. Byte i is seed + 7i + i/512, cut to
// eight bits; with seed 3, byte 0 is 3, byte 1 is 10 and byte 512 is 4. The last term shifts each
// block of 512 bytes by one against the block before, so neighbouring blocks that were swapped or
// written twice show up as a difference.
QByteArray bytes(int size, char seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i * 7 + (i >> 9));
    return data;
}

// Extended attributes of an entry (not following a link), by name; empty when it has none.
QMap<QByteArray, QByteArray> attributesOf(const QString& path)
{
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray encoded = QFile::encodeName(path);
    // Linux limits both the list of names and a single value to 64 KiB, so one buffer of that size
    // does without a first call that asks for the length.
    QByteArray names(65536, Qt::Uninitialized);
    const ssize_t length = ::llistxattr(encoded.constData(), names.data(), size_t(names.size()));
    // A negative length is an error, such as a missing path or a file system without attributes.
    // It counts as having none, so a test that relies on attributes has to check that the source
    // has some.
    if (length <= 0)
        return attributes;
    // The kernel returns the names one after another, each ended by a zero byte. Splitting
    // therefore leaves an empty piece after the last one, which the loop skips.
    for (const QByteArray& name : names.left(length).split('\0')) {
        // Other namespaces stay out of the comparison: the system itself may label new files, in
        // security.* for example, and such a label says nothing about what the drop copied.
        if (name.isEmpty() || !(name.startsWith("user.") || name.startsWith("system.posix_acl_")))
            continue;
        QByteArray value(65536, Qt::Uninitialized);
        const ssize_t size = ::lgetxattr(encoded.constData(), name.constData(), value.data(), size_t(value.size()));
        // Zero is a valid size: an attribute may exist with an empty value, and that differs from
        // having no attribute.
        if (size >= 0)
            attributes.insert(name, value.left(size));
    }
    return attributes;
}

// Sets an attribute on the entry itself, not on a link's target; the flags of 0 let it create the
// attribute or replace it. When it gives false, errno holds the reason, which callers put into
// their skip and failure messages.
bool setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// A POSIX ACL as the kernel stores it in system.posix_acl_*: the owner, the group and the
// others with the permissions of `mode`, and one more user who may read.
QByteArray aclGranting(uid_t reader, mode_t mode)
{
    // The layout is a version of 4 bytes followed by entries of 8 bytes each: tag, permissions and
    // id. The five entries here make 4 + 5 * 8 = 44 bytes. For mode 0640 they grant the owner 6,
    // the reader 4, the group 4, the mask 4 and the others 0.
    QByteArray acl;
    const auto add = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        acl.append(reinterpret_cast<const char*>(&id), 4);
    };
    const quint32 version = 2;
    // Only an entry for a named user or group carries an id; the other kinds hold this value,
    // which marks the id as undefined.
    const quint32 none = 0xFFFFFFFF;
    acl.append(reinterpret_cast<const char*>(&version), 4);
    // The order of the entries matters: the kernel refuses a list in which the named user does not
    // come between the owner and the owning group, or the mask and the others do not come last.
    add(0x01, (mode >> 6) & 7, none); // the owner
    add(0x02, 4, quint32(reader)); // one more user: read
    add(0x04, (mode >> 3) & 7, none); // the owning group
    // The mask caps what the named user and the owning group get, so it must contain read or the
    // extra reader would have nothing. Once a file has a mask, stat() shows it as the group bits:
    // for 0640 it is 4 | 4 = 4 and the mode still reads 0640.
    add(0x10, 4 | ((mode >> 3) & 7), none); // the mask
    add(0x20, mode & 7, none); // everyone else
    return acl;
}

// The user a drop runs as in a child: root passes every permission check, so the checks
// that matter here are only seen as someone else.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account to act as, or none when the tests do not run as root, because only root may switch
// to another user. getpwnam() returns storage that a later call may overwrite, so the ids are
// copied out.
std::optional<Account> nobody()
{
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* entry = ::getpwnam("nobody");
    if (!entry)
        return std::nullopt;
    return Account { entry->pw_uid, entry->pw_gid };
}

bool chownTo(const QString& path, const Account& account)
{
    return ::lchown(QFile::encodeName(path).constData(), account.uid, account.gid) == 0;
}

// A drop carried out in a child process, optionally as another user, given `seconds` to
// end: one that hangs is killed and reported as not ended, so that it cannot hang the test.
struct ChildDrop {
    // True only when the child closed its pipe in time, exited with 0 and its answer could be
    // decoded to the end. Read the result only then; otherwise it is empty or incomplete.
    bool ended = false;
    DropResult result;
};

// Runs performDrop() in a forked process and brings the result back through a pipe. The fork
// confines the change of user to the child and gives the test something it can kill. Without an
// account the child stays the user it was. A fault hook cannot be passed along: the drop runs with
// the default options.
ChildDrop dropInChild(const DropRequest& request, const std::optional<Account>& as, int seconds = 20)
{
    ChildDrop child;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return child;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return child;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Real, effective and saved ids are all set, so the child keeps no way back to
        // root and the kernel checks its access as it would for that user.
        if (as
            && (::setgroups(0, nullptr) != 0 || ::setresgid(as->gid, as->gid, as->gid) != 0
                || ::setresuid(as->uid, as->uid, as->uid) != 0))
            ::_exit(3);
        // Every path of the child ends in _exit(), so it never returns into the test framework,
        // whose state it shares as a copy, and does not run the parent's destructors or exit
        // handlers. A status other than 0 makes the parent report the drop as not ended.
        const DropResult result = performDrop(request);
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        // The parent reads these fields back in the same order and with the same widths, so a
        // field added here must be added there too. The count goes ahead of the items to tell the
        // reader how many follow.
        out << result.destination << result.refusal << qint32(result.items.size());
        for (const ItemResult& item : result.items)
            out << item.source << qint32(item.outcome) << item.destination << item.message;
        // A write to a pipe may take only part of the data, so the loop goes on from where the
        // last one stopped. An error ends the child with a status that makes the parent discard
        // the answer.
        for (qsizetype written = 0; written < answer.size();) {
            const ssize_t n = ::write(fds[1], answer.constData() + written, size_t(answer.size() - written));
            if (n <= 0)
                ::_exit(4);
            written += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has just closed its own copy of the write end. Were that still open, read() would
    // never report the end of the data when the child goes, and each drop would run into the
    // deadline.
    QByteArray answer;
    QDeadlineTimer deadline(seconds * 1000);
    bool eof = false;
    while (!eof && !deadline.hasExpired()) {
        // Waits at most a second at a time. A timeout or an interrupted poll goes back to the loop
        // condition, which looks at the deadline again. The answer is read before waitpid(),
        // because a child with more to say than the pipe holds would otherwise wait for its reader
        // while the parent waits for it.
        pollfd p { fds[0], POLLIN, 0 };
        if (::poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 1000))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            eof = true;
        else
            answer.append(buffer, n);
    }
    ::close(fds[0]);
    // Without the end of the data the child may still be stuck in the drop. It is killed first, as
    // the waitpid() below has no time limit; that call also collects the child so that no zombie
    // stays behind.
    if (!eof)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!eof || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return child;
    QDataStream in(answer);
    qint32 count = 0;
    in >> child.result.destination >> child.result.refusal >> count;
    for (qint32 i = 0; i < count; ++i) {
        ItemResult item;
        qint32 outcome = 0;
        in >> item.source >> outcome >> item.destination >> item.message;
        item.outcome = Outcome(outcome);
        child.result.items.append(item);
    }
    // A stream that ran short has a status other than Ok, so a truncated answer is not taken for a
    // result.
    child.ended = in.status() == QDataStream::Ok;
    return child;
}

} // namespace

// Each test builds its input in folders of its own, made by init(), carries out a drop with
// performDrop() or DropWorker, and compares the trees on both sides with what they were. A fault
// hook is the lever for whatever cannot be arranged from outside: it is called at the steps of a
// drop with the path and the bytes done, may change the file system or block there, and returns 0
// to go on or an errno value that makes the step fail. Tests that lack a mount, an account or a
// second file system skip; keepsThePermissions() fails instead.
class tst_FileOperations : public QObject {
    Q_OBJECT

public:
    // The namespace has to be entered before the application object exists, so main() does it and
    // hands over whether it worked.
    explicit tst_FileOperations(bool privateNamespace)
        : m_private(privateNamespace)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Rules
    void numberedName_data();
    void numberedName();
    void uniqueName_data();
    void uniqueName();
    void uniqueNameGivesUpAtItsBound();
    void uniqueDestinationIsAPath();
    void decideOperation_data();
    void decideOperation();

    // Moves and copies
    void movesWithinAFileSystem();
    void copiesWithAlt();
    void copiesTreesWithLinksAsLinks();
    void modifiers_data();
    void modifiers();
    void takesTheNextFreeName_data();
    void takesTheNextFreeName();
    void neverReplacesANameTakenMeanwhile_data();
    void neverReplacesANameTakenMeanwhile();
    void renamesWithoutKernelSupportForNoReplace_data();
    void renamesWithoutKernelSupportForNoReplace();
    void dropsWhatTheFileSystemNames_data();
    void dropsWhatTheFileSystemNames();
    void skipsWhatIsAlreadyThere();
    void goesOnAfterAFailedItem();
    void itemsOfAFolderReplacedMidDropComeFromTheNewOne();
    void numbersLongNamesWithinTheLimit_data();
    void numbersLongNamesWithinTheLimit();
    void failsAnItemWhoseFolderCannotBeSearched_data();
    void failsAnItemWhoseFolderCannotBeSearched();
    void aDropBoxTakesDrops_data();
    void aDropBoxTakesDrops();

    // Folders into themselves, destinations refused
    void skipsAFolderDroppedIntoItself_data();
    void skipsAFolderDroppedIntoItself();
    void refusesADestination_data();
    void refusesADestination();
    void acceptsAConnectedVolume();

    // Moves across file systems
    void movesAcrossFileSystemsThroughAHiddenCopy();
    void keepsTheSourceWhenAMoveAcrossFails_data();
    void keepsTheSourceWhenAMoveAcrossFails();
    void keepsASourceThatChangesDuringTheCopy();
    void keepsWhatCannotBeRemovedAfterAMove();
    void keepsAttributesAndAcls_data();
    void keepsAttributesAndAcls();
    void movesOntoAFileSystemWithoutAttributes();
    void keepsThePermissions_data();
    void keepsThePermissions();
    void keepsTheHolesOfASparseFile_data();
    void keepsTheHolesOfASparseFile();
    void looksForHolesOnlyWhereBlocksFallShort_data();
    void looksForHolesOnlyWhereBlocksFallShort();
    void stopsAtTheNextStepWhenCancelled();

    // Worker
    void workerRunsOffTheGuiThreadAndAnswersOnIt();
    void workerRunsOneDropAtATime();
    void workerSkipsTheCompletionOfAGoneContext();
    void workerDestroyedMidCopyKeepsTheSource();
    void refusesAFileSwappedForANamedPipe();
    void quitsWithoutWaitingForAStuckDrop();

private:
    QString src(const QString& name = QString()) const;
    QString dst(const QString& name = QString()) const;
    // A folder on the other file system (or, without one, on this one).
    QString other(const QString& name = QString()) const;
    // Hook that makes every rename of a move fail with EXDEV where there is no second file
    // system, so that the move goes the way it would across file systems.
    FaultHook acrossFileSystems(FaultHook inner = {}) const;

    // Whether the process has a mount namespace of its own. The tests mount only when this is
    // true, since their mounts then stay hidden from the rest of the system.
    bool m_private = false;
    QTemporaryDir m_tmp;
    // Another file system to move and copy onto. Its root is empty when none could be had; other()
    // then lies on the first one and acrossFileSystems() imitates the border.
    DropFixture::SecondFileSystem m_second;
    // Tells the cleanup whether /mnt carries the test's own tmpfs, to be unmounted, or is the
    // system's, where just the one folder is to be removed.
    bool m_mntMounted = false;
    // A folder below /mnt on which nothing is mounted, as a disk's mount point looks while the
    // disk is away. Empty when it could not be made, and the tests that need it skip.
    QString m_disconnectedVolume;
    QString m_connectedVolume;
    // Numbers the folders of each run of init(). As init() runs for each row of a data table too,
    // no row sees what another left behind.
    int m_case = 0;
    QString m_caseDir;
    QString m_otherDir;
};

void tst_FileOperations::initTestCase()
{
    // A check that fails here keeps the test functions from running at all, so they may take the
    // temporary folder for granted.
    QVERIFY(m_tmp.isValid());
    DropFixture::makeSecondFileSystem(&m_second, m_tmp.filePath(QStringLiteral("second")), m_tmp.path(), m_private);
    qInfo("second file system: %s", qPrintable(m_second.kind));

    // Volumes: an empty mount point (a disk that is not connected) and a mounted one.
    if (m_private && ::mount("cubbyhold-test", "/mnt", "tmpfs", 0, "size=16m") == 0) {
        // With a tmpfs over /mnt, Backup is an ordinary folder on the device of /mnt itself, while
        // Disk gets a tmpfs of its own and so another device. That difference is what sets the
        // connected volume apart from the disconnected one.
        m_mntMounted = true;
        QVERIFY(QDir().mkpath(QStringLiteral("/mnt/Backup")));
        m_disconnectedVolume = QStringLiteral("/mnt/Backup");
        QVERIFY(QDir().mkpath(QStringLiteral("/mnt/Disk")));
        if (::mount("cubbyhold-test", "/mnt/Disk", "tmpfs", 0, "size=16m") == 0)
            m_connectedVolume = QStringLiteral("/mnt/Disk");
    } else {
        // Without the mount the folder goes into the real /mnt, under a name with the process id
        // so that two runs at once do not meet. Where /mnt is not writable mkpath() fails and the
        // volume stays empty. No connected volume exists on this path.
        const QString folder = QStringLiteral("/mnt/cubbyhold-test-%1").arg(::getpid());
        if (QDir().mkpath(folder))
            m_disconnectedVolume = folder;
    }
    qInfo("volumes: disconnected %s, connected %s",
        qPrintable(m_disconnectedVolume.isEmpty() ? "none" : m_disconnectedVolume),
        qPrintable(m_connectedVolume.isEmpty() ? "none" : m_connectedVolume));
}

void tst_FileOperations::cleanupTestCase()
{
    // The inner mount goes before the one that holds its mount point. Detaching works even while
    // something still uses the mount, so a failed test with an open file does not block the
    // cleanup.
    if (!m_connectedVolume.isEmpty())
        ::umount2("/mnt/Disk", MNT_DETACH);
    // Folders made on the tmpfs vanish with it. Only a folder made in the real /mnt has to be
    // deleted.
    if (m_mntMounted)
        ::umount2("/mnt", MNT_DETACH);
    else if (!m_disconnectedVolume.isEmpty())
        QDir(m_disconnectedVolume).removeRecursively();
    m_second.release();
}

void tst_FileOperations::init()
{
    // Runs before each test function and each row of its data. It starts from empty src and dst
    // folders side by side on one file system, and an empty folder on the other one.
    ++m_case;
    m_caseDir = m_tmp.filePath(QStringLiteral("case-%1").arg(m_case));
    QVERIFY(QDir().mkpath(src()));
    QVERIFY(QDir().mkpath(dst()));
    // Without a second file system the folder goes beside src and dst. Names stay unique either
    // way, because the second root is shared by all cases and the number tells them apart.
    m_otherDir = (m_second.root.isEmpty() ? m_caseDir : m_second.root) + QStringLiteral("/other-%1").arg(m_case);
    QVERIFY(QDir().mkpath(m_otherDir));
}

// A path below the case's source folder, or the folder itself when no name is given; dst() and
// other() work the same way.
QString tst_FileOperations::src(const QString& name) const
{
    return m_caseDir + QStringLiteral("/src") + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

QString tst_FileOperations::dst(const QString& name) const
{
    return m_caseDir + QStringLiteral("/dst") + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

QString tst_FileOperations::other(const QString& name) const
{
    return m_otherDir + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

// Wraps a hook so that a move takes the way of copy, publish and removal in either setting. With a
// real second file system nothing is injected, as the kernel refuses the rename by itself. The
// lambda holds copies and no pointer to this object, so a drop that outlives its test may still
// call it.
FaultHook tst_FileOperations::acrossFileSystems(FaultHook inner) const
{
    const bool inject = m_second.root.isEmpty();
    return [inject, inner](Step step, const QString& path, qint64 done) {
        // While EXDEV is injected the inner hook does not get to see Rename steps, so a hook that
        // waits for one must not be wrapped in this.
        if (inject && step == Step::Rename)
            return EXDEV;
        return inner ? inner(step, path, done) : 0;
    };
}

// ---- Rules ----

void tst_FileOperations::numberedName_data()
{
    // The number goes before the last extension, after a space. A dot at the very start or the
    // very end of a name does not begin an extension, and a number already in the name is ordinary
    // text: "Report 2.pdf" with 2 becomes "Report 2 2.pdf".
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension") << "Report.pdf" << 2 << "Report 2.pdf";
    QTest::newRow("next number") << "Report.pdf" << 3 << "Report 3.pdf";
    QTest::newRow("no extension") << "Photos" << 2 << "Photos 2";
    QTest::newRow("only the last extension") << "archive.tar.gz" << 2 << "archive.tar 2.gz";
    QTest::newRow("numbered already") << "Report 2.pdf" << 2 << "Report 2 2.pdf";
    QTest::newRow("hidden name") << ".notes" << 2 << ".notes 2";
    QTest::newRow("hidden with extension") << ".notes.txt" << 2 << ".notes 2.txt";
    QTest::newRow("trailing dot") << "draft." << 2 << "draft. 2";
    QTest::newRow("large number") << "a.txt" << 120 << "a 120.txt";
    // A name may take 255 bytes: a numbered one is cut short before its number, by whole
    // characters, to fit.
    const QString a = QStringLiteral("a");
    // 251 + 4 bytes fill the limit and " 2" needs two more, so the stem shrinks to 249: 249 + 2 +
    // 4 = 255.
    QTest::newRow("255 bytes") << a.repeated(251) + ".txt" << 2 << a.repeated(249) + " 2.txt";
    // " 10" takes three bytes: 249 + 3 + 4 would be 256, one too many, so one letter goes. With "
    // 9" two rows below, the same name comes to exactly 255 and stays whole.
    QTest::newRow("253 bytes, two digits") << a.repeated(249) + ".txt" << 10 << a.repeated(248) + " 10.txt";
    QTest::newRow("254 bytes, two digits") << a.repeated(250) + ".txt" << 10 << a.repeated(248) + " 10.txt";
    QTest::newRow("253 bytes, one digit fits") << a.repeated(249) + ".txt" << 9 << a.repeated(249) + " 9.txt";
    QTest::newRow("no extension") << a.repeated(255) << 2 << a.repeated(253) + " 2";
    // The stem may keep 249 bytes. 124 of these letters take 248 and the next would end at 250, so
    // the cut falls at 248 and one byte stays unused rather than half a character.
    QTest::newRow("two-byte characters at the cut")
        << QStringLiteral("é").repeated(125) + "a.txt" << 2 << QStringLiteral("é").repeated(124) + " 2.txt";
    // 83 characters of three bytes are 249, which is just the room there is; only the "ab" goes.
    QTest::newRow("three-byte characters at the cut")
        << QStringLiteral("日").repeated(83) + "ab.txt" << 2 << QStringLiteral("日").repeated(83) + " 2.txt";
    // The last character needs bytes 248 to 251 and the stem ends at 249, so it goes as a whole.
    // In a QString it is two code units, and a cut between them would leave an invalid name.
    QTest::newRow("four-byte character at the cut")
        << a.repeated(247) + QStringLiteral("\U0001F600") + ".txt" << 2 << a.repeated(247) + " 2.txt";
    // The extension alone has 254 bytes, and with " 2" it passes 255 before any stem. The name is
    // then treated as having no extension: cut to 253 bytes, with the number at the end.
    QTest::newRow("an extension too long to keep")
        << "a." + QStringLiteral("b").repeated(253) << 2 << "a." + QStringLiteral("b").repeated(251) + " 2";
}

void tst_FileOperations::numberedName()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(FileOperations::numberedName(name, n), expected);
}

void tst_FileOperations::uniqueName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << "Report.pdf" << QStringList() << "Report.pdf";
    QTest::newRow("taken") << "Report.pdf" << QStringList { "Report.pdf" } << "Report 2.pdf";
    QTest::newRow("two taken") << "a.txt" << QStringList { "a.txt", "a 2.txt" } << "a 3.txt";
    // The search counts up from 2 and takes the first free name, not the one after the highest
    // taken.
    QTest::newRow("first gap") << "a.txt" << QStringList { "a.txt", "a 3.txt" } << "a 2.txt";
    QTest::newRow("folder") << "Photos" << QStringList { "Photos", "Photos 2" } << "Photos 3";
    QTest::newRow("double extension") << "archive.tar.gz" << QStringList { "archive.tar.gz" } << "archive.tar 2.gz";
    QTest::newRow("other names do not count") << "a.txt" << QStringList { "a 2.txt", "b.txt" } << "a.txt";
    // Past "name 9" a name of 253 or 254 bytes grows by a byte: it is cut shorter.
    const QString a = QStringLiteral("a");
    // Every numbered name up to 9 is taken in the form the cut gives it: both stems end up as 249
    // letters there, hence the qMin(). The number 10 needs a byte more, so the expected stem has
    // 248 letters: 248 + 3 + 4 = 255.
    for (const int stem : { 249, 250 }) {
        QStringList taken { a.repeated(stem) + ".txt" };
        for (int n = 2; n <= 9; ++n)
            taken.append(a.repeated(qMin(stem, 249)) + QStringLiteral(" %1.txt").arg(n));
        QTest::addRow("%d bytes past 9", stem + 4) << taken.first() << taken << a.repeated(248) + " 10.txt";
    }
}

void tst_FileOperations::uniqueName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    // As a file system sees it: a name longer than 255 bytes can never be had.
    int tooLong = 0;
    int looks = 0;
    // Stands in for the look at the disk. It counts the calls and the names that are too long, so
    // the test checks what was asked on the way as well as the answer.
    const QString unique = FileOperations::uniqueName(name, [&](const QString& candidate) {
        if (++looks > 100'000)
            return false; // ends a search that would not end by itself
        // The limit is in bytes of the encoded name, not in characters. Such a name is answered as
        // taken, which would send a search that does not shorten names on and on; the count has to
        // stay 0 at the end.
        if (QFile::encodeName(candidate).size() > 255) {
            ++tooLong;
            return true;
        }
        return taken.contains(candidate);
    });
    QCOMPARE(unique, expected);
    QCOMPARE(tooLong, 0);
}

void tst_FileOperations::uniqueNameGivesUpAtItsBound()
{
    // Every name taken: the search ends, with no name, after a bounded number of looks.
    int looks = 0;
    // A million looks are answered with "taken" and the next with "free". A search without a bound
    // would thus come back with a name and fail the check below instead of hanging the test.
    const QString unique
        = FileOperations::uniqueName(QStringLiteral("a.txt"), [&](const QString&) { return ++looks <= 1'000'000; });
    QVERIFY2(unique.isEmpty(), qPrintable(unique));
    QVERIFY(looks <= 100'000);
}

void tst_FileOperations::uniqueDestinationIsAPath()
{
    // The lookup gets whole paths here, not bare names. A slash at the end of the folder must not
    // be doubled, and one at the end of the item must not leave it without a name: "/from/Photos/"
    // is still called Photos.
    const QStringList taken { "/dest/a.txt", "/dest/a 2.txt" };
    const auto exists = [&](const QString& path) { return taken.contains(path); };
    QCOMPARE(uniqueDestination("/from/a.txt", "/dest", exists), QStringLiteral("/dest/a 3.txt"));
    QCOMPARE(uniqueDestination("/from/a.txt", "/dest/", exists), QStringLiteral("/dest/a 3.txt"));
    QCOMPARE(uniqueDestination("/from/Photos/", "/dest", exists), QStringLiteral("/dest/Photos"));
}

void tst_FileOperations::decideOperation_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("same"); // 1 same file system, 0 another, -1 unknown
    QTest::addColumn<Operation>("expected");
    const int alt = Qt::AltModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("same, no modifier") << 0 << 1 << Operation::Move;
    QTest::newRow("other, no modifier") << 0 << 0 << Operation::Copy;
    // When it is not known whether both ends share a file system, the drop copies, which leaves
    // the source in place.
    QTest::newRow("unknown, no modifier") << 0 << -1 << Operation::Copy;
    QTest::newRow("same, alt") << alt << 1 << Operation::Copy;
    QTest::newRow("other, ctrl") << ctrl << 0 << Operation::Move;
    QTest::newRow("unknown, ctrl") << ctrl << -1 << Operation::Move;
    // Alt wins over Ctrl when both are held, on one file system as well as across two.
    QTest::newRow("same, alt+ctrl") << (alt | ctrl) << 1 << Operation::Copy;
    QTest::newRow("other, alt+ctrl") << (alt | ctrl) << 0 << Operation::Copy;
    QTest::newRow("shift changes nothing") << int(Qt::ShiftModifier) << 1 << Operation::Move;
}

void tst_FileOperations::decideOperation()
{
    QFETCH(int, modifiers);
    QFETCH(int, same);
    QFETCH(Operation, expected);
    // The table holds -1 for "unknown", which becomes an empty optional; 1 and 0 become true and
    // false.
    const std::optional<bool> sameFileSystem = same < 0 ? std::nullopt : std::optional<bool>(same == 1);
    QCOMPARE(FileOperations::decideOperation(Qt::KeyboardModifiers(modifiers), sameFileSystem), expected);
}

// ---- Moves and copies ----

void tst_FileOperations::movesWithinAFileSystem()
{
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    QVERIFY(QDir().mkpath(src("Folder/inner")));
    QVERIFY(DropFixture::writeFile(src("Folder/inner/b.txt"), "beta"));
    // Taken before the drop, since afterwards the old paths are gone.
    const ino_t fileInode = inodeOf(src("a.txt"));
    const ino_t folderInode = inodeOf(src("Folder"));

    // A request is the list of items, the destination folder and the keys held. Results come back
    // in the order of the items, one for each that was started.
    const DropResult result = performDrop({ { src("a.txt"), src("Folder") }, dst(), Qt::NoModifier });
    QVERIFY(result.refusal.isEmpty());
    QCOMPARE(result.items.size(), 2);
    QCOMPARE(result.items.at(0).outcome, Outcome::Moved);
    QCOMPARE(result.items.at(0).destination, dst("a.txt"));
    QCOMPARE(result.items.at(1).outcome, Outcome::Moved);
    QCOMPARE(result.items.at(1).destination, dst("Folder"));
    QVERIFY(result.anythingDone());
    // Renamed, not copied: the same inodes, nothing left behind.
    QCOMPARE(inodeOf(dst("a.txt")), fileInode);
    QCOMPARE(inodeOf(dst("Folder")), folderInode);
    QVERIFY(DropFixture::entries(src()).isEmpty());
    // The tree of a single file has one entry with an empty key. Values start with "f:" for a
    // file's content and "d:" for a folder, so a file can never compare equal to a folder.
    QCOMPARE(DropFixture::readTree(dst("Folder/inner/b.txt")).value(QString()), QByteArray("f:beta"));
}

void tst_FileOperations::copiesWithAlt()
{
    QVERIFY(DropFixture::writeFile(src("a.txt"), bytes(300'000, 3)));
    QVERIFY(::chmod(QFile::encodeName(src("a.txt")).constData(), 0640) == 0);
    // The first time is the last access, the second the last change. The odd nanoseconds would be
    // lost in a copy that keeps whole seconds only.
    const struct timespec times[2] = { { 1'600'000'000, 5 }, { 1'500'000'000, 123'456'789 } };
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(src("a.txt")).constData(), times, 0) == 0);
    const Tree before = DropFixture::readTree(src("a.txt"));

    const DropResult result = performDrop({ { src("a.txt") }, dst(), Qt::AltModifier });
    QCOMPARE(result.items.value(0).outcome, Outcome::Copied);
    QCOMPARE(result.items.value(0).destination, dst("a.txt"));
    QCOMPARE(DropFixture::readTree(src("a.txt")), before);
    QCOMPARE(DropFixture::readTree(dst("a.txt")), before);
    // Equal content alone would also fit a hard link; another inode shows that the copy is a file
    // of its own.
    QVERIFY(inodeOf(dst("a.txt")) != inodeOf(src("a.txt")));
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(dst("a.txt")).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(st.st_mtim.tv_sec, times[1].tv_sec);
    QCOMPARE(st.st_mtim.tv_nsec, times[1].tv_nsec);
    QCOMPARE(DropFixture::entries(dst()), QStringList { "a.txt" }); // no hidden copy left over
}

void tst_FileOperations::copiesTreesWithLinksAsLinks()
{
    // Outside the tree: a folder a link points to, which must not be copied.
    QVERIFY(QDir().mkpath(m_caseDir + "/outside/deep"));
    QVERIFY(DropFixture::writeFile(m_caseDir + "/outside/deep/big.bin", bytes(50'000, 1)));
    QVERIFY(QDir().mkpath(src("Tree/sub/subsub")));
    QVERIFY(DropFixture::writeFile(src("Tree/one.txt"), "one"));
    QVERIFY(DropFixture::writeFile(src("Tree/sub/empty"), ""));
    QVERIFY(DropFixture::writeFile(src("Tree/sub/subsub/.hidden"), "hidden"));
    QVERIFY(DropFixture::makeLink(m_caseDir + "/outside", src("Tree/to-outside")));
    QVERIFY(DropFixture::makeLink("sub/subsub", src("Tree/relative")));
    QVERIFY(DropFixture::makeLink("/nowhere/at/all", src("Tree/dangling")));
    QVERIFY(DropFixture::makeLink("..", src("Tree/sub/up"))); // a loop, if it were followed
    // A folder without write permission: for any user but root, a copy that gave it this mode
    // before filling it could not put its entries inside. The test makes both folders writable
    // again at the end so that the temporary folders can be removed.
    QVERIFY(::chmod(QFile::encodeName(src("Tree/sub")).constData(), 0555) == 0);
    const Tree before = DropFixture::readTree(src("Tree"));

    const DropResult result = performDrop({ { src("Tree") }, other(), Qt::NoModifier });
    // Without a modifier the operation follows from the file systems: on a single one the drop is
    // a plain move, across two it is a copy.
    const Outcome expected = m_second.root.isEmpty() ? Outcome::Moved : Outcome::Copied;
    QCOMPARE(result.items.value(0).outcome, expected);
    QCOMPARE(DropFixture::readTree(other("Tree")), before);
    struct stat st = {};
    // lstat() looks at the link itself, so a folder copied in its place would be noticed.
    QVERIFY(::lstat(QFile::encodeName(other("Tree/to-outside")).constData(), &st) == 0);
    QVERIFY(S_ISLNK(st.st_mode));
    QVERIFY(::stat(QFile::encodeName(other("Tree/sub")).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0555));
    ::chmod(QFile::encodeName(other("Tree/sub")).constData(), 0755);
    ::chmod(QFile::encodeName(src("Tree/sub")).constData(), 0755);
}

void tst_FileOperations::modifiers_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("across");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("same fs, none") << 0 << false << Outcome::Moved;
    QTest::newRow("same fs, alt") << int(Qt::AltModifier) << false << Outcome::Copied;
    QTest::newRow("same fs, ctrl") << int(Qt::ControlModifier) << false << Outcome::Moved;
    QTest::newRow("other fs, none") << 0 << true << Outcome::Copied;
    QTest::newRow("other fs, ctrl") << int(Qt::ControlModifier) << true << Outcome::Moved;
    QTest::newRow("other fs, alt+ctrl") << int(Qt::AltModifier | Qt::ControlModifier) << true << Outcome::Copied;
}

void tst_FileOperations::modifiers()
{
    QFETCH(int, modifiers);
    QFETCH(bool, across);
    QFETCH(Outcome, expected);
    // These rows turn on the real difference between the devices. An injected rename error comes
    // after the operation was chosen, so it could not take the place of a second file system.
    if (across && m_second.root.isEmpty())
        QSKIP("needs a second file system");
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    const QString target = across ? other() : dst();
    const DropResult result = performDrop({ { src("a.txt") }, target, Qt::KeyboardModifiers(modifiers) });
    QCOMPARE(result.items.value(0).outcome, expected);
    QCOMPARE(DropFixture::readTree(target + "/a.txt").value(QString()), QByteArray("f:alpha"));
    // The source is left after a copy and gone after a move, so one comparison covers both.
    QCOMPARE(DropFixture::exists(src("a.txt")), expected == Outcome::Copied);
}

void tst_FileOperations::takesTheNextFreeName_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("across");
    QTest::newRow("move") << 0 << false;
    QTest::newRow("copy") << int(Qt::AltModifier) << false;
    QTest::newRow("move across") << int(Qt::ControlModifier) << true;
}

void tst_FileOperations::takesTheNextFreeName()
{
    QFETCH(int, modifiers);
    QFETCH(bool, across);
    const QString target = across ? other() : dst();
    QVERIFY(DropFixture::writeFile(src("a.txt"), "mine"));
    QVERIFY(DropFixture::writeFile(target + "/a.txt", "first"));
    QVERIFY(DropFixture::writeFile(target + "/a 2.txt", "second"));
    QVERIFY(QDir().mkpath(src("Photos")));
    QVERIFY(QDir().mkpath(target + "/Photos"));
    QVERIFY(DropFixture::makeLink("/nowhere", target + "/Photos 2")); // a dangling link takes a name too

    // For the row across file systems the hook makes the direct rename fail where there is no
    // second one, so the name is still looked for on the way through a copy.
    const DropResult result = performDrop({ { src("a.txt"), src("Photos") }, target, Qt::KeyboardModifiers(modifiers) },
        { across ? acrossFileSystems() : FaultHook() });
    // The first name and number 2 are taken for both items, which leaves 3. An existence check
    // that followed links would take the dangling "Photos 2" for a free name.
    QCOMPARE(result.items.value(0).destination, target + "/a 3.txt");
    QCOMPARE(result.items.value(1).destination, target + "/Photos 3");
    QCOMPARE(DropFixture::readTree(target + "/a 3.txt").value(QString()), QByteArray("f:mine"));
    QCOMPARE(DropFixture::readTree(target + "/a.txt").value(QString()), QByteArray("f:first"));
    QCOMPARE(DropFixture::readTree(target + "/a 2.txt").value(QString()), QByteArray("f:second"));
    QVERIFY(QFileInfo(target + "/Photos 2").isSymLink());
}

void tst_FileOperations::neverReplacesANameTakenMeanwhile_data()
{
    // The step at which the item gets its final name: a move within a file system is renamed into
    // place, a copy is published from its hidden name. The rival file has to appear right there to
    // hit the gap after the choice of the name.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("across");
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("folder");
    QTest::newRow("move") << 0 << false << Step::Rename << false;
    QTest::newRow("move a folder") << 0 << false << Step::Rename << true;
    QTest::newRow("copy") << int(Qt::AltModifier) << false << Step::Publish << false;
    QTest::newRow("copy a folder") << int(Qt::AltModifier) << false << Step::Publish << true;
    QTest::newRow("move across") << int(Qt::ControlModifier) << true << Step::Publish << false;
}

void tst_FileOperations::neverReplacesANameTakenMeanwhile()
{
    QFETCH(int, modifiers);
    QFETCH(bool, across);
    QFETCH(Step, step);
    QFETCH(bool, folder);
    const QString target = across ? other() : dst();
    if (folder) {
        QVERIFY(QDir().mkpath(src("a.txt")));
        QVERIFY(DropFixture::writeFile(src("a.txt/inside"), "mine"));
    } else {
        QVERIFY(DropFixture::writeFile(src("a.txt"), "mine"));
    }
    const Tree mine = DropFixture::readTree(src("a.txt"));
    // Another program takes the name after it was chosen and before the item lands.
    bool raced = false;
    const auto race = [&](Step at, const QString&, qint64) {
        // Strikes once, at the first visit to the step. The flag also proves afterwards that the
        // step was reached, so a change in the steps cannot quietly take the race out of the test.
        if (at == step && !raced) {
            raced = true;
            DropFixture::writeFile(target + "/a.txt", "theirs");
        }
        return 0;
    };
    const DropResult result = performDrop({ { src("a.txt") }, target, Qt::KeyboardModifiers(modifiers) },
        { across ? acrossFileSystems(race) : FaultHook(race) });
    QVERIFY(raced);
    QVERIFY(result.items.value(0).landed());
    // A plain rename() would have replaced the rival's file without a word. The drop has to notice
    // the taken name and go on to the next one, with the content of both files intact.
    QCOMPARE(result.items.value(0).destination, target + "/a 2.txt");
    QCOMPARE(DropFixture::readTree(target + "/a.txt").value(QString()), QByteArray("f:theirs"));
    QCOMPARE(DropFixture::readTree(target + "/a 2.txt"), mine);
}

void tst_FileOperations::renamesWithoutKernelSupportForNoReplace_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("folder");
    QTest::newRow("move a file") << 0 << Step::Rename << false;
    QTest::newRow("move a folder") << 0 << Step::Rename << true;
    QTest::newRow("copy a file") << int(Qt::AltModifier) << Step::Publish << false;
    QTest::newRow("copy a folder") << int(Qt::AltModifier) << Step::Publish << true;
}

void tst_FileOperations::renamesWithoutKernelSupportForNoReplace()
{
    // A file system that refuses RENAME_NOREPLACE (EINVAL) still never loses a taken name.
    QFETCH(int, modifiers);
    QFETCH(Step, step);
    QFETCH(bool, folder);
    if (folder) {
        QVERIFY(QDir().mkpath(src("a.txt")));
        QVERIFY(DropFixture::writeFile(src("a.txt/inside"), "mine"));
        // The folder in the way is not empty on purpose: rename() may replace an empty folder, and
        // what is lost or mixed would not show.
        QVERIFY(QDir().mkpath(dst("a.txt")));
        QVERIFY(DropFixture::writeFile(dst("a.txt/theirs"), "theirs"));
    } else {
        QVERIFY(DropFixture::writeFile(src("a.txt"), "mine"));
        QVERIFY(DropFixture::writeFile(dst("a.txt"), "theirs"));
    }
    const Tree mine = DropFixture::readTree(src("a.txt"));
    const Tree theirs = DropFixture::readTree(dst("a.txt"));
    // EINVAL comes at each visit to the step, not just the first, so the drop cannot succeed by
    // trying the same call again.
    const DropResult result = performDrop({ { src("a.txt") }, dst(), Qt::KeyboardModifiers(modifiers) },
        { [&](Step at, const QString&, qint64) { return at == step ? EINVAL : 0; } });
    QVERIFY2(result.items.value(0).landed(), qPrintable(result.items.value(0).message));
    QCOMPARE(result.items.value(0).destination, dst("a 2.txt"));
    QCOMPARE(DropFixture::readTree(dst("a.txt")), theirs);
    QCOMPARE(DropFixture::readTree(dst("a 2.txt")), mine);
    // The exact list also shows that no placeholder and no hidden copy is left from landing the
    // item another way.
    QCOMPARE(DropFixture::entries(dst()), (QStringList { "a 2.txt", "a.txt" }));
}

void tst_FileOperations::dropsWhatTheFileSystemNames_data()
{
    QTest::addColumn<QString>("dropped"); // below src
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("landed"); // the entry (below src) that was moved, when one was
    // Downloads/link points into elsewhere/sub, so the folder above its target is elsewhere.
    // Folding the text would give Downloads/report.txt, a different file that exists as well and
    // holds "unrelated".
    QTest::newRow("dot-dot after a link") << "Downloads/link/../report.txt" << Outcome::Moved << "elsewhere/report.txt";
    QTest::newRow("dot after a link") << "Downloads/link/./../report.txt" << Outcome::Moved << "elsewhere/report.txt";
    QTest::newRow("dot-dot after a folder")
        << "Downloads/sub/../report.txt" << Outcome::Moved << "Downloads/report.txt";
    // The kernel does not step up from something that is not a folder, nor from something missing
    // as in the next row. Folded as text, both paths would name the existing Downloads/report.txt
    // and move the wrong file.
    QTest::newRow("dot-dot after a file") << "Downloads/notes.txt/../report.txt" << Outcome::Failed << "";
    QTest::newRow("dot-dot after a missing folder") << "Downloads/missing/../report.txt" << Outcome::Failed << "";
    // The path ends in "..", which is no name to land under. The item is the folder elsewhere, and
    // it arrives with its real name and everything in it.
    QTest::newRow("ending in dot-dot") << "Downloads/link/.." << Outcome::Moved << "elsewhere";
}

void tst_FileOperations::dropsWhatTheFileSystemNames()
{
    // "link/.." is the folder above the link's target, as the kernel has it: the drop acts on
    // the file the path names there, never on one that folding ".." as text would give.
    QFETCH(QString, dropped);
    QFETCH(Outcome, outcome);
    QFETCH(QString, landed);
    QVERIFY(QDir().mkpath(src("Downloads/sub")));
    QVERIFY(QDir().mkpath(src("elsewhere/sub")));
    QVERIFY(DropFixture::writeFile(src("Downloads/report.txt"), "unrelated"));
    QVERIFY(DropFixture::writeFile(src("Downloads/notes.txt"), "notes"));
    QVERIFY(DropFixture::writeFile(src("elsewhere/report.txt"), "dropped"));
    // A relative target is read from the folder that holds the link, so from Downloads it leads to
    // src/elsewhere/sub.
    QVERIFY(DropFixture::makeLink("../elsewhere/sub", src("Downloads/link")));
    const Tree before = DropFixture::readTree(src());

    LogCapture log;
    const DropResult result = performDrop({ { src(dropped) }, dst(), Qt::NoModifier });
    QCOMPARE(result.items.size(), 1);
    const ItemResult item = result.items.at(0);
    QVERIFY2(item.outcome == outcome, qPrintable(item.message));
    Tree after = before;
    if (landed.isEmpty()) {
        QVERIFY(DropFixture::entries(dst()).isEmpty());
        QCOMPARE(dropFailures(log).size(), 1);
    } else {
        // The name comes from the entry that was really moved, not from the last part of the
        // dropped path.
        const QString name = QFileInfo(landed).fileName();
        QCOMPARE(item.destination, dst(name));
        // What should be left of the source is worked out from the tree before: the landed entry
        // and what lies below it are taken away. The slash in the comparison keeps a neighbour
        // whose name merely starts the same.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == landed || it.key().startsWith(landed + "/"))
                after.remove(it.key());
        }
        // The same entries as seen from their new place. The landed one gets the empty key and the
        // rest lose its path and the slash: "elsewhere/sub" becomes "sub".
        Tree moved;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == landed)
                moved.insert(QString(), it.value());
            else if (it.key().startsWith(landed + "/"))
                moved.insert(it.key().mid(landed.size() + 1), it.value());
        }
        QCOMPARE(DropFixture::readTree(dst(name)), moved);
    }
    QCOMPARE(DropFixture::readTree(src()), after);
}

void tst_FileOperations::skipsWhatIsAlreadyThere()
{
    QVERIFY(DropFixture::writeFile(dst("a.txt"), "here"));
    // The second item reaches the same file by way of a link, so comparing the parent paths as
    // text would not recognise it as already being in the destination.
    QVERIFY(DropFixture::makeLink(dst(), m_caseDir + "/link-to-dst"));
    // Copying is tried too: an item dropped with Alt onto the folder it is in must not leave an "a
    // 2.txt" beside itself.
    for (const int modifiers : { 0, int(Qt::AltModifier) }) {
        const DropResult result = performDrop(
            { { dst("a.txt"), m_caseDir + "/link-to-dst/a.txt" }, dst(), Qt::KeyboardModifiers(modifiers) });
        QCOMPARE(result.items.size(), 2);
        QCOMPARE(result.items.at(0).outcome, Outcome::AlreadyThere);
        QCOMPARE(result.items.at(1).outcome, Outcome::AlreadyThere);
        QVERIFY(!result.anythingDone());
        QCOMPARE(DropFixture::entries(dst()), QStringList { "a.txt" });
    }
    // An empty drop is neither refused nor counted as done.
    const DropResult empty = performDrop({ {}, dst(), Qt::NoModifier });
    QVERIFY(empty.refusal.isEmpty());
    QVERIFY(empty.items.isEmpty());
    QVERIFY(!empty.anythingDone());
}

void tst_FileOperations::goesOnAfterAFailedItem()
{
    for (const QString name : { "a.txt", "b.txt", "c.txt" })
        QVERIFY(DropFixture::writeFile(src(name), name.toUtf8()));
    LogCapture log;
    // Just the middle item fails. The one before shows that finished work stays, the one after
    // that the loop goes on; the log gets one line for the one failure.
    const DropResult result = performDrop({ { src("a.txt"), src("b.txt"), src("c.txt") }, dst(), Qt::NoModifier },
        { [&](Step step, const QString& path, qint64) {
            return step == Step::Rename && path.endsWith("b.txt") ? EACCES : 0;
        } });
    QCOMPARE(result.items.size(), 3);
    QCOMPARE(result.items.at(0).outcome, Outcome::Moved);
    QCOMPARE(result.items.at(1).outcome, Outcome::Failed);
    QVERIFY(result.items.at(1).message.contains(QString::fromLocal8Bit(strerror(EACCES))));
    QCOMPARE(result.items.at(2).outcome, Outcome::Moved);
    QCOMPARE(result.landedCount(), 2);
    QCOMPARE(dropFailures(log).size(), 1);
    QCOMPARE(DropFixture::entries(src()), QStringList { "b.txt" });
    QCOMPARE(DropFixture::entries(dst()), (QStringList { "a.txt", "c.txt" }));
}

void tst_FileOperations::itemsOfAFolderReplacedMidDropComeFromTheNewOne()
{
    // The items of one folder share its opening only while its path still names it.
    QVERIFY(QDir().mkpath(src("Folder")));
    QVERIFY(QDir().mkpath(src("Elsewhere")));
    for (const QString name : { "a.txt", "b.txt" })
        QVERIFY(DropFixture::writeFile(src("Folder/" + name), "old " + name.toUtf8()));
    QVERIFY(DropFixture::writeFile(src("Elsewhere/c.txt"), "c"));
    QVERIFY(DropFixture::writeFile(src("Elsewhere/b.txt"), "elsewhere b"));
    bool swapped = false;
    const DropResult result = performDrop(
        { { src("Folder/a.txt"), src("Folder/b.txt"), src("Elsewhere/c.txt"), src("Elsewhere/b.txt") }, dst(),
            Qt::AltModifier },
        { [&](Step step, const QString& path, qint64) {
            // The first item's copy is complete but still hidden at this point, so a.txt lands
            // with the old content. The folder's path then names a new folder before the second
            // item is looked at.
            if (step == Step::Publish && path.contains(partialPrefix) && !swapped) {
                swapped = true;
                // When the swap itself goes wrong the hook returns an error, the item fails, and
                // the count of landed items below tells that the setting was not the one intended.
                if (::rename(QFile::encodeName(src("Folder")).constData(),
                        QFile::encodeName(src("Folder was")).constData())
                        != 0
                    || !QDir().mkpath(src("Folder")) || !DropFixture::writeFile(src("Folder/b.txt"), "new b.txt"))
                    return EIO;
            }
            return 0;
        } });
    QCOMPARE(result.landedCount(), 4);
    QCOMPARE(DropFixture::readTree(dst("a.txt")).value(QString()), QByteArray("f:old a.txt"));
    QCOMPARE(DropFixture::readTree(dst("c.txt")).value(QString()), QByteArray("f:c"));
    // A folder handle kept from the first item would still read from the renamed folder and
    // deliver "old b.txt". The last item has the same file name and comes from elsewhere, so it
    // takes number 2.
    QCOMPARE(DropFixture::readTree(dst("b.txt")).value(QString()), QByteArray("f:new b.txt"));
    QCOMPARE(DropFixture::readTree(dst("b 2.txt")).value(QString()), QByteArray("f:elsewhere b"));
}

void tst_FileOperations::numbersLongNamesWithinTheLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    const QString a = QStringLiteral("a");
    const QString longest = a.repeated(251) + ".txt";
    QTest::newRow("255 bytes, taken, moved") << longest << QStringList { longest } << 0 << a.repeated(249) + " 2.txt";
    QTest::newRow("255 bytes, taken, copied")
        << longest << QStringList { longest } << int(Qt::AltModifier) << a.repeated(249) + " 2.txt";
    // The same arithmetic as in uniqueName_data(), now with real files: the numbers 2 to 9 are
    // taken with 249 letters, and 10 fits with 248.
    for (const int stem : { 249, 250 }) {
        QStringList taken { a.repeated(stem) + ".txt" };
        for (int n = 2; n <= 9; ++n)
            taken.append(a.repeated(qMin(stem, 249)) + QStringLiteral(" %1.txt").arg(n));
        QTest::addRow("%d bytes past 9", stem + 4) << taken.first() << taken << 0 << a.repeated(248) + " 10.txt";
    }
    const QString accented = QStringLiteral("é").repeated(125) + "a.txt";
    QTest::newRow("two-byte characters at the cut")
        << accented << QStringList { accented } << 0 << QStringLiteral("é").repeated(124) + " 2.txt";
}

void tst_FileOperations::numbersLongNamesWithinTheLimit()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QVERIFY(DropFixture::writeFile(src(name), "mine"));
    for (const QString& other : taken)
        QVERIFY(DropFixture::writeFile(dst(other), "theirs"));
    // Runs in a child since a search for a name that never ends would otherwise hang the whole
    // run. No account is given: permissions do not matter here.
    const ChildDrop child = dropInChild({ { src(name) }, dst(), Qt::KeyboardModifiers(modifiers) }, std::nullopt);
    QVERIFY2(child.ended, "the drop did not end within 20 s");
    QVERIFY2(child.result.items.value(0).landed(), qPrintable(child.result.items.value(0).message));
    QCOMPARE(child.result.items.value(0).destination, dst(expected));
    QCOMPARE(DropFixture::readTree(dst(expected)).value(QString()), QByteArray("f:mine"));
    for (const QString& other : taken)
        QCOMPARE(DropFixture::readTree(dst(other)).value(QString()), QByteArray("f:theirs"));
}

void tst_FileOperations::failsAnItemWhoseFolderCannotBeSearched_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("move") << 0;
    QTest::newRow("copy") << int(Qt::AltModifier);
}

void tst_FileOperations::failsAnItemWhoseFolderCannotBeSearched()
{
    // A folder that can be read but not searched (0600): no name in it can be looked at,
    // so none can be told free. The item fails with the reason, at once.
    QFETCH(int, modifiers);
    const std::optional<Account> account = nobody();
    if (!account)
        QSKIP("needs root, to act as nobody: root passes every permission check");
    // QTemporaryDir makes its folder accessible to its owner alone. The other account needs search
    // permission on it to reach the case folders below.
    QVERIFY(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0711) == 0);
    QVERIFY(DropFixture::writeFile(src("a.txt"), "mine"));
    QVERIFY(DropFixture::writeFile(dst("a.txt"), "theirs"));
    // The account must own the folders as well as the files: moving an entry changes the folder it
    // leaves and the one it enters. This way the mode set next is the one obstacle.
    for (const QString& path : { src(), src("a.txt"), dst(), dst("a.txt") })
        QVERIFY(chownTo(path, *account));
    // Read without search: the names could be listed, but looking at an entry gives "permission
    // denied" rather than "not found". Taking that error for a taken name would try number after
    // number.
    QVERIFY(::chmod(QFile::encodeName(dst()).constData(), 0600) == 0);
    // Puts the mode back however the test returns, so the cleanup finds an ordinary folder.
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(dst()).constData(), 0755); });

    QElapsedTimer timer;
    timer.start();
    const ChildDrop child = dropInChild({ { src("a.txt") }, dst(), Qt::KeyboardModifiers(modifiers) }, account);
    QVERIFY2(child.ended, "the drop did not end within 20 s");
    // Tighter than the 20 seconds after which the child is killed: a long search that does end in
    // time is still too slow.
    QVERIFY2(timer.elapsed() < 10'000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(child.result.refusal.isEmpty());
    QCOMPARE(child.result.items.value(0).outcome, Outcome::Failed);
    QVERIFY2(child.result.items.value(0).message.endsWith(QStringLiteral(": Permission denied")),
        qPrintable(child.result.items.value(0).message));
    ::chmod(QFile::encodeName(dst()).constData(), 0755);
    // The failed item stays where it was, with its content, and the destination gained nothing.
    QCOMPARE(DropFixture::readTree(src("a.txt")).value(QString()), QByteArray("f:mine"));
    QCOMPARE(DropFixture::entries(dst()), QStringList { "a.txt" });
}

void tst_FileOperations::aDropBoxTakesDrops_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("across");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("move") << 0 << false << Outcome::Moved;
    QTest::newRow("copy") << int(Qt::AltModifier) << false << Outcome::Copied;
    QTest::newRow("move to another file system") << int(Qt::ControlModifier) << true << Outcome::Moved;
}

void tst_FileOperations::aDropBoxTakesDrops()
{
    // A drop box (0300: write and search, no read) takes items it cannot list.
    QFETCH(int, modifiers);
    QFETCH(bool, across);
    QFETCH(Outcome, expected);
    const std::optional<Account> account = nobody();
    if (!account)
        QSKIP("needs root, to act as nobody: root passes every permission check");
    if (across && m_second.root.isEmpty())
        QSKIP("needs a second file system");
    QVERIFY(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0711) == 0);
    // The box lies inside a folder that root made. Its mode and owner are changed without touching
    // the folder around it, which the account merely passes through.
    const QString box = (across ? other() : m_caseDir) + QStringLiteral("/box");
    QVERIFY(QDir().mkpath(box));
    QVERIFY(DropFixture::writeFile(src("a.txt"), "mine"));
    QVERIFY(DropFixture::writeFile(box + "/a.txt", "theirs"));
    for (const QString& path : { src(), src("a.txt"), box, box + "/a.txt" })
        QVERIFY(chownTo(path, *account));
    // Write and search without read: entries can be made and looked up by name but not listed. A
    // drop that opens its destination for reading, or lists it to find a free name, fails here for
    // anyone but root.
    QVERIFY(::chmod(QFile::encodeName(box).constData(), 0300) == 0);
    const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(box).constData(), 0755); });

    const ChildDrop child = dropInChild({ { src("a.txt") }, box, Qt::KeyboardModifiers(modifiers) }, account);
    QVERIFY2(child.ended, "the drop did not end within 20 s");
    QVERIFY2(child.result.refusal.isEmpty(), qPrintable(child.result.refusal));
    QVERIFY2(child.result.items.value(0).outcome == expected, qPrintable(child.result.items.value(0).message));
    // The taken name was found by looking it up, for which search permission is enough.
    QCOMPARE(child.result.items.value(0).destination, box + "/a 2.txt");
    ::chmod(QFile::encodeName(box).constData(), 0755);
    QCOMPARE(DropFixture::entries(box), (QStringList { "a 2.txt", "a.txt" }));
    QCOMPARE(DropFixture::readTree(box + "/a 2.txt").value(QString()), QByteArray("f:mine"));
    QCOMPARE(DropFixture::readTree(box + "/a.txt").value(QString()), QByteArray("f:theirs"));
    QCOMPARE(DropFixture::exists(src("a.txt")), expected == Outcome::Copied);
}

// ---- Folders into themselves, destinations refused ----

void tst_FileOperations::skipsAFolderDroppedIntoItself_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("target"); // relative to the case folder
    QTest::addColumn<int>("modifiers");
    QTest::newRow("onto itself") << "src/Project"
                                 << "src/Project" << int(Qt::AltModifier);
    QTest::newRow("onto its subfolder, copying") << "src/Project"
                                                 << "src/Project/sub" << int(Qt::AltModifier);
    // The folder lies two levels down, so looking at the direct parent of the destination is not
    // enough.
    QTest::newRow("onto a deeper subfolder, moving") << "src/Project"
                                                     << "src/Project/sub/deeper" << 0;
    // The path of the link is not below src/Project as text; it has to be resolved before it can
    // be compared.
    QTest::newRow("through a link to its subfolder") << "src/Project"
                                                     << "link-to-sub" << int(Qt::AltModifier);
    QTest::newRow("dropped through a linked parent") << "link-to-src/Project"
                                                     << "src/Project/sub" << int(Qt::AltModifier);
    // Even the resolved path of a bind mount lies outside src/Project, though the folder behind it
    // is the same one, with the same device and inode.
    QTest::newRow("onto a bind mount of its subfolder") << "src/Project"
                                                        << "bound" << int(Qt::AltModifier);
    QTest::newRow("parent of the parent") << "src"
                                          << "src/Project/sub" << int(Qt::ControlModifier);
}

void tst_FileOperations::skipsAFolderDroppedIntoItself()
{
    QFETCH(QString, item);
    QFETCH(QString, target);
    QFETCH(int, modifiers);
    QVERIFY(QDir().mkpath(src("Project/sub/deeper")));
    QVERIFY(DropFixture::writeFile(src("Project/file.txt"), "data"));
    QVERIFY(DropFixture::makeLink(src("Project/sub"), m_caseDir + "/link-to-sub"));
    QVERIFY(DropFixture::makeLink(src(), m_caseDir + "/link-to-src"));
    bool bound = false;
    if (target == QLatin1String("bound")) {
        QVERIFY(QDir().mkpath(m_caseDir + "/bound"));
        // Outside a private namespace the mount is not even tried, since the test on the left
        // already decides.
        if (!m_private
            || ::mount(QFile::encodeName(src("Project/sub")).constData(),
                   QFile::encodeName(m_caseDir + "/bound").constData(), nullptr, MS_BIND, nullptr)
                != 0)
            QSKIP("needs a private mount namespace for a bind mount");
        bound = true;
    }
    // Set up before the checks, so that one that fails does not leave a mount in the case folder,
    // where it would keep the temporary folder from being removed.
    const auto unbind = qScopeGuard([&] {
        if (bound)
            ::umount2(QFile::encodeName(m_caseDir + "/bound").constData(), MNT_DETACH);
    });
    const Tree before = DropFixture::readTree(src());

    LogCapture log;
    // The paths are joined as text and not resolved, so the links reach performDrop() as the table
    // has them.
    const DropResult result
        = performDrop({ { m_caseDir + '/' + item }, m_caseDir + '/' + target, Qt::KeyboardModifiers(modifiers) });
    QCOMPARE(result.items.value(0).outcome, Outcome::IntoItself);
    QVERIFY(!result.anythingDone());
    // Nothing may be created before the drop is recognised: a partial copy in the subfolder would
    // show up as a change of the source tree.
    QCOMPARE(DropFixture::readTree(src()), before);
    QCOMPARE(dropFailures(log).size(), 1);
}

void tst_FileOperations::refusesADestination_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("inside a file") << "file/inside";
    QTest::newRow("disk not connected") << "volume";
    QTest::newRow("folder on a disk not connected") << "volume/Photos";
}

void tst_FileOperations::refusesADestination()
{
    QFETCH(QString, target);
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    QVERIFY(DropFixture::writeFile(m_caseDir + "/file", "a file"));
    QString path = m_caseDir + '/' + target;
    if (target.startsWith(QLatin1String("volume"))) {
        if (m_disconnectedVolume.isEmpty())
            QSKIP("needs a folder under /mnt to stand for a disk's mount point");
        // Cuts the six letters of "volume" and puts the real folder in front: "volume/Photos"
        // becomes the disconnected volume followed by "/Photos".
        path = m_disconnectedVolume + target.mid(6);
        QVERIFY(QDir().mkpath(path)); // the folder is there, on the system disk
    }
    const QStringList before = DropFixture::entries(path);

    LogCapture log;
    // The refusal does not depend on the keys held. It concerns the whole drop, so it comes before
    // any item and leaves the list of results empty.
    for (const int modifiers : { 0, int(Qt::AltModifier), int(Qt::ControlModifier) }) {
        const DropResult result = performDrop({ { src("a.txt") }, path, Qt::KeyboardModifiers(modifiers) });
        QVERIFY(!result.refusal.isEmpty());
        QVERIFY(result.items.isEmpty());
        QVERIFY(!result.anythingDone());
        // The check can be asked on its own and gives the same text as the drop. It writes no
        // failure line itself: the three drops of this loop leave three lines, not six.
        QCOMPARE(checkDestination(path), result.refusal);
    }
    QCOMPARE(DropFixture::readTree(src("a.txt")).value(QString()), QByteArray("f:alpha"));
    QCOMPARE(DropFixture::entries(path), before);
    QCOMPARE(dropFailures(log).size(), 3);
    // Removes the mount point folder itself too; mkpath() makes it again for the next row.
    if (target.startsWith(QLatin1String("volume")))
        QDir(path).removeRecursively();
}

void tst_FileOperations::acceptsAConnectedVolume()
{
    if (m_connectedVolume.isEmpty())
        QSKIP("needs a private mount namespace to mount a volume under /mnt");
    QVERIFY(checkDestination(m_connectedVolume).isEmpty());
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    const DropResult result = performDrop({ { src("a.txt") }, m_connectedVolume, Qt::NoModifier });
    // No key is held, and the volume is a device of its own, so the drop copies.
    QCOMPARE(result.items.value(0).outcome, Outcome::Copied);
    QVERIFY(DropFixture::exists(m_connectedVolume + "/a.txt"));
}

// ---- Moves across file systems ----

void tst_FileOperations::movesAcrossFileSystemsThroughAHiddenCopy()
{
    QVERIFY(QDir().mkpath(src("Tree/sub")));
    QVERIFY(DropFixture::writeFile(src("Tree/big.bin"), bytes(3 << 20, 9)));
    QVERIFY(DropFixture::writeFile(src("Tree/sub/small.txt"), "small"));
    QVERIFY(DropFixture::makeLink("sub/small.txt", src("Tree/link")));
    const Tree before = DropFixture::readTree(src("Tree"));

    // Until the copy is complete and on disk it lives under a hidden name; the source is
    // untouched until the copy has its real name.
    QStringList seen;
    bool sourceWhole = true;
    const auto watch = [&](Step step, const QString& path, qint64) {
        if (step == Step::Publish || step == Step::CreateFile || step == Step::CreateFolder) {
            // Entries directly in the destination are noted by name; deeper ones leave a null
            // string, which is removed later, because below the hidden folder the names are the
            // real ones.
            seen.append(QFileInfo(path).path() == other() ? QFileInfo(path).fileName() : QString());
            // Reads the source tree again at each of these steps, the publishing included, so a
            // source touched too early is caught at the step where it happens.
            sourceWhole = sourceWhole && DropFixture::readTree(src("Tree")) == before;
        }
        return 0;
    };
    const DropResult result
        = performDrop({ { src("Tree") }, other(), Qt::ControlModifier }, { acrossFileSystems(watch) });
    QCOMPARE(result.items.value(0).outcome, Outcome::Moved);
    QCOMPARE(result.items.value(0).destination, other("Tree"));
    QVERIFY(sourceWhole);
    seen.removeAll(QString());
    // Guards the loop below, which would pass without checking anything if the hook had seen no
    // step in the destination.
    QVERIFY(!seen.isEmpty());
    for (const QString& name : std::as_const(seen))
        QVERIFY2(name.startsWith(partialPrefix), qPrintable(name));
    QVERIFY(!DropFixture::exists(src("Tree")));
    QCOMPARE(DropFixture::readTree(other("Tree")), before);
    // Neither the hidden name nor anything else is left beside the tree.
    QCOMPARE(DropFixture::entries(other()), QStringList { "Tree" });
}

void tst_FileOperations::keepsTheSourceWhenAMoveAcrossFails_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("where"); // the end of the path the step works on
    QTest::addColumn<qint64>("afterBytes");
    QTest::addColumn<int>("error");
    QTest::newRow("creating a file") << Step::CreateFile << "small.txt" << qint64(0) << EACCES;
    QTest::newRow("creating a folder") << Step::CreateFolder << "sub" << qint64(0) << EDQUOT;
    QTest::newRow("creating a link") << Step::CreateLink << "link" << qint64(0) << EIO;
    // Fails only once at least one byte has been written, so a part of the copy is already there
    // and has to be cleared away.
    QTest::newRow("disk full mid-file") << Step::WriteData << "big.bin" << qint64(1) << ENOSPC;
    QTest::newRow("flushing a file") << Step::Sync << "big.bin" << qint64(0) << EIO;
    // The marker stands for the destination folder, which is flushed apart from the files in it.
    // The hook compares it with the whole path instead of the end of one.
    QTest::newRow("flushing the destination") << Step::Sync << "<destination>" << qint64(0) << EIO;
    QTest::newRow("giving the copy its name") << Step::Publish << "" << qint64(0) << EROFS;
}

void tst_FileOperations::keepsTheSourceWhenAMoveAcrossFails()
{
    QFETCH(Step, step);
    QFETCH(QString, where);
    QFETCH(qint64, afterBytes);
    QFETCH(int, error);
    QVERIFY(QDir().mkpath(src("Tree/sub")));
    // Twenty MiB, enough for the copy to take more than one write, so that there is a middle to
    // fail in.
    QVERIFY(DropFixture::writeFile(src("Tree/big.bin"), bytes(20 << 20, 4)));
    QVERIFY(DropFixture::writeFile(src("Tree/sub/small.txt"), "small"));
    QVERIFY(DropFixture::makeLink("sub/small.txt", src("Tree/link")));
    const Tree before = DropFixture::readTree(src("Tree"));
    // An entry of someone else's in the destination: clearing up after the failure must remove the
    // copy and nothing beside it.
    QVERIFY(DropFixture::writeFile(other("keep.txt"), "already here"));

    bool injected = false;
    const auto fail = [&](Step at, const QString& path, qint64 done) {
        const bool matches = where == QLatin1String("<destination>") ? path == other() : path.endsWith(where);
        // The error is given once. Whatever the drop does afterwards to clear up goes through
        // undisturbed, and the flag shows that the step named by the row was really reached.
        if (at == step && matches && done >= afterBytes && !injected) {
            injected = true;
            return error;
        }
        return 0;
    };
    LogCapture log;
    const DropResult result
        = performDrop({ { src("Tree") }, other(), Qt::ControlModifier }, { acrossFileSystems(fail) });
    QVERIFY(injected);
    QCOMPARE(result.items.value(0).outcome, Outcome::Failed);
    QVERIFY2(result.items.value(0).message.contains(QString::fromLocal8Bit(strerror(error))),
        qPrintable(result.items.value(0).message));
    QCOMPARE(DropFixture::readTree(src("Tree")), before);
    // Nothing of the copy is left, hidden or not, and what was there is untouched.
    QCOMPARE(DropFixture::entries(other()), QStringList { "keep.txt" });
    QCOMPARE(DropFixture::readTree(other("keep.txt")).value(QString()), QByteArray("f:already here"));
    const QStringList failures = dropFailures(log);
    QCOMPARE(failures.size(), 1);
    // The log names the item the user dropped, even when the step that failed worked on a file
    // deep inside it.
    QVERIFY(failures.at(0).startsWith("Drop failed: Could not move “" + src("Tree") + "”"));
}

void tst_FileOperations::keepsASourceThatChangesDuringTheCopy()
{
    QVERIFY(DropFixture::writeFile(src("log.txt"), bytes(12 << 20, 2)));
    bool appended = false;
    const auto write = [&](Step step, const QString&, qint64 done) {
        // Writes to the source from inside the copy, once some data has been copied. The file then
        // no longer is what the copy started from.
        if (step == Step::WriteData && done > 0 && !appended) {
            appended = true;
            QFile file(src("log.txt"));
            file.open(QIODevice::Append);
            file.write("late line\n");
        }
        return 0;
    };
    // Worked out before the drop: the tree of the file as it is, with the late line added to its
    // content.
    const Tree expected = [&] {
        Tree tree = DropFixture::readTree(src("log.txt"));
        tree[QString()].append("late line\n");
        return tree;
    }();
    const DropResult result
        = performDrop({ { src("log.txt") }, other(), Qt::ControlModifier }, { acrossFileSystems(write) });
    QVERIFY(appended);
    // The copy cannot be trusted to hold the late line, and removing the source would lose it. So
    // the move fails, the source stays with the line and the copy is removed.
    QCOMPARE(result.items.value(0).outcome, Outcome::Failed);
    QCOMPARE(DropFixture::readTree(src("log.txt")), expected);
    QVERIFY(DropFixture::entries(other()).isEmpty());
}

void tst_FileOperations::keepsWhatCannotBeRemovedAfterAMove()
{
    QVERIFY(QDir().mkpath(src("Tree/sub")));
    QVERIFY(DropFixture::writeFile(src("Tree/a.txt"), "a"));
    QVERIFY(DropFixture::writeFile(src("Tree/sub/b.txt"), "b"));
    const Tree before = DropFixture::readTree(src("Tree"));
    LogCapture log;
    const DropResult result = performDrop({ { src("Tree") }, other(), Qt::ControlModifier },
        { acrossFileSystems([&](Step step, const QString& path, qint64) {
            // Lets the removal of one file fail after the copy has its real name. There is no way
            // back at this point, and the copy is complete.
            return step == Step::RemoveSource && path.endsWith("sub/b.txt") ? EACCES : 0;
        }) });
    // It landed whole; what could not be removed is still there, nothing was lost.
    QCOMPARE(result.items.value(0).outcome, Outcome::Moved);
    // A move that landed can still carry a message: it tells what stayed behind.
    QVERIFY(result.items.value(0).message.contains(src("Tree/sub/b.txt")));
    QCOMPARE(DropFixture::readTree(other("Tree")), before);
    // a.txt is gone. The file that could not be removed keeps sub, and sub keeps Tree, since a
    // folder with something in it cannot be removed.
    QCOMPARE(DropFixture::readTree(src("Tree")), (Tree { { "", "d:" }, { "sub", "d:" }, { "sub/b.txt", "f:b" } }));
    QCOMPARE(dropFailures(log).size(), 1);
}

void tst_FileOperations::keepsAttributesAndAcls_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("across");
    QTest::addColumn<Outcome>("expected");
    QTest::newRow("move to another file system") << int(Qt::ControlModifier) << true << Outcome::Moved;
    QTest::newRow("copy to another file system") << 0 << true << Outcome::Copied;
    QTest::newRow("copy within a file system") << int(Qt::AltModifier) << false << Outcome::Copied;
}

void tst_FileOperations::keepsAttributesAndAcls()
{
    // File managers' tags and comments, a download's origin, and who else may read:
    // what mv keeps, a drop keeps.
    QFETCH(int, modifiers);
    QFETCH(bool, across);
    QFETCH(Outcome, expected);
    if (across && m_second.root.isEmpty())
        QSKIP("needs a second file system");
    const QString target = across ? other() : dst();
    QVERIFY(DropFixture::writeFile(target + "/probe", "probe"));
    // Whether user attributes are kept depends on the file system and the kernel, so the test
    // tries one instead of guessing from the type. errno is still that of the failed call when the
    // message is built.
    if (!setAttribute(target + "/probe", "user.probe", "1"))
        QSKIP(qPrintable(QStringLiteral("the file system of %1 keeps no user attributes here (%2)")
                             .arg(target, QString::fromLocal8Bit(strerror(errno)))));
    // The probe goes before the drop, so the destination holds nothing but what the drop brings.
    QVERIFY(QFile::remove(target + "/probe"));

    QVERIFY(QDir().mkpath(src("Tree/sub")));
    QVERIFY(DropFixture::writeFile(src("Tree/report.pdf"), bytes(70'000, 8)));
    QVERIFY(DropFixture::writeFile(src("Tree/sub/plain.txt"), "no attributes"));
    QVERIFY(DropFixture::makeLink("report.pdf", src("Tree/link")));
    QVERIFY(::chmod(QFile::encodeName(src("Tree/report.pdf")).constData(), 0640) == 0);
    QVERIFY(setAttribute(src("Tree/report.pdf"), "user.xdg.tags", "red,work"));
    QVERIFY(setAttribute(src("Tree/report.pdf"), "user.xdg.comment", "Signed copy"));
    QVERIFY(setAttribute(src("Tree/report.pdf"), "user.xdg.origin.url", "https://example.org/report.pdf"));
    // Set after chmod(), as a chmod() on a file with an ACL changes its mask. This list belongs to
    // mode 0640, so the mode stays as set and is checked again on the copy.
    QVERIFY(setAttribute(src("Tree/report.pdf"), "system.posix_acl_access", aclGranting(65534, 0640)));
    QVERIFY(setAttribute(src("Tree"), "user.xdg.comment", "Project"));
    // A default ACL passes to whatever is created in the folder afterwards. plain.txt was written
    // before and has none, so its copy must come out without one too, although it lies in a folder
    // that carries this list.
    QVERIFY(setAttribute(src("Tree/sub"), "system.posix_acl_default", aclGranting(65534, 0750)));
    QMap<QString, QMap<QByteArray, QByteArray>> before;
    for (const char* relative : { "", "/report.pdf", "/sub", "/sub/plain.txt", "/link" })
        before.insert(relative, attributesOf(src("Tree") + relative));
    // Three user attributes and one ACL on the file, one default ACL on the folder. Without these
    // counts, attributes that were never stored would compare equal as empty on both sides.
    QCOMPARE(before.value("/report.pdf").size(), 4);
    QCOMPARE(before.value("/sub").size(), 1);
    const Tree contents = DropFixture::readTree(src("Tree"));

    LogCapture log;
    const DropResult result = performDrop({ { src("Tree") }, target, Qt::KeyboardModifiers(modifiers) });
    QVERIFY2(result.items.value(0).outcome == expected, qPrintable(result.items.value(0).message));
    QCOMPARE(DropFixture::readTree(target + "/Tree"), contents);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(attributesOf(target + "/Tree" + it.key()), it.value());
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(target + "/Tree/report.pdf").constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // Nothing was lost, so nothing may be reported either; movesOntoAFileSystemWithoutAttributes()
    // checks the other side.
    QVERIFY2(log.messages(appCategory).isEmpty(), qPrintable(log.messages(appCategory).join('\n')));
}

void tst_FileOperations::keepsThePermissions_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("across");
    QTest::addColumn<mode_t>("umask");
    QTest::addColumn<bool>("defaultAcl"); // on the destination, granting the owner alone
    for (const bool across : { false, true }) {
        const char* way = across ? "across" : "within";
        // Both ways have to end in a copy: across file systems that takes no key, within one it
        // takes Alt. A rename would keep the mode by itself and test nothing.
        const int modifiers = across ? 0 : int(Qt::AltModifier);
        QTest::addRow("%s, umask 022", way) << modifiers << across << mode_t(022) << false;
        QTest::addRow("%s, umask 077", way) << modifiers << across << mode_t(077) << false;
        QTest::addRow("%s, umask 0", way) << modifiers << across << mode_t(0) << false;
        QTest::addRow("%s, umask 022, default ACL", way) << modifiers << across << mode_t(022) << true;
    }
}

void tst_FileOperations::keepsThePermissions()
{
    // What a copy's permissions come out as whatever the umask, or a default ACL of the folder
    // it lands in, would give a new file: the source's, less set-user and set-group.
    QFETCH(int, modifiers);
    QFETCH(bool, across);
    QFETCH(mode_t, umask);
    QFETCH(bool, defaultAcl);
    // The permissions a copy is made with depend on the file system it lands on and its ACLs:
    // without a second file system that keeps them, the very case under test goes unchecked.
    if (across && m_second.root.isEmpty())
        QFAIL("no second file system to copy onto: neither a private tmpfs nor a writable /dev/shm on another device");
    const QString target = across ? other() : dst();
    // Granting the owner everything and the group and the others nothing, this default ACL would
    // strip a new file of the permissions that the source has for them. It also takes the place of
    // the umask for files made in the folder.
    if (defaultAcl && !setAttribute(target, "system.posix_acl_default", aclGranting(65534, 0700)))
        QFAIL(qPrintable(QStringLiteral("the file system of %1 keeps no ACLs (%2): the default ACL case cannot be checked")
                             .arg(target, QString::fromLocal8Bit(strerror(errno)))));
    const mode_t modes[] = { 0644, 0600, 0755, 0640, 0444, 0400, 0664, 0666, 0777, 0700, 0200, 04755, 02750, 01644 };
    QVERIFY(QDir().mkpath(src("Tree/sub")));
    QStringList items;
    for (const mode_t mode : modes) {
        // The mode in octal, padded to four digits, names the file: 0644 gives "file 0644" and
        // 04755 gives "file 4755". The check below builds the same name to find the copy again.
        const QString name = QStringLiteral("file %1").arg(mode, 4, 8, QLatin1Char('0'));
        // Each mode comes twice, as an item of its own and deep inside a dropped folder, because
        // the two may be created in different ways.
        for (const QString& path : { src(name), src("Tree/sub/" + name) }) {
            QVERIFY(DropFixture::writeFile(path, bytes(5000, int(mode))));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
        }
        items.append(src(name));
    }
    items.append(src("Tree"));
    // The umask belongs to the whole process, so the guard restores it even when a check returns
    // early; the tests that follow would otherwise make their files with it.
    const mode_t was = ::umask(umask);
    const auto restore = qScopeGuard([was] { ::umask(was); });

    const DropResult result = performDrop({ items, target, Qt::KeyboardModifiers(modifiers) });
    QCOMPARE(result.landedCount(), int(items.size()));
    for (const mode_t mode : modes) {
        const QString name = QStringLiteral("file %1").arg(mode, 4, 8, QLatin1Char('0'));
        for (const QString& path : { target + "/" + name, target + "/Tree/sub/" + name }) {
            struct stat st = {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
            // The mask drops set-user and set-group and keeps the sticky bit: 04755 must arrive as
            // 0755 and 02750 as 0750, while 01644 stays 01644.
            QVERIFY2((st.st_mode & 07777) == (mode & 01777),
                qPrintable(QStringLiteral("%1: %2").arg(path).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))));
        }
    }
}

void tst_FileOperations::movesOntoAFileSystemWithoutAttributes()
{
    // ramfs keeps no extended attributes at all. The move still goes ahead, as mv's does,
    // and the log says what could not be kept.
    if (!m_private)
        QSKIP("needs a private mount namespace to mount a file system without extended attributes");
    const QString bare = m_caseDir + "/bare";
    QVERIFY(QDir().mkpath(bare));
    QVERIFY(::mount("cubbyhold-test", QFile::encodeName(bare).constData(), "ramfs", 0, nullptr) == 0);
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(bare).constData(), MNT_DETACH); });
    QVERIFY(DropFixture::writeFile(bare + "/probe", "probe"));
    // Makes sure of the premise: if this file system did take attributes, there would be nothing
    // to lose and the test would prove nothing.
    QVERIFY(!setAttribute(bare + "/probe", "user.probe", "1"));
    QVERIFY(QFile::remove(bare + "/probe"));

    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    // The second file has no attributes, and its move must pass without a message.
    QVERIFY(DropFixture::writeFile(src("plain.txt"), "no attributes"));
    QVERIFY(setAttribute(src("a.txt"), "user.xdg.tags", "red"));
    QVERIFY(setAttribute(src("a.txt"), "user.xdg.comment", "Keep this"));
    QVERIFY(setAttribute(src("a.txt"), "system.posix_acl_access", aclGranting(65534, 0644)));

    LogCapture log;
    const DropResult result = performDrop({ { src("a.txt"), src("plain.txt") }, bare, Qt::ControlModifier });
    QCOMPARE(result.items.value(0).outcome, Outcome::Moved);
    QCOMPARE(result.items.value(1).outcome, Outcome::Moved);
    QCOMPARE(DropFixture::readTree(bare + "/a.txt").value(QString()), QByteArray("f:alpha"));
    QVERIFY(!DropFixture::exists(src("a.txt")));
    const QStringList messages = log.messages(appCategory);
    QCOMPARE(messages.size(), 1); // the file without attributes lost nothing
    // One line for the file names both ends and each attribute that could not be kept, so that the
    // reader can set them again.
    for (const QString& part : { src("a.txt"), bare + "/a.txt", QStringLiteral("user.xdg.tags"),
             QStringLiteral("user.xdg.comment"), QStringLiteral("system.posix_acl_access") })
        QVERIFY2(messages.at(0).contains(part), qPrintable(messages.at(0)));
    // The line must not look like a failure, as the item did land. The next check wants the final
    // name in it and not the hidden one, which is gone by the time anyone reads the log.
    QVERIFY(!messages.at(0).startsWith("Drop failed: "));
    QVERIFY2(!messages.at(0).contains(partialPrefix), qPrintable(messages.at(0)));
    // The same news travels with the result of the item it concerns, while the other item's
    // message stays empty.
    QVERIFY(result.items.value(0).message.contains("user.xdg.tags"));
    QVERIFY(result.items.value(1).message.isEmpty());
}

void tst_FileOperations::keepsTheHolesOfASparseFile_data()
{
    constexpr qint64 gib = qint64(1) << 30;
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Outcome>("expected");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<qint64>>("data"); // offsets of 4 KiB of data each
    QTest::newRow("copy: 4 KiB in 1 GiB") << 0 << Outcome::Copied << gib << QList<qint64> { gib / 2 };
    QTest::newRow("move: 4 KiB in 1 GiB") << int(Qt::ControlModifier) << Outcome::Moved << gib
                                          << QList<qint64> { gib / 2 };
    QTest::newRow("data at both ends") << 0 << Outcome::Copied << gib << QList<qint64> { 0, gib - 4096 };
    // Nothing is written at the end of this file, so a copy that just skips holes would stop after
    // the last data. Its size has to be set on its own.
    QTest::newRow("data at the start, a hole at the end")
        << 0 << Outcome::Copied << gib << QList<qint64> { 0, 8192, 1 << 20 };
    QTest::newRow("nothing but a hole") << 0 << Outcome::Copied << gib << QList<qint64> {};
    // Five bytes past a whole number of blocks: the final hole does not end on a block boundary.
    QTest::newRow("an odd size") << 0 << Outcome::Copied << gib + 5 << QList<qint64> { 12288 };
}

void tst_FileOperations::keepsTheHolesOfASparseFile()
{
    // A disk image or a database holds a few blocks of data in a large size. Its copy on
    // another file system takes the space of its data, not of its size: onto a file system
    // smaller than that size it goes all the same.
    QFETCH(int, modifiers);
    QFETCH(Outcome, expected);
    QFETCH(qint64, size);
    QFETCH(QList<qint64>, data);
    const QString source = src("disk.img");
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Growing an empty file by its size alone makes one hole of it. The writes below then fill
        // blocks of 4 KiB at the offsets of the row.
        QVERIFY(file.resize(size));
        for (int i = 0; i < data.size(); ++i) {
            QVERIFY(file.seek(data.at(i)));
            QCOMPARE(file.write(bytes(4096, char(i + 1))), qint64(4096));
        }
    }
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(source).constData(), &st) == 0);
    // st_blocks counts units of 512 bytes whatever the block size. The rows write at most three
    // blocks of 4 KiB, so more than 1 MiB in use means the holes were filled in on the way.
    if (st.st_blocks * 512 > (1 << 20))
        QSKIP("the file system of the test's folder keeps no holes");

    // The other file system: a tmpfs of 64 MiB where the test may mount one.
    QString target = other();
    const QString small = m_caseDir + "/small";
    bool mounted = false;
    if (m_private) {
        QVERIFY(QDir().mkpath(small));
        // A copy that writes the zeros out needs 1 GiB and runs out of space at 64 MiB, so this
        // mount makes the test strict by itself.
        mounted = ::mount("cubbyhold-test", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64m") == 0;
        if (mounted)
            target = small;
    }
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
    });
    if (!mounted && m_second.root.isEmpty())
        qInfo("no second file system: the copy stays on this one");
    qInfo("copied onto %s", mounted ? "a tmpfs of 64 MiB" : qPrintable(m_second.kind));

    const DropResult result = performDrop({ { source }, target, Qt::KeyboardModifiers(modifiers) },
        { acrossFileSystems() });
    QVERIFY2(result.items.value(0).outcome == expected, qPrintable(result.items.value(0).message));
    const QString copy = target + "/disk.img";
    QVERIFY(::stat(QFile::encodeName(copy).constData(), &st) == 0);
    // The size must be the full one although the space is not. The next check allows the data plus
    // 64 KiB: for one block of 4096 bytes that is 69,632 bytes, against the 1 GiB the file claims
    // to have.
    QCOMPARE(qint64(st.st_size), size);
    // The data, and a little for the file system's own blocks; never the holes.
    QVERIFY2(st.st_blocks * 512 <= data.size() * 4096 + (64 << 10),
        qPrintable(QStringLiteral("%1 bytes allocated").arg(st.st_blocks * 512)));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    for (int i = 0; i < data.size(); ++i) {
        QVERIFY(file.seek(data.at(i)));
        QCOMPARE(file.read(4096), bytes(4096, char(i + 1)));
    }
    // The holes read as zeros, the last byte included.
    for (const qint64 at : { qint64(4096 * 5), size / 2 + 4096 * 3, size - 1 }) {
        // Three places are probed, and one that falls into data is passed over: with data in the
        // last 4 KiB, the last byte of the file is no hole. All others must read as zero.
        bool inData = false;
        for (const qint64 start : std::as_const(data))
            inData = inData || (at >= start && at < start + 4096);
        if (inData)
            continue;
        QVERIFY(file.seek(at));
        const QByteArray read = file.read(1);
        QCOMPARE(read, QByteArray(1, '\0'));
    }
    QCOMPARE(DropFixture::exists(source), expected == Outcome::Copied);
}

void tst_FileOperations::looksForHolesOnlyWhereBlocksFallShort_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<qint64>>("data"); // offsets of 4 KiB of data each; all of it when empty
    QTest::addColumn<int>("searchError"); // the hole search fails with this error
    QTest::addColumn<bool>("searched");
    constexpr qint64 mib = 1 << 20;
    // A dense file's blocks cover its size, so no search is due. This holds for a single byte,
    // which takes at least as much space as its size, and for the empty file, where zero does not
    // fall short of zero.
    QTest::newRow("dense, 1 MiB") << mib << QList<qint64> {} << 0 << false;
    QTest::newRow("dense, one byte") << qint64(1) << QList<qint64> {} << 0 << false;
    QTest::newRow("dense, an odd size") << mib + 7 << QList<qint64> {} << 0 << false;
    QTest::newRow("empty") << qint64(0) << QList<qint64> {} << 0 << false;
    // One block of 4 KiB against a size of 64 MiB: the blocks fall short, so there must be a hole
    // and the search pays off.
    QTest::newRow("sparse: 4 KiB in 64 MiB") << 64 * mib << QList<qint64> { 32 * mib } << 0 << true;
    QTest::newRow("sparse, a hole at the start") << 64 * mib << QList<qint64> { 60 * mib, 63 * mib } << 0 << true;
    QTest::newRow("sparse, the search fails") << 64 * mib << QList<qint64> { 4096, 40 * mib } << EIO << true;
}

void tst_FileOperations::looksForHolesOnlyWhereBlocksFallShort()
{
    // Only a file whose blocks cover less than its size can hold a hole: every other file is
    // copied straight through, without a look for holes that only costs time. Whichever way,
    // the copy holds the same bytes; a search that fails copies the holes as zeros.
    QFETCH(qint64, size);
    QFETCH(QList<qint64>, data);
    QFETCH(int, searchError);
    QFETCH(bool, searched);
    const QString source = src("item.bin");
    QByteArray whole;
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty list of offsets means that the whole file is data, written in one go from a
        // pattern that is kept for the comparison.
        if (data.isEmpty()) {
            whole.resize(size);
            for (qint64 i = 0; i < size; ++i)
                whole[i] = char(i * 7 + (i >> 12) + 1);
            QCOMPARE(file.write(whole), size);
        } else {
            QVERIFY(file.resize(size));
            for (int i = 0; i < data.size(); ++i) {
                QVERIFY(file.seek(data.at(i)));
                QCOMPARE(file.write(bytes(4096, char(i + 1))), qint64(4096));
            }
        }
    }
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(source).constData(), &st) == 0);
    // Without real holes in the source the blocks would cover its size, no search would be due and
    // the expected count would be wrong. The test fails rather than report a wrong reason.
    if (!data.isEmpty() && st.st_blocks * 512 >= size)
        QFAIL("the test's folder must be on a file system that keeps holes (ext4, xfs, btrfs, tmpfs)");

    QStringList searches;
    const DropResult result = performDrop({ { source }, other(), Qt::NoModifier },
        { acrossFileSystems([&](Step step, const QString& path, qint64) {
            // Counts the searches and lets the row decide how they end; the other steps pass
            // untouched.
            if (step != Step::FindHoles)
                return 0;
            searches.append(path);
            return searchError;
        }) });
    // landed() takes a copy as well as a move. Both occur here: without a second file system the
    // drop with no key held is a move that is made to go through a copy.
    QVERIFY2(result.items.value(0).landed(), qPrintable(result.items.value(0).message));
    // A sparse file is searched through a single step, even in the row where that step fails; it
    // is not tried again.
    QCOMPARE(searches.size(), searched ? 1 : 0);
    QFile copy(other("item.bin"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.size(), size);
    if (data.isEmpty()) {
        QVERIFY(copy.readAll() == whole);
        return;
    }
    // The data in its place, zeros around it.
    QByteArray expected(size, '\0');
    for (int i = 0; i < data.size(); ++i)
        expected.replace(data.at(i), 4096, bytes(4096, char(i + 1)));
    QVERIFY(copy.readAll() == expected);
    QVERIFY(::stat(QFile::encodeName(other("item.bin")).constData(), &st) == 0);
    // After a failed search the zeros are written out, so the copy takes its full size and the
    // limit on the space does not apply.
    if (searchError == 0 && !m_second.root.isEmpty())
        QVERIFY2(st.st_blocks * 512 <= data.size() * 4096 + (64 << 10),
            qPrintable(QStringLiteral("%1 bytes allocated").arg(st.st_blocks * 512)));
}

void tst_FileOperations::stopsAtTheNextStepWhenCancelled()
{
    QVERIFY(DropFixture::writeFile(src("big.bin"), bytes(24 << 20, 5)));
    QVERIFY(DropFixture::writeFile(src("later.txt"), "later"));
    const Tree before = DropFixture::readTree(src());
    std::atomic_bool cancel { false };
    Options options;
    // The options hold a pointer, so the flag has to live until performDrop() returns. It is
    // atomic because the one who cancels is normally on another thread than the drop.
    options.cancel = &cancel;
    options.fault = acrossFileSystems([&](Step step, const QString&, qint64 done) {
        // Set after the first data was written, with most of the 24 MiB still to come. The hook
        // returns 0, so what ends the copy is the flag and not an error.
        if (step == Step::WriteData && done > 0)
            cancel = true; // the program quits half-way through the copy
        return 0;
    });
    const DropResult result
        = performDrop({ { src("big.bin"), src("later.txt") }, other(), Qt::ControlModifier }, options);
    QCOMPARE(result.items.size(), 1); // the second item was never started
    // The item that was cut short is reported as failed, its partial copy is gone and both sources
    // are as before.
    QCOMPARE(result.items.at(0).outcome, Outcome::Failed);
    QCOMPARE(DropFixture::readTree(src()), before);
    QVERIFY(DropFixture::entries(other()).isEmpty());
}

// ---- Worker ----

void tst_FileOperations::workerRunsOffTheGuiThreadAndAnswersOnIt()
{
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    QVERIFY(DropFixture::writeFile(src("b.txt"), "beta"));
    // Two semaphores keep the threads in step: the worker gives entered when it is inside a step
    // and waits on proceed until the test lets it go on. They are declared before the worker, and
    // so destroyed after it, because its hook refers to them.
    QSemaphore entered;
    QSemaphore proceed;
    std::atomic<int> onGuiThread { 0 };
    std::atomic<int> steps { 0 };
    QThread* const gui = QThread::currentThread();
    DropWorker worker(nullptr, [&](Step, const QString&, qint64) {
        ++steps;
        // Counted here and compared later on the test's own thread, since the hook runs on the
        // thread of the worker.
        if (QThread::currentThread() == gui)
            ++onGuiThread;
        entered.release();
        proceed.acquire();
        return 0;
    });
    QObject context;
    std::optional<DropResult> delivered;
    QThread* deliveredOn = nullptr;
    // The completion belongs to the context object and is to run on that object's thread, which
    // here is the GUI thread.
    worker.drop({ { src("a.txt"), src("b.txt") }, dst(), Qt::NoModifier }, &context, [&](const DropResult& result) {
        delivered = result;
        deliveredOn = QThread::currentThread();
    });
    // The call returned while the worker waits inside the first step: nothing moved yet.
    QVERIFY(entered.tryAcquire(1, 5000));
    QVERIFY(DropFixture::exists(src("a.txt")));
    QCOMPARE(worker.pendingDrops(), 1);
    // More permits than there are steps, so no later step has to wait and the drop runs to its
    // end.
    proceed.release(100);
    // Processes events while it waits; a plain wait would keep the completion from being delivered
    // to this thread.
    QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 10000);
    QCOMPARE(deliveredOn, gui);
    QCOMPARE(onGuiThread.load(), 0);
    // Two items need at least a step each. This shows that the zero above comes from steps that
    // really ran elsewhere.
    QVERIFY(steps.load() >= 2);
    QCOMPARE(delivered->landedCount(), 2);
    QCOMPARE(worker.pendingDrops(), 0);
}

void tst_FileOperations::workerRunsOneDropAtATime()
{
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    QVERIFY(DropFixture::writeFile(src("b.txt"), "beta"));
    QSemaphore entered;
    QSemaphore proceed;
    QMutex mutex;
    QStringList order;
    DropWorker worker(nullptr, [&](Step step, const QString& path, qint64) {
        // Each of the two drops renames one file, so one entry in the list stands for one drop;
        // other steps pass without being held up.
        if (step != Step::Rename)
            return 0;
        {
            // The list is written on the worker's thread and read by the test while the second
            // drop is still to come, hence the lock. It is released before the wait below, or the
            // test could not look at the list.
            QMutexLocker lock(&mutex);
            order.append(QFileInfo(path).fileName());
        }
        entered.release();
        proceed.acquire();
        return 0;
    });
    QObject context;
    QStringList finished;
    QSignalSpy idle(&worker, &DropWorker::idle);
    worker.drop({ { src("a.txt") }, dst(), Qt::NoModifier }, &context, [&](const DropResult&) { finished << "a"; });
    worker.drop({ { src("b.txt") }, dst(), Qt::NoModifier }, &context, [&](const DropResult&) { finished << "b"; });
    QCOMPARE(worker.pendingDrops(), 2);
    QVERIFY(entered.tryAcquire(1, 5000));
    // The second drop waits for the first.
    QVERIFY(!entered.tryAcquire(1, 200));
    {
        QMutexLocker lock(&mutex);
        // With the first drop held in its rename, the second has got no permit to show within 200
        // ms, and the list has one name.
        QCOMPARE(order, QStringList { "a.txt" });
    }
    proceed.release(10);
    // Completions arrive in the order in which the drops were asked for.
    QTRY_COMPARE_WITH_TIMEOUT(finished, (QStringList { "a", "b" }), 10000);
    QCOMPARE(order, (QStringList { "a.txt", "b.txt" }));
    // The signal tells that nothing is left to do; the end of the first drop, with the second
    // still waiting, must not raise it.
    QCOMPARE(idle.count(), 1);
}

void tst_FileOperations::workerSkipsTheCompletionOfAGoneContext()
{
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    QSemaphore proceed;
    DropWorker worker(nullptr, [&](Step, const QString&, qint64) {
        // Holds the drop at its first step until the context is deleted, so the completion cannot
        // run before that.
        proceed.acquire();
        return 0;
    });
    // Listens from before the drop starts, so the signal cannot slip by unseen.
    QSignalSpy idle(&worker, &DropWorker::idle);
    bool called = false;
    auto* context = new QObject;
    worker.drop({ { src("a.txt") }, dst(), Qt::NoModifier }, context, [&](const DropResult&) { called = true; });
    delete context;
    proceed.release(10);
    // The worker must come to rest in spite of the skipped completion; a count lowered only by a
    // completion that ran would never get there.
    QVERIFY(idle.wait(10000));
    QVERIFY(!called);
    QVERIFY(DropFixture::exists(dst("a.txt"))); // the drop itself still happened
}

void tst_FileOperations::workerDestroyedMidCopyKeepsTheSource()
{
    QVERIFY(DropFixture::writeFile(src("big.bin"), bytes(40 << 20, 6)));
    QVERIFY(DropFixture::writeFile(src("later.txt"), "later"));
    const Tree before = DropFixture::readTree(src());
    QSemaphore started;
    QSemaphore proceed;
    std::atomic_bool once { false };
    bool called = false;
    {
        // Made with new so that the test picks the moment of its destruction, which is what it is
        // about.
        auto* worker = new DropWorker(nullptr, acrossFileSystems([&](Step step, const QString&, qint64 done) {
            // exchange() returns the old value, so exactly one visit stops here. Later steps go
            // through and can see the request to stop.
            if (step == Step::WriteData && done > 0 && !once.exchange(true)) {
                started.release();
                proceed.acquire();
            }
            return 0;
        }));
        QObject context;
        worker->drop({ { src("big.bin"), src("later.txt") }, other(), Qt::ControlModifier }, &context,
            [&](const DropResult&) { called = true; });
        // From here on the copy is known to be in the middle of the file, with a part of it
        // written to the other side.
        QVERIFY(started.tryAcquire(1, 10000));
        // The program quits mid-copy: let the copy go on only once the worker is going away.
        std::thread releaser([&] {
            QThread::msleep(500);
            proceed.release(10);
        });
        // Blocks until the drop has stopped or the worker stops waiting. The other thread lets the
        // copy go on half a second later, when the destructor has long asked it to stop.
        delete worker;
        // Joined before the block ends, since the thread uses a semaphore of this function.
        releaser.join();
        // Gives a completion that was still queued its chance to run, so that the check below
        // would catch it.
        QCoreApplication::processEvents();
    }
    QVERIFY(!called);
    QCOMPARE(DropFixture::readTree(src()), before);
    QVERIFY(DropFixture::entries(other()).isEmpty());
}

void tst_FileOperations::refusesAFileSwappedForANamedPipe()
{
    // Between the look at a dropped file and its opening, a named pipe takes its name.
    // Opened for reading, it would wait for a writer for ever, and every later drop with it:
    // the drop refuses it and goes on.
    QVERIFY(DropFixture::writeFile(src("a.txt"), "alpha"));
    QVERIFY(DropFixture::writeFile(src("b.txt"), "beta"));
    const QByteArray pipe = QFile::encodeName(src("a.txt"));
    DropWorker worker(nullptr, [pipe](Step step, const QString& path, qint64) {
        // The rename is the last step at which the file is as it was first seen. Swapping it here
        // and answering EXDEV sends the drop on to copy, and so to open, what now bears the name.
        if (step == Step::Rename && QFile::encodeName(path) == pipe) {
            if (::unlink(pipe.constData()) != 0 || ::mkfifo(pipe.constData(), 0644) != 0)
                return EIO;
            return EXDEV; // onto another file system: the file is copied, so opened
        }
        return 0;
    });
    QObject context;
    std::optional<DropResult> delivered;
    QElapsedTimer timer;
    timer.start();
    worker.drop({ { src("a.txt"), src("b.txt") }, other(), Qt::ControlModifier }, &context,
        [&](const DropResult& result) { delivered = result; });
    // Waits without failing at once: a worker stuck in open() has to be freed first, and the
    // verdict is given after that.
    const bool ended = QTest::qWaitFor([&] { return delivered.has_value(); }, 10000);
    if (!ended) {
        // A writer lets the waiting open return, so that this test can end.
        StuckFiles::release(src("a.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(delivered.has_value(), 10000);
    }
    QVERIFY2(ended, "the drop waited on the named pipe");
    // Refusing the pipe must not cost a long timeout either.
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(delivered->items.size(), 2);
    const ItemResult refused = delivered->items.at(0);
    QCOMPARE(refused.outcome, Outcome::Failed);
    QVERIFY2(refused.message.contains("was replaced while it was being copied"), qPrintable(refused.message));
    // The second file shows that the queue of items goes on after the refusal.
    QCOMPARE(delivered->items.at(1).outcome, Outcome::Moved);
    struct stat st = {};
    // The pipe is not the drop's to remove: whoever put it there still finds it, and in the
    // destination there is no trace of a copy of it.
    QVERIFY(::lstat(pipe.constData(), &st) == 0 && S_ISFIFO(st.st_mode)); // left where it is
    QCOMPARE(DropFixture::entries(other()), QStringList { "b.txt" });
}

void tst_FileOperations::quitsWithoutWaitingForAStuckDrop()
{
    // A read that never returns (a network disk gone dead) cannot see the request to stop.
    // The program quits all the same; the drop, should it ever go on, stops at its next step
    // and removes its copy, and nothing of the worker is touched after it went.
    QVERIFY(DropFixture::writeFile(src("big.bin"), bytes(12 << 20, 3)));
    const Tree before = DropFixture::readTree(src());
    // Shared by the hook, the releasing thread and the test, each with its own reference. The drop
    // may go on after the worker is deleted, so the hook must not refer to anything on this
    // function's stack.
    struct Stuck {
        QSemaphore entered;
        QSemaphore proceed;
        QSemaphore gone;
        std::atomic_bool once { false };
    };
    const auto stuck = std::make_shared<Stuck>();
    bool called = false;
    QObject context;
    auto* worker = new DropWorker(nullptr, acrossFileSystems([stuck](Step step, const QString&, qint64 done) {
        // Stops one visit in the middle of the file, like a read on a dead disk: setting the
        // cancel flag does not wake it.
        if (step == Step::WriteData && done > 0 && !stuck->once.exchange(true)) {
            stuck->entered.release();
            stuck->proceed.acquire(); // deaf to the cancel flag
        }
        return 0;
    }));
    worker->drop({ { src("big.bin") }, other(), Qt::ControlModifier }, &context,
        [&](const DropResult&) { called = true; });
    QVERIFY(stuck->entered.tryAcquire(1, 10000));
    // Released in any case, so that a worker that waits for ever still lets the test end.
    std::thread releaser([stuck] {
        // Waits for the worker to be gone, but for 12 seconds at most. With a destructor that
        // waits for the drop, the release comes after that time and the test ends with a failure
        // instead of hanging.
        stuck->gone.tryAcquire(1, 12000);
        stuck->proceed.release();
    });
    QElapsedTimer timer;
    timer.start();
    delete worker;
    const qint64 took = timer.elapsed();
    // Told only after the time was taken, so the drop was stuck during the whole destruction.
    stuck->gone.release();
    releaser.join();
    // The limit lies well below the 12 seconds of the releasing thread, so a destructor that
    // waited for the release cannot pass.
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("the worker took %1 ms to go").arg(took)));
    // The drop ends by itself once it can: its copy removed, the source kept.
    QTRY_VERIFY_WITH_TIMEOUT(DropFixture::entries(other()).isEmpty(), 10000);
    // A completion sent by the drop after its worker went would be delivered here.
    QCoreApplication::processEvents();
    QVERIFY(!called);
    QCOMPARE(DropFixture::readTree(src()), before);
}

int main(int argc, char** argv)
{
    // On Linux a mount namespace is entered by a thread and inherited by those it starts. Doing
    // this first, before the application object can start any, puts them all in the same one. The
    // usual test macro leaves no room for that, hence a main() of its own.
    const bool privateNamespace = DropFixture::enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    tst_FileOperations test(privateNamespace);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileOperations.moc"
