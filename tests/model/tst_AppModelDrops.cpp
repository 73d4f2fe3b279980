/*
 * Drives the app model through folder drops, file drops and the end of its own drags, and checks
 * what is left on disk, in the store, in the log and in the feedback. The file drop tests mostly
 * go one way: a scene sets up a kept folder and an outside folder, the model is handed URLs, and a
 * future is awaited while the event loop runs. Disk errors and races come from a fault hook called
 * at steps of the file work, where 0 lets the step go on and an errno value makes it fail. Timed
 * states are checked by advancing the fixture's scheduler by hand, so the tests state exact
 * durations without sleeping through them. Held keys and the mouse button are set on the fixture's
 * input before the call that reads them.
 */
#include "support/ModelFixture.h"
#include "support/ModelStaging.h"
#include "support/TestFiles.h"

#include "model/DragSupport.h"
#include "support/LogCapture.h"

#include <QDrag>
#include <QFile>
#include <QLoggingCategory>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Haptic = Feedback::HapticPattern;
using Step = FileOperations::Step;

namespace {

// The log checks filter on this category, so it has to match the one the model logs under; with
// another name the counts would be zero.
const QString appCategory = QStringLiteral("com.vantorel.Cubbyhold.app");



// A file that cannot be opened and an empty file both give an empty array. The tests therefore
// compare against non-empty contents, so that a missing file cannot pass for a good one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are included so that an empty result also rules out dot files, partial
// copies and broken links left in the folder. Sorting by name lets the result be compared with a
// fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QList<QUrl> urls(const QStringList& paths)
{
    QList<QUrl> list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

// Waits with the event loop running, because the result of a drop is applied on this thread and a
// blocking wait would hold that up. A timeout after ten seconds, a future that ends without a
// result and a result of false all give false. The result count is checked first because result()
// needs a result to be there.
bool outcome(QFuture<bool> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return false;
    return future.resultCount() > 0 && future.result();
}

// Counts only messages that start with the failure prefix, so other lines in the same category do
// not disturb the tests that expect exactly one failure.
int dropFailures(const LogCapture& log)
{
    int count = 0;
    for (const QString& message : log.messages(appCategory))
        count += message.startsWith(QLatin1String("Drop failed: ")) ? 1 : 0;
    return count;
}

} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data supplies the rows,
// and its partner reads them by column name with QFETCH. The tests build their own fixture or
// scene, so kept folders, held keys and pending timers do not carry over from one to the next.
class TestAppModelDrops : public QObject {
    Q_OBJECT

    // A kept folder that receives drops, and a folder outside the library the items come from.
    struct DropScene {
        ModelFixture f;
        FolderItem inbox;
        QString outside;

        // The hook can only be passed in here, because the model has to be made after it is set.
        // The folder is kept first, and the model is then made again with the hook in place; the
        // store still knows the folder, so its id stays usable for drops.
        explicit DropScene(FileOperations::FaultHook fault = {})
        {
            f.onboard();
            inbox = f.keep(QStringLiteral("Inbox"));
            outside = f.dir.filePath(QStringLiteral("Outside"));
            QDir().mkpath(outside);
            if (fault) {
                f.dropFault = std::move(fault);
                f.makeModel();
            }
        }
        // Writes a file to be dropped and returns its path. A failed write is only a warning here,
        // since QVERIFY returns without a value and cannot stand in a function that returns one.
        QString source(const QString& name, const QByteArray& bytes = "data")
        {
            const QString path = outside + QLatin1Char('/') + name;
            if (!writeFile(path, bytes))
                qWarning("cannot write %s", qPrintable(path));
            return path;
        }
        // The path a dropped item should have once it has landed; it may hold a subpath such as
        // Photos/one.jpg, and nothing is created.
        QString inFolder(const QString& name) const { return inbox.path + QLatin1Char('/') + name; }
    };

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("com.vantorel.Cubbyhold.app.debug=true")); }

    // ---- Receiving folders from outside ----

    void receivingLastsWhileTheButtonIsHeld()
    {
        ModelFixture f;
        f.input->leftButtonDown = true;
        // A drop target is set beforehand so that the end of the receiving state can be seen to
        // clear it too.
        ModelStaging::setColumnDropTarget(*f.model, 1);
        f.model->flashReceivingFolders();
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
        const int tasks = f.scheduler->pendingCount();
        // A second flash while on starts no second timer.
        f.model->flashReceivingFolders();
        QCOMPARE(f.scheduler->pendingCount(), tasks);

        f.scheduler->advance(3.0);
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
        f.input->leftButtonDown = false;
        // The state outlasts the release. At 0.59 seconds it is still on, and at 0.59 + 0.14 =
        // 0.73 it is off, just past the 0.12 + 0.6 = 0.72 seconds that the thirty-second test also
        // allows.
        f.scheduler->advance(0.59);
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
        f.scheduler->advance(0.14);
        QCOMPARE(f.model->drag().isReceivingFolders(), false);
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);
        // Nothing may stay scheduled once the state is over, or the button would go on being
        // checked with no one receiving.
        QCOMPARE(f.scheduler->pendingCount(), 0);
    }

    // Where the display server does not tell the button, the state ends as after a release.
    void anUnknownButtonCountsAsReleased()
    {
        ModelFixture f;
        // An empty optional means the state of the button is not known, which is different from
        // false. The state then ends between 0.59 and 0.61 seconds after the flash, with no held
        // button to prolong it.
        f.input->leftButtonDown = std::nullopt;
        f.model->flashReceivingFolders();
        f.scheduler->advance(0.59);
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
        f.scheduler->advance(0.02);
        QCOMPARE(f.model->drag().isReceivingFolders(), false);
    }

    void aButtonThatNeverComesUpEndsAfterThirtySeconds()
    {
        ModelFixture f;
        f.input->leftButtonDown = true;
        f.model->flashReceivingFolders();
        f.scheduler->advance(29.0);
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
        // The button is still down here, so only the time limit can end the state: 29 + 1 reaches
        // thirty seconds, and 0.12 + 0.6 more covers the usual delay after a release.
        f.scheduler->advance(1.0 + 0.12 + 0.6);
        QCOMPARE(f.model->drag().isReceivingFolders(), false);
        QCOMPARE(f.scheduler->pendingCount(), 0);
        // It can start again.
        f.model->flashReceivingFolders();
        QCOMPARE(f.model->drag().isReceivingFolders(), true);
    }

    // ---- The end of our own drags ----

    void endingADrag()
    {
        ModelFixture f;
        // A debug line: seen only where debug lines are asked for.
        QLoggingCategory::setFilterRules(QStringLiteral("com.vantorel.Cubbyhold.app.debug=true"));
        // A failing check returns from the test at once, so the rules are reset by a guard and not
        // by a last line that might be skipped.
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        LogCapture log;
        // With no drag under way, ending one must be silent, which is why the first log line below
        // comes from the second call.
        f.model->endDrag();
        QVERIFY(log.messages(appCategory).isEmpty());

        f.model->dropController().startFolderDrag(QUuid::createUuid());
        ModelStaging::setColumnDropTarget(*f.model, 2);
        f.model->endDrag();
        QCOMPARE(log.messages(appCategory), QStringList { QStringLiteral("Drag ended") });
        QCOMPARE(f.model->drag().draggingFolderID(), std::nullopt);
        QCOMPARE(f.model->drag().columnDropTarget(), std::nullopt);

        // Fills the records of the other kinds of drag, a theme and a folder on disk, to show that
        // one call to endDrag clears them whatever was being dragged.
        ModelStaging::setDragRecords(
            *f.model, std::nullopt, QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/tmp")));
        f.model->endDrag();
        QCOMPARE(f.model->drag().draggingDiskURL(), std::nullopt);
        QCOMPARE(f.model->drag().draggingThemeID(), std::nullopt);

        f.model->spreading().setIsDraggingFromSpread(true);
        f.model->endDrag();
        QCOMPARE(f.model->spreading().isDraggingFromSpread(), false);
        // Four calls, three lines: the folder drag, the disk and theme records and the drag from
        // the spread each logged one, and the call with nothing to end logged none.
        QCOMPARE(log.messages(appCategory).size(), 3);
    }

    // Every internal drag ends through one runner: the drag state is cleared after it whether
    // the drop landed or the drag was cancelled, and a model gone meanwhile is not touched.
    void internalDragsAlwaysEnd()
    {
        // The fixture's drag function replaces the real drag loop, so no mouse is needed and the
        // outcome of each drag is chosen by the test.
        ModelFixture f;
        for (const Qt::DropAction outcome : { Qt::CopyAction, Qt::IgnoreAction }) {
            f.model->dropController().startFolderDrag(QUuid::createUuid());
            Qt::DropActions offered;
            // Recorded from inside the drag, since the state is cleared by the time the runner
            // returns. A value here and none afterwards shows that the clearing happens after the
            // drag and not before it.
            std::optional<QUuid> duringDrag;
            auto* drag = new QDrag(f.model.get());
            // A QPointer turns null when its object is destroyed, so the check at the end of the
            // loop shows that the drag object is already gone when the runner returns.
            QPointer<QDrag> alive(drag);
            *f.drags = [&](QDrag*, Qt::DropActions actions) {
                offered = actions;
                duringDrag = f.model->drag().draggingFolderID();
                return outcome;
            };
            const Qt::DropAction result = DragSupport::runInternalDrag(drag, f.model.get());
            QCOMPARE(result, outcome);
            QCOMPARE(offered, DragSupport::outgoingActions());
            QVERIFY(duringDrag.has_value());
            QCOMPARE(f.model->drag().draggingFolderID(), std::nullopt);
            QVERIFY(!alive);
        }

        // The model is released from its owning pointer because the drag function deletes it;
        // otherwise it would be deleted twice.
        AppModel* model = f.newModel(f.environment()).release();
        model->dropController().startFolderDrag(QUuid::createUuid());
        // The drag's source (here the model itself) goes while the drag runs.
        *f.drags = [&](QDrag*, Qt::DropActions) {
            delete model;
            return Qt::IgnoreAction;
        };
        // The drag is a child of the model, so it goes together with it. The runner comes back to
        // find both destroyed and may use neither; the test passes by getting through this call.
        DragSupport::runInternalDrag(new QDrag(model), model);
    }

    // ---- Folders found on disk dropped on a tile ----

    void droppedFoldersJoinTheReceiversTheme_data()
    {
        QTest::addColumn<QString>("receiverTheme"); // none, existing, vanished
        QTest::newRow("no theme") << "none";
        QTest::newRow("existing theme") << "existing";
        QTest::newRow("vanished theme") << "vanished";
    }
    void droppedFoldersJoinTheReceiversTheme()
    {
        // The vanished row gives the receiver a theme id that no theme in the store has, as if the
        // theme had been removed while folders still pointed to it.
        QFETCH(QString, receiverTheme);
        ModelFixture f;
        const Theme work
            = f.store->addTheme(QStringLiteral("Work"), QStringLiteral("briefcase"), ThemeTint::Blue, false);
        std::optional<QUuid> theme;
        if (receiverTheme == QLatin1String("existing"))
            theme = work.id;
        else if (receiverTheme == QLatin1String("vanished"))
            theme = QUuid::createUuid();
        const FolderItem first = f.keep(QStringLiteral("First"), theme);
        const FolderItem receiver = f.keep(QStringLiteral("Receiver"), theme);
        const FolderItem kept = f.keep(QStringLiteral("Kept"));
        const QString fresh = f.makeFolder(QStringLiteral("Fresh"));

        f.model->dropFolders(urls({ fresh, kept.path }), receiver.id);

        // The folders were kept as First, Receiver, Kept. The dropped ones end up directly before
        // the receiver in the order they were dropped, so Fresh is added there and Kept is moved
        // from behind the receiver to its front.
        const QList<FolderItem> folders = f.store->folders();
        QStringList order;
        for (const FolderItem& folder : folders)
            order.append(folder.displayName());
        QCOMPARE(order, (QStringList { "First", "Fresh", "Kept", "Receiver" }));
        const std::optional<FolderItem> added = f.store->folder(fresh);
        QVERIFY(added);
        // Only a theme that exists is passed on. With a vanished one the dropped folders get no
        // theme, so the dead id does not spread.
        const std::optional<QUuid> expected
            = receiverTheme == QLatin1String("existing") ? std::optional<QUuid>(work.id) : std::nullopt;
        QCOMPARE(added->themeID, expected);
        QCOMPARE(f.store->folder(kept.id)->themeID, expected);
    }

    void foldersDroppedOnAnUnknownTileDoNothing()
    {
        ModelFixture f;
        const QString fresh = f.makeFolder(QStringLiteral("Fresh"));
        // The receiver is looked up by id, and a fresh random id matches no tile. Without a place
        // to put it, the folder is not added at the end of the list either.
        f.model->dropFolders(urls({ fresh }), QUuid::createUuid());
        QVERIFY(f.store->folders().isEmpty());
    }

    // ---- Files dropped on a tile ----

    void aDroppedFileMovesInAndTheTileSwallows()
    {
        DropScene s;
        const QString a = s.source(QStringLiteral("a.txt"), "alpha");
        // The spy has to be in place before the drop to count the first change as well.
        QSignalSpy swallowing(s.f.model.get(), &AppModel::swallowingFolderIDChanged);

        QFuture<bool> done = s.f.model->dropFiles(urls({ a }), s.inbox.id);
        QVERIFY(outcome(done));
        QVERIFY(!QFile::exists(a));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("a.txt"))), QByteArray("alpha"));
        QCOMPARE(s.f.model->swallowingFolderID(), std::optional<QUuid>(s.inbox.id));
        QVERIFY(s.f.settings->tourDone().contains(QStringLiteral("drop")));
        QVERIFY(s.f.feedback->haptics.contains(Haptic::alignment));
        QCOMPARE(s.f.feedback->beeps, 0);

        // The swallow is still showing at 0.37 seconds and over at 0.39. The two changes counted
        // are its start and its end, so the drop sets the id once and not once per step.
        s.f.scheduler->advance(0.37);
        QCOMPARE(s.f.model->swallowingFolderID(), std::optional<QUuid>(s.inbox.id));
        s.f.scheduler->advance(0.02);
        QCOMPARE(s.f.model->swallowingFolderID(), std::nullopt);
        QCOMPARE(swallowing.count(), 2);
    }

    void theOperationFollowsTheKeys_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("sourceKept");
        QTest::newRow("no key moves within a file system") << Qt::KeyboardModifiers() << false;
        QTest::newRow("Alt copies") << Qt::KeyboardModifiers(Qt::AltModifier) << true;
        QTest::newRow("Alt and Ctrl copy") << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier) << true;
        // Alt decides for a copy, even with Ctrl held as well; Ctrl alone gives a move, the same
        // as no key here, where both folders are on one file system.
        QTest::newRow("Ctrl moves") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    }
    void theOperationFollowsTheKeys()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, sourceKept);
        DropScene s;
        const QString report = s.source(QStringLiteral("Report.pdf"), "pdf");
        // A folder goes along with the plain file to show that both follow the same operation. Its
        // inner file is what is checked, since an empty folder left behind or created would prove
        // little.
        const QString photos = s.outside + QStringLiteral("/Photos");
        QVERIFY(writeFile(photos + QStringLiteral("/one.jpg"), "jpg"));
        s.f.input->heldModifiers = modifiers;

        QVERIFY(outcome(s.f.model->dropFiles(urls({ report, photos }), s.inbox.id)));
        QCOMPARE(QFile::exists(report), sourceKept);
        QCOMPARE(QFile::exists(photos + QStringLiteral("/one.jpg")), sourceKept);
        QCOMPARE(readFile(s.inFolder(QStringLiteral("Report.pdf"))), QByteArray("pdf"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("Photos/one.jpg"))), QByteArray("jpg"));
    }

    // The keys are read when the drop is made, not when the worker gets to it.
    void theKeysAreReadOnceAtTheDrop()
    {
        DropScene s;
        const QString a = s.source(QStringLiteral("a.txt"));
        s.f.input->heldModifiers = Qt::AltModifier;
        // Alt is let go as soon as the call returns, without the event loop having run. Had the
        // keys been read later, the drop would be a move and the source would be gone.
        QFuture<bool> done = s.f.model->dropFiles(urls({ a }), s.inbox.id);
        s.f.input->heldModifiers = Qt::NoModifier;
        QVERIFY(outcome(done));
        QVERIFY(QFile::exists(a));
    }

    // The number counts up until a name is free: a.txt and a 2.txt are taken, so the new file
    // becomes a 3.txt. It goes before the last extension only, which turns archive.tar.gz into
    // archive.tar 2.gz.
    void takenNamesAreNumbered()
    {
        DropScene s;
        QVERIFY(writeFile(s.inFolder(QStringLiteral("a.txt")), "old a"));
        QVERIFY(writeFile(s.inFolder(QStringLiteral("a 2.txt")), "old a 2"));
        QVERIFY(writeFile(s.inFolder(QStringLiteral("archive.tar.gz")), "old archive"));
        const QString a = s.source(QStringLiteral("a.txt"), "new a");
        const QString archive = s.source(QStringLiteral("archive.tar.gz"), "new archive");

        QVERIFY(outcome(s.f.model->dropFiles(urls({ a, archive }), s.inbox.id)));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("a.txt"))), QByteArray("old a"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("a 2.txt"))), QByteArray("old a 2"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("a 3.txt"))), QByteArray("new a"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("archive.tar.gz"))), QByteArray("old archive"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("archive.tar 2.gz"))), QByteArray("new archive"));
    }

    // A name taken between the look and the write is never replaced: the next one is used.
    void aNameTakenMeanwhileIsNotOverwritten()
    {
        // Declared before the scene because the hook keeps a reference to it, so it has to outlive
        // the scene. It stays empty until the folder's path is known, and the hook does nothing
        // while it is empty.
        QString target;
        DropScene s([&target](Step step, const QString&, qint64) {
            if (step == Step::Rename && !target.isEmpty() && !QFile::exists(target))
                writeFile(target, "arrived meanwhile");
            return 0;
        });
        // Set before the drop starts, as the hook reads it from the worker. At the first rename
        // the hook puts a file at a.txt; the name had looked free, so the move has to notice the
        // newcomer and go on to a 2.txt.
        target = s.inFolder(QStringLiteral("a.txt"));
        const QString a = s.source(QStringLiteral("a.txt"), "dropped");
        QVERIFY(outcome(s.f.model->dropFiles(urls({ a }), s.inbox.id)));
        QCOMPARE(readFile(target), QByteArray("arrived meanwhile"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("a 2.txt"))), QByteArray("dropped"));
    }

    void nothingDoneBeeps_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("no items") << "empty";
        QTest::newRow("already in the folder") << "already";
        QTest::newRow("not a local file") << "remote";
        QTest::newRow("gone before the drop") << "gone";
    }
    void nothingDoneBeeps()
    {
        QFETCH(QString, what);
        DropScene s;
        const QString here = s.inFolder(QStringLiteral("here.txt"));
        QVERIFY(writeFile(here, "here"));
        // Stays empty for the row without items. The remote row also has a file URL with a host
        // name: its path exists on many machines, but it belongs to another host and must not be
        // taken for a local file.
        QList<QUrl> dropped;
        if (what == QLatin1String("already"))
            dropped = urls({ here });
        else if (what == QLatin1String("remote"))
            dropped = { QUrl(QStringLiteral("https://example.org/a.txt")),
                QUrl(QStringLiteral("file://otherhost/etc/hostname")) };
        else if (what == QLatin1String("gone"))
            dropped = urls({ s.outside + QStringLiteral("/gone.txt") });
        // The folder already holds here.txt, so its listing is compared with the one from before
        // the drop and not with an empty one. This also catches an item already in the folder
        // being numbered or renamed.
        const QStringList before = entries(s.inbox.path);

        QCOMPARE(outcome(s.f.model->dropFiles(dropped, s.inbox.id)), false);
        QCOMPARE(s.f.feedback->beeps, 1);
        QCOMPARE(entries(s.inbox.path), before);
        QCOMPARE(s.f.model->swallowingFolderID(), std::nullopt);
        QVERIFY(!s.f.settings->tourDone().contains(QStringLiteral("drop")));
        QVERIFY(!s.f.feedback->haptics.contains(Haptic::alignment));
    }

    void aNameThatIsNotUtf8IsNeverTakenForAnother()
    {
        // Two files whose names differ in one byte: 0xFF (not UTF-8) and U+FFFD, what a
        // text decoding puts in its place. The drop of the first must never move the second.
        DropScene s;
        const QByteArray outside = QFile::encodeName(s.outside);
        const QByteArray badName = outside + "/bad\xFF.txt";
        {
            // Made with the system call because a QString cannot hold the byte 0xFF, so QFile
            // could not be given this name.
            const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "dropped", 7), ssize_t(7));
            ::close(fd);
        }
        // A name the temporary folder's clean-up cannot spell.
        const auto remove = qScopeGuard([&] { ::unlink(badName.constData()); });
        const QString lookalike = s.source(QStringLiteral("bad\uFFFD.txt"), "the other one");
        // The URL is put together from raw bytes and carries the odd byte as %FF. Going through
        // QUrl::fromLocalFile would need a QString, in which the byte is already lost.
        const QUrl url = QUrl::fromEncoded("file://" + outside.toPercentEncoding("/") + "/bad%FF.txt");
        QVERIFY(url.isValid());
        auto data = std::make_unique<QMimeData>();
        data->setUrls({ url });
        QList<QUrl> loaded;
        // The URLs take the same way as in a real drop, through the mime data. The list is used
        // right after this call, so the callback has to have run by the time it returns.
        DragSupport::loadFileURLs(data.get(), [&](const QList<QUrl>& urls) { loaded = urls; });

        LogCapture log;
        const bool done = outcome(s.f.model->dropFiles(loaded, s.inbox.id));
        QCOMPARE(readFile(lookalike), QByteArray("the other one"));
        struct stat st = {};
        // It is refused, with the reason in the log; nothing else moves.
        QVERIFY(!done);
        // Checked with lstat on the raw bytes, as only they name this file; a check through
        // QString could find the lookalike instead.
        QVERIFY(::lstat(badName.constData(), &st) == 0);
        QVERIFY(entries(s.inbox.path).isEmpty());
        QCOMPARE(s.f.feedback->beeps, 1);
        QCOMPARE(dropFailures(log), 1);
        // The log gives the name in its percent-encoded form, which still tells the two files
        // apart where decoded text would show them alike.
        QVERIFY(log.messages(appCategory).at(0).contains(QStringLiteral("bad%FF.txt")));
    }

    void aDropOnAnUnknownFolderIsSilent()
    {
        DropScene s;
        const QString a = s.source(QStringLiteral("a.txt"));
        // An id the store does not know gives no beep, unlike a refusal by a known folder, which
        // beeps once.
        QCOMPARE(outcome(s.f.model->dropFiles(urls({ a }), QUuid::createUuid())), false);
        QCOMPARE(s.f.feedback->beeps, 0);
        QVERIFY(QFile::exists(a));
    }

    // A folder that is gone, or that the last check did not find (an empty mount point
    // left by a disk that is not connected), takes nothing: the items stay where they are.
    void aMissingFolderRefusesTheDrop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("reported missing") << "reported";
        QTest::newRow("replaced by a file") << "file";
    }
    void aMissingFolderRefusesTheDrop()
    {
        QFETCH(QString, how);
        DropScene s;
        LogCapture log;
        const QString a = s.source(QStringLiteral("a.txt"), "keep me");
        if (how == QLatin1String("deleted")) {
            QVERIFY(QDir(s.inbox.path).removeRecursively());
        } else if (how == QLatin1String("reported")) {
            // The folder is still there on disk and could be written to; only the store's record
            // says it is missing. The drop has to go by that record, or files would land in an
            // empty mount point.
            s.f.store->setMissingFolderIDs({ s.inbox.id });
        } else {
            QVERIFY(QDir(s.inbox.path).removeRecursively());
            QVERIFY(writeFile(s.inbox.path, "a file now"));
        }

        QCOMPARE(outcome(s.f.model->dropFiles(urls({ a }), s.inbox.id)), false);
        QCOMPARE(s.f.feedback->beeps, 1);
        QCOMPARE(readFile(a), QByteArray("keep me"));
        // A deleted folder must not be created anew by the drop, and one that is only reported
        // missing must stay empty.
        if (how == QLatin1String("deleted"))
            QVERIFY(!QFileInfo::exists(s.inbox.path));
        if (how == QLatin1String("reported"))
            QVERIFY(entries(s.inbox.path).isEmpty());
        QCOMPARE(dropFailures(log), 1);
    }

    // A folder dropped onto one of its own subfolders is skipped, never copied into itself.
    void aFolderIsNeverCopiedIntoItself()
    {
        ModelFixture f;
        f.onboard();
        const QString parent = f.makeFolder(QStringLiteral("Parent"));
        QVERIFY(writeFile(parent + QStringLiteral("/file.txt"), "x"));
        const FolderItem child = f.keep(QStringLiteral("Parent/Child"));
        LogCapture log;
        // Alt asks for a copy, the case that matters here: the system itself refuses to rename a
        // folder into its own subfolder, but a copy could keep finding the files it has just
        // written.
        f.input->heldModifiers = Qt::AltModifier;
        QCOMPARE(outcome(f.model->dropFiles(urls({ parent }), child.id)), false);
        QCOMPARE(f.feedback->beeps, 1);
        QVERIFY(entries(child.path).isEmpty());
        QCOMPARE(dropFailures(log), 1);
    }

    // One failing item among three: the others still land, the failure is logged once.
    void oneFailureAmongThree()
    {
        // Only the rename of b.txt is refused, with EACCES. The drop still counts as done because
        // two items landed, so the future gives true and there is no beep; the log alone tells of
        // the third.
        DropScene s([](Step step, const QString& path, qint64) {
            return step == Step::Rename && path.endsWith(QLatin1String("/b.txt")) ? EACCES : 0;
        });
        LogCapture log;
        const QString a = s.source(QStringLiteral("a.txt"));
        const QString b = s.source(QStringLiteral("b.txt"));
        const QString c = s.source(QStringLiteral("c.txt"));
        QVERIFY(outcome(s.f.model->dropFiles(urls({ a, b, c }), s.inbox.id)));
        QCOMPARE(entries(s.inbox.path), (QStringList { "a.txt", "c.txt" }));
        QVERIFY(QFile::exists(b));
        QCOMPARE(dropFailures(log), 1);
        QCOMPARE(s.f.feedback->beeps, 0);
    }

    // A move to another file system that fails half-way keeps the source whole and leaves
    // no partial copy behind.
    void aMoveAcrossFileSystemsThatFailsKeepsTheSource()
    {
        // EXDEV is what a rename across file systems returns, so one temporary folder is enough to
        // force the copying path. Writing is let through at 0 bytes and fails with EIO after that,
        // so the failure comes when part of the file has been written.
        DropScene s([](Step step, const QString&, qint64 bytes) {
            if (step == Step::Rename)
                return EXDEV;
            return step == Step::WriteData && bytes > 0 ? EIO : 0;
        });
        LogCapture log;
        // More than one chunk (8 MiB), so that there is a chunk after the first.
        const QByteArray big(12 << 20, 'z');
        // 12 << 20 is 12 MiB, which takes one chunk of 8 MiB and one of 4. The source is then
        // compared byte for byte, as a move may remove it only after the copy is complete.
        const QString movie = s.source(QStringLiteral("movie.mkv"), big);
        QCOMPARE(outcome(s.f.model->dropFiles(urls({ movie }), s.inbox.id)), false);
        QCOMPARE(readFile(movie), big);
        QVERIFY(entries(s.inbox.path).isEmpty());
        QCOMPARE(dropFailures(log), 1);
        QCOMPARE(s.f.feedback->beeps, 1);
    }

    void aMoveAcrossFileSystemsCopiesThenRemoves()
    {
        // All renames fail with EXDEV but writing works, so the move has to be done by copying the
        // tree, nested folder included, and then removing the source.
        DropScene s([](Step step, const QString&, qint64) { return step == Step::Rename ? EXDEV : 0; });
        const QString notes = s.outside + QStringLiteral("/Notes");
        QVERIFY(writeFile(notes + QStringLiteral("/one.md"), "one"));
        QVERIFY(writeFile(notes + QStringLiteral("/deep/two.md"), "two"));
        s.f.input->heldModifiers = Qt::ControlModifier;
        QVERIFY(outcome(s.f.model->dropFiles(urls({ notes }), s.inbox.id)));
        QVERIFY(!QFileInfo::exists(notes));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("Notes/one.md"))), QByteArray("one"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("Notes/deep/two.md"))), QByteArray("two"));
        // Just the one folder is left, so no temporary name used for the copy remains beside it.
        QCOMPARE(entries(s.inbox.path), QStringList { "Notes" });
    }

    // The files are moved on the worker thread; the GUI thread only starts the drop and
    // applies its result.
    void theWorkIsDoneOffTheGuiThread()
    {
        // The hook runs on the worker, so it takes these by shared pointer and keeps them alive
        // for as long as it exists itself.
        auto threads = std::make_shared<QList<QThread*>>();
        auto mutex = std::make_shared<QMutex>();
        auto gate = std::make_shared<std::atomic_bool>(false);
        QThread* gui = QThread::currentThread();
        DropScene s([threads, mutex, gate, gui](Step, const QString&, qint64) {
            {
                // The list is appended to on the worker and read on this thread, so both sides
                // take the mutex.
                QMutexLocker lock(mutex.get());
                threads->append(QThread::currentThread());
            }
            // Were it run here, waiting would hang the test instead of failing it.
            while (QThread::currentThread() != gui && !gate->load())
                QThread::msleep(1);
            return 0;
        });
        const QString a = s.source(QStringLiteral("a.txt"));
        QFuture<bool> done = s.f.model->dropFiles(urls({ a }), s.inbox.id);
        // The GUI thread is back while the drop is held on the worker.
        QVERIFY(!done.isFinished());
        QCOMPARE(s.f.model->swallowingFolderID(), std::nullopt);
        gate->store(true);
        QVERIFY(outcome(done));
        QMutexLocker lock(mutex.get());
        QVERIFY(!threads->isEmpty());
        for (QThread* thread : std::as_const(*threads))
            QVERIFY(thread != QThread::currentThread());
    }

    // Drops run one after another in the order made; a second drop within the swallow has
    // it ended by the first one's timer.
    void dropsRunInOrder()
    {
        // Both files are called same.txt, so the order can be read from the names: the first to
        // land keeps its name and the second becomes same 2.txt.
        DropScene s;
        const QString a = s.source(QStringLiteral("same.txt"), "first");
        QFuture<bool> first = s.f.model->dropFiles(urls({ a }), s.inbox.id);
        const QString other = s.f.dir.filePath(QStringLiteral("Other"));
        QVERIFY(writeFile(other + QStringLiteral("/same.txt"), "second"));
        // Started before the first drop has been waited for, so that two drops are outstanding at
        // once.
        QFuture<bool> second = s.f.model->dropFiles(urls({ other + QStringLiteral("/same.txt") }), s.inbox.id);
        QVERIFY(outcome(first));
        QVERIFY(outcome(second));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("same.txt"))), QByteArray("first"));
        QCOMPARE(readFile(s.inFolder(QStringLiteral("same 2.txt"))), QByteArray("second"));
        // One advance of 0.38 seconds ends the swallow; the second drop neither prolongs it nor
        // leaves its own showing.
        s.f.scheduler->advance(0.38);
        QCOMPARE(s.f.model->swallowingFolderID(), std::nullopt);
    }

    // The model can go while a drop is under way: nothing is applied to it afterwards.
    void theModelMayGoDuringADrop()
    {
        auto gate = std::make_shared<std::atomic_bool>(false);
        // Holds the worker at its first step, so that the model is destroyed while the drop is
        // unfinished.
        DropScene s([gate](Step, const QString&, qint64) {
            while (!gate->load())
                QThread::msleep(1);
            return 0;
        });
        const QString a = s.source(QStringLiteral("a.txt"), "still here");
        QFuture<bool> done = s.f.model->dropFiles(urls({ a }), s.inbox.id);
        // Let go from another thread: the model's end waits for the worker.
        std::thread opener([gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate->store(true);
        });
        // Opening the gate after this line on the same thread would never happen: the reset waits
        // for the worker and the worker waits for the gate.
        s.f.model.reset();
        // A std::thread that is still joinable when it is destroyed ends the program, so it is
        // joined before any check can return early.
        opener.join();
        // The future has to finish even though the model is gone, or a caller would wait for good.
        // The check after it asks for exactly one of the two paths to exist, so the file is
        // neither lost nor doubled.
        QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 5000));
        // Either it had landed before the model went, or it is still at its source.
        QVERIFY(QFile::exists(a) != QFile::exists(s.inFolder(QStringLiteral("a.txt"))));
    }
};

// Supplies main with an application object, whose event loop the waits rely on. As the class with
// Q_OBJECT is defined in a source file, its moc output has to be included after it.
QTEST_MAIN(TestAppModelDrops)
#include "tst_AppModelDrops.moc"
