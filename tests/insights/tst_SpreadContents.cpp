/*
 * Checks how a folder is summed up: its newest subfolders and files, and how many visible items it
 * has. Most tests build a real temporary folder, set its times by hand and call
 * SpreadContents::load() directly, because the order of the result follows from those times. The
 * last tests send the same work through SpreadContentsLoader and a thread pool, and have to run
 * the event loop for an answer to arrive. The desktop's recently-used list is the one thing the
 * tests share, so it is removed before each of them.
 */
#include "FolderFixtures.h"

#include "insights/InsightDate.h"
#include "insights/SpreadContents.h"
#include "insights/SpreadContentsLoader.h"
#include "platform/RecentlyUsed.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Fixtures;

namespace {

QUrl urlOf(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

// Keeps the order of the list, so comparing the result checks the ranking as well as which items
// are there.
QStringList names(const QList<SpreadContents::Subfolder>& list)
{
    QStringList out;
    for (const auto& item : list)
        out.append(item.name);
    return out;
}

QStringList names(const QList<SpreadContents::File>& list)
{
    QStringList out;
    for (const auto& item : list)
        out.append(item.name);
    return out;
}

// The pointer leads into `contents` and is good only while that object lives unchanged. Null means
// the name is not among the files handed out, which may be because it ranks too low.
const SpreadContents::File* fileNamed(const SpreadContents& contents, const QString& name)
{
    for (const auto& file : contents.files) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

// Whether the file system of `path` reports birth times.
bool reportsBirthTime(const QString& path)
{
    struct statx sx { };
    // statx() can succeed without knowing a birth time, so the returned mask has to be checked
    // too. Links are not followed: the question is about the entry itself.
    return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0
        && (sx.stx_mask & STATX_BTIME);
}

// Reads the entry's own time, for a link that of the link and not of its target. Nanoseconds are
// kept, because the tests compare dates for equality. A failed read ends the whole run.
double modificationOf(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        qFatal("cannot read the time of %s", qPrintable(path));
    return InsightDate::fromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// Writes the desktop's recently-used list with one bookmark per (path, last use), replacing
// the file as the desktop does (a new file renamed over the old one).
void writeRecentlyUsed(const QList<std::pair<QString, QDateTime>>& uses)
{
    QString bookmarks;
    for (const auto& [path, when] : uses) {
        // Milliseconds are written because a test expects the exact time back, and QDateTime holds
        // no finer step.
        const QString stamp = when.toUTC().toString(Qt::ISODateWithMs);
        // One stamp serves as added, modified and visited time and as the application's own. The
        // two-argument arg() fills both markers in one pass, so escapes such as %20 in the address
        // are not mistaken for markers, and "%u" stays as it is.
        bookmarks += QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
                                    "    <info><metadata owner=\"http://freedesktop.org\">\n"
                                    "      <mime:mime-type type=\"text/plain\"/>\n"
                                    "      <bookmark:applications>\n"
                                    "        <bookmark:application name=\"app\" exec=\"app %u\" modified=\"%2\" "
                                    "count=\"1\"/>\n"
                                    "      </bookmark:applications>\n"
                                    "    </metadata></info>\n"
                                    "  </bookmark>\n")
                         .arg(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()), stamp);
    }
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<xbel version=\"1.0\"\n"
                                       "  xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                                       "  xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n")
        + bookmarks + QStringLiteral("</xbel>\n");
    const QString file = RecentlyUsed::defaultFile();
    // On a fresh account the folder of the list may not exist yet, and QSaveFile does not create
    // it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Writes to a temporary file and puts it in place only on commit(), so a reader sees the old
    // list or the new one, but no half-written one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0 || !out.commit())
        qFatal("cannot write %s", qPrintable(file));
}

} // namespace

// Has no members: each test makes the folders it needs, and they vanish at its end.
class TestSpreadContents : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, so that no file is ranked by uses an earlier test wrote down. It does
    // no harm when there is no list.
    void init() { QFile::remove(RecentlyUsed::defaultFile()); }

    // Checks the limit of twelve subfolders, the order by date, and the item counts shown with
    // them.
    void newestSubfoldersAndCounts()
    {
        QTemporaryDir dir;
        // One more than the twelve that are listed, so exactly one has to fall out.
        for (int i = 0; i < 13; ++i) {
            const QString sub = folder(dir.path(), QStringLiteral("sub%1").arg(i, 2, 10, QLatin1Char('0')));
            // Folder i gets i % 4 visible items: sub05 has one, sub07 has three and sub08 none.
            for (int k = 0; k < i % 4; ++k)
                file(sub, QStringLiteral("item%1").arg(k));
            file(sub, QStringLiteral(".hidden")); // not counted inside either
            // Must come after the files are made, since adding an entry to a folder renews its
            // modification time.
            setModified(sub, 100.0 * (i + 1));
        }
        file(dir.path(), QStringLiteral("report.pdf"));
        file(dir.path(), QStringLiteral("photo.jpg"));
        // Hidden entries are neither listed nor counted.
        file(dir.path(), QStringLiteral(".secret.txt"));
        // With the offset 100000 this would be the newest subfolder of all if hidden ones were
        // listed.
        setModified(folder(dir.path(), QStringLiteral(".cache")), 100000);

        const SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        QCOMPARE(contents.folderCount, 13);
        QCOMPARE(contents.fileCount, 2);
        QCOMPARE(contents.subfolders.size(), 12);
        QStringList expected;
        // Newest first, from sub12 down to sub01. The oldest, sub00, is left out of the list but
        // is still in the count of 13.
        for (int i = 12; i >= 1; --i)
            expected.append(QStringLiteral("sub%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(names(contents.subfolders), expected);
        for (const auto& sub : contents.subfolders) {
            QCOMPARE(sub.url, urlOf(dir.filePath(sub.name)));
            // The expected count comes back out of the name: "sub07" gives 7, and 7 % 4 is 3.
            QCOMPARE(sub.itemCount, sub.name.mid(3).toInt() % 4);
        }
        QCOMPARE(contents.files.size(), 2);
        QVERIFY(!contents.isEmpty());
    }

    // A file's own date is the later of its modification and its birth, where a birth time is
    // known. The first part checks the limit of ten files, the second that a copy with an old time
    // counts as new.
    void tenNewestFilesByModificationOrBirth()
    {
        QTemporaryDir dir;
        // Made now, modified a year ago (a copy that kept its times): added now where the file
        // system knows birth times, else dated by its modification.
        const QString copied = file(dir.path(), QStringLiteral("copied.txt"));
        // Only the modification can be set back; the birth time stays at the moment the file was
        // made.
        setModified(copied, -365 * 86400.0);
        for (int i = 0; i < 12; ++i)
            setModified(file(dir.path(), QStringLiteral("later%1.txt").arg(i)), 3600.0 * (i + 1));

        const double now = InsightDate::now();
        const SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        // All 13 files are counted though ten are listed. The offsets run from one to twelve
        // hours, so the list goes from later11 down to later2, and later1, later0 and the copy
        // fall out.
        QCOMPARE(contents.fileCount, 13);
        QCOMPARE(contents.files.size(), 10);
        QCOMPARE(contents.files.first().name, QStringLiteral("later11.txt"));
        QCOMPARE(contents.files.first().date, modificationOf(dir.filePath(QStringLiteral("later11.txt"))));
        QCOMPARE(contents.files.last().name, QStringLiteral("later2.txt"));
        QCOMPARE(contents.files.first().url, urlOf(dir.filePath(QStringLiteral("later11.txt"))));

        // Among files of the same day the copy's birth decides where it ranks.
        QTemporaryDir single;
        setModified(file(single.path(), QStringLiteral("copied.txt")), -365 * 86400.0);
        // Read back from the disk rather than worked out, so that it matches to the last digit the
        // file system keeps.
        const double oldModification = modificationOf(single.filePath(QStringLiteral("copied.txt")));
        const SpreadContents one = SpreadContents::load(urlOf(single.path()));
        QCOMPARE(one.files.size(), 1);
        if (reportsBirthTime(single.path())) {
            // The birth time cannot be set, so the date is only compared with the moment noted
            // above, give or take a minute.
            QVERIFY2(
                qAbs(one.files.first().date - now) < 60, qPrintable(QString::number(one.files.first().date - now)));
        } else {
            QCOMPARE(one.files.first().date, oldModification);
        }
    }

    // The last use replaces a file's own date only when it is later. The list is read afresh once
    // it has been replaced or removed.
    void lastUseRanksRecentlyOpenedFiles()
    {
        QTemporaryDir dir;
        // Birth times are "now", so the stamps lie ahead of them to count.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString opened = file(dir.path(), QStringLiteral("opened.txt"));
        const QString edited = file(dir.path(), QStringLiteral("edited.txt"));
        const QString plain = file(dir.path(), QStringLiteral("plain.txt"));
        const QString newer = file(dir.path(), QStringLiteral("newer.txt"));
        // In hours ahead of now, the own dates are 0 for opened and plain, 1 for edited and 3 for
        // newer.
        setModified(edited, 3600);
        setModified(newer, 3 * 3600);
        // The entry for gone.txt names a file that is not in the folder. It must not add one,
        // although its use would be the latest.
        writeRecentlyUsed({
            { opened, now.addSecs(2 * 3600) },
            { newer, now.addSecs(1800) }, // older than its own date: keeps its own
            { dir.filePath(QStringLiteral("gone.txt")), now.addSecs(5 * 3600) },
        });

        SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        // Newer keeps its 3 hours, opened rises to 2 by its use, edited has 1 and plain none.
        QCOMPARE(names(contents.files), QStringList({ "newer.txt", "opened.txt", "edited.txt", "plain.txt" }));
        // The use is not merely a ranking aid: it is handed out as the file's date, exactly as
        // written.
        QCOMPARE(
            fileNamed(contents, QStringLiteral("opened.txt"))->date, InsightDate::fromDateTime(now.addSecs(2 * 3600)));
        QCOMPARE(fileNamed(contents, QStringLiteral("newer.txt"))->date, modificationOf(newer));

        // A new list (the desktop replaces the file) is read again.
        writeRecentlyUsed({ { plain, now.addSecs(6 * 3600) } });
        contents = SpreadContents::load(urlOf(dir.path()));
        // Plain now leads with 6 hours. Opened has lost its entry and falls back to its own date,
        // so nothing of the first list is left.
        QCOMPARE(names(contents.files), QStringList({ "plain.txt", "newer.txt", "edited.txt", "opened.txt" }));

        // And without a list every file keeps its own date.
        QFile::remove(RecentlyUsed::defaultFile());
        contents = SpreadContents::load(urlOf(dir.path()));
        QCOMPARE(names(contents.files).first(), QStringLiteral("newer.txt"));
    }

    // Uses are looked up only for the newest files by their own date, at most
    // SpreadContents::rankedFiles of them. A file beyond that number cannot rise, however lately
    // it was used.
    void onlyTheNewestFilesAreRankedByUse()
    {
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // One file too many, so that exactly the oldest, f000, lies outside.
        const int count = SpreadContents::rankedFiles + 1;
        for (int i = 0; i < count; ++i)
            setModified(file(dir.path(), QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))), 100.0 + i);
        // The oldest file lies outside the ranked ones: its later use is never looked at.
        writeRecentlyUsed({
            { dir.filePath(QStringLiteral("f000.txt")), now.addDays(2) },
            { dir.filePath(QStringLiteral("f001.txt")), now.addDays(1) },
        });
        const SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        QCOMPARE(contents.fileCount, count);
        // A use one day ahead beats all own dates, which end at 400 seconds.
        QCOMPARE(contents.files.first().name, QStringLiteral("f001.txt"));
        // Had its use two days ahead been looked at, f000 would be in first place.
        QVERIFY(!fileNamed(contents, QStringLiteral("f000.txt")));
        // The next is the file with the newest own date, offset 100 + 300. The name is fixed here
        // and holds as long as rankedFiles is 300.
        QCOMPARE(contents.files.at(1).name, QStringLiteral("f300.txt"));
    }

    // Decides what counts as a file and what as a folder where the file system alone does not
    // settle it: packages, links to folders, and links that lead nowhere.
    void packagesAndLinks()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        // A package is one item: a file.
        file(dir.path(), QStringLiteral("Tool.app/Contents/Info.plist"));
        setModified(folder(dir.path(), QStringLiteral("Real")), 500);
        // A link to a folder is a subfolder under its own name and dates, counted by its target.
        const QString target = folder(elsewhere.path(), QStringLiteral("Target"));
        file(target, QStringLiteral("a"));
        file(target, QStringLiteral("b"));
        file(target, QStringLiteral(".c"));
        // Much newer than Real. If the target's date were used, Shortcut would come first.
        setModified(target, 10000);
        const QString shortcut = dir.filePath(QStringLiteral("Shortcut"));
        link(target, shortcut);
        // The link's own time, below the 500 of Real, so it is listed second.
        setModified(shortcut, 200);
        // A dangling link is a file without a type, whatever its name says.
        const QString dangling = dir.filePath(QStringLiteral("gone.png"));
        link(elsewhere.filePath(QStringLiteral("missing.png")), dangling);
        setModified(dangling, 7200);

        const SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        // Real and Shortcut are the folders; Tool.app and the dangling link are the files.
        QCOMPARE(contents.folderCount, 2);
        QCOMPARE(contents.fileCount, 2);
        QCOMPARE(names(contents.subfolders), QStringList({ "Real", "Shortcut" }));
        const SpreadContents::Subfolder& linked = contents.subfolders.at(1);
        QCOMPARE(linked.url, urlOf(shortcut));
        // Counted through the link: a and b, without the hidden .c.
        QCOMPARE(linked.itemCount, 2);
        // The dangling link is two hours ahead and leads; the package has just been made.
        QCOMPARE(names(contents.files), QStringList({ "gone.png", "Tool.app" }));
        const SpreadContents::File& gone = contents.files.first();
        QCOMPARE(gone.url, urlOf(dangling));
        QCOMPARE(gone.date, modificationOf(dangling));
        QVERIFY(!gone.isPicture);
    }

    // A name that is not UTF-8 has no text of its own: the text put in its place would be the
    // address of another file (here one really named with U+FFFD), or of nothing. Such an item
    // is counted but never handed out; everything that is handed out names itself.
    void namesThatAreNotTextAreCountedButNeverHandedOut()
    {
        QTemporaryDir dir;
        // Kept as bytes, because a name that is not UTF-8 cannot pass through QString unchanged.
        const QByteArray root = QFile::encodeName(dir.path()) + '/';
        // QTemporaryDir removes by text, which names none of these.
        const auto remove = qScopeGuard([&] { std::filesystem::remove_all(root.toStdString()); });
        // Uses system calls, since Qt's file classes take their names as text. If open() fails it
        // gives -1 and close() then fails as well, so one check covers both.
        const auto make = [&](const QByteArray& name, bool isFolder) {
            const QByteArray path = root + name;
            if (isFolder)
                QVERIFY(::mkdir(path.constData(), 0755) == 0);
            else
                QVERIFY(::close(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0);
        };
        // A lone byte E9 is not valid UTF-8. Decoding puts U+FFFD in its place, which gives
        // exactly the name of the next file, so the two can only be told apart by their bytes.
        make("caf\xE9.txt", false);
        make("caf\xEF\xBF\xBD.txt", false); // "caf\uFFFD.txt", a real name
        make("plain.txt", false);
        make("Dossier \xE9t\xE9", true);
        make("Dossier \xEF\xBF\xBDt\xEF\xBF\xBD", true);
        // A link whose name is not UTF-8, to a folder elsewhere: a folder, not a file.
        QTemporaryDir elsewhere;
        // This link leads to a file and the next one to a folder. Neither has a name that is text,
        // so they show up in the counts alone.
        QVERIFY(::symlink(QFile::encodeName(dir.path() + "/plain.txt").constData(), (root + "bad\xFFlink").constData())
            == 0);
        QVERIFY(::symlink(QFile::encodeName(elsewhere.path()).constData(), (root + "bad\xFE").constData()) == 0);

        const SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        QStringList handedOut;
        const auto check = [&](const QUrl& url, const QString& name) {
            // The address names the very entry shown, by the file system's own bytes.
            const QByteArray encoded = QFile::encodeName(url.toLocalFile());
            // The same address twice would mean that an unnameable item was handed out under its
            // neighbour's name.
            QVERIFY2(!handedOut.contains(url.toLocalFile()), qPrintable(url.toString()));
            handedOut.append(url.toLocalFile());
            QCOMPARE(QFile::decodeName(encoded), url.toLocalFile());
            // Address and name must both lead back to the same bytes below the folder.
            QCOMPARE(encoded, root + QFile::encodeName(name));
            struct stat st { };
            QVERIFY2(::lstat(encoded.constData(), &st) == 0, encoded.constData());
        };
        for (const auto& sub : contents.subfolders)
            check(sub.url, sub.name);
        for (const auto& file : contents.files)
            check(file.url, file.name);
        QCOMPARE(names(contents.subfolders), QStringList({ QStringLiteral("Dossier \uFFFDt\uFFFD") }));
        QCOMPARE(QSet<QString>(handedOut.begin(), handedOut.end()).size(), handedOut.size());
        QStringList files = names(contents.files);
        // The files were made at nearly the same moment, so their order by date is not certain.
        files.sort();
        QCOMPARE(files, QStringList({ QStringLiteral("caf\uFFFD.txt"), QStringLiteral("plain.txt") }));
        // Counted all the same, by the kind of what they are (a link by its target's).
        QCOMPARE(contents.folderCount, 3);
        // The files are the two "caf" names, plain.txt and the link to it. The three folders are
        // the two "Dossier" names and the link to a folder.
        QCOMPARE(contents.fileCount, 4);
    }

    // Each row is a name, what it links to if anything, and the two flags expected for it. An
    // empty target means a plain file.
    void kinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkTarget"); // a file elsewhere the entry links to, or none
        QTest::addColumn<bool>("isPicture");
        QTest::addColumn<bool>("isMovie");
        QTest::newRow("photo") << "photo.jpg" << QString() << true << false;
        QTest::newRow("vector picture") << "logo.svg" << QString() << true << false;
        // A movie counts as a picture too, so both flags are set. Code that wants still pictures
        // only has to look at isMovie as well.
        QTest::newRow("movie") << "clip.mp4" << QString() << true << true;
        QTest::newRow("matroska movie") << "film.mkv" << QString() << true << true;
        QTest::newRow("audio") << "song.mp3" << QString() << false << false;
        // The sound-only relative of .mkv: the extension separates them, and this one sets neither
        // flag.
        QTest::newRow("matroska audio") << "album.mka" << QString() << false << false;
        QTest::newRow("document") << "notes.pdf" << QString() << false << false;
        QTest::newRow("no extension") << "README" << QString() << false << false;
        // The link's name has no extension, so the kind can only come from the name of its target.
        QTest::newRow("link to a picture") << "linked"
                                           << "photo.png" << true << false;
        // The opposite case: the link ends in .png, but the target is a text file and decides.
        QTest::newRow("link named as a picture") << "looks.png"
                                                 << "notes.txt" << false << false;
    }

    // Runs once for each row of kinds_data(), each time with a folder holding that single entry.
    void kinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, linkTarget);
        QFETCH(bool, isPicture);
        QFETCH(bool, isMovie);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        // Not real content: kinds come from names alone, the files are never opened.
        if (linkTarget.isEmpty())
            file(dir.path(), name, "not what the name says");
        else
            link(file(elsewhere.path(), linkTarget), dir.filePath(name));
        const SpreadContents contents = SpreadContents::load(urlOf(dir.path()));
        QCOMPARE(contents.files.size(), 1);
        QCOMPARE(contents.files.first().name, name);
        QCOMPARE(contents.files.first().isPicture, isPicture);
        QCOMPARE(contents.files.first().isMovie, isMovie);
    }

    // Four kinds of address that cannot be listed. The last has no relative path, since it is not
    // built from the temporary folder.
    void unlistable_data()
    {
        QTest::addColumn<QString>("relative"); // below a temporary folder
        QTest::addColumn<bool>("local");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("a file") << "file.txt" << true;
        QTest::newRow("no permission") << "locked" << true;
        QTest::newRow("not a local URL") << "" << false;
    }

    // A folder that cannot be listed gives the same result as an empty one, with no error of its
    // own. Callers cannot tell the two apart from the contents.
    void unlistable()
    {
        QFETCH(QString, relative);
        QFETCH(bool, local);
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral("file.txt"));
        // Made for every row, though only one asks for it. Its permissions are given back at the
        // end so that the temporary folder can be removed.
        const QString locked = folder(dir.path(), QStringLiteral("locked"));
        file(locked, QStringLiteral("inside.txt"));
        ::chmod(QFile::encodeName(locked).constData(), 0);
        // Permission bits do not stop root, so the folder would be listed and the comparison would
        // fail.
        if (relative == QLatin1String("locked") && ::geteuid() == 0)
            QSKIP("root reads every folder");
        const QUrl url = local ? urlOf(dir.filePath(relative)) : QUrl(QStringLiteral("https://example.org/folder"));
        QCOMPARE(SpreadContents::load(url), SpreadContents());
        QCOMPARE(SpreadContents::visibleItemCount(url), 0);
        ::chmod(QFile::encodeName(locked).constData(), 0700);
    }

    // Counts entries without looking at what they are: a.txt, sub and the dangling link make
    // three, while .hidden and .git are left out.
    void visibleItemCount()
    {
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral("a.txt"));
        file(dir.path(), QStringLiteral(".hidden"));
        folder(dir.path(), QStringLiteral("sub"));
        folder(dir.path(), QStringLiteral(".git"));
        link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling")));
        QCOMPARE(SpreadContents::visibleItemCount(urlOf(dir.path())), 3);
        QCOMPARE(SpreadContents::visibleItemCount(urlOf(dir.filePath(QStringLiteral("sub")))), 0);
    }

    // The folder is read on a pool thread, but the callback runs on the thread of the context
    // object, here the test's own. It may therefore write to local variables without a lock.
    void loaderDeliversOnTheContextThread()
    {
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral("a.txt"));
        folder(dir.path(), QStringLiteral("sub"));
        // Declared before the loader and so destroyed after it: the pool must outlive the loader
        // that uses it.
        QThreadPool pool;
        SpreadContentsLoader loader(&pool);
        QObject context;
        std::optional<SpreadContents> result;
        QUrl resultFolder;
        QThread* thread = nullptr;
        loader.load(urlOf(dir.path()), &context, [&](const QUrl& folder, const SpreadContents& contents) {
            resultFolder = folder;
            result = contents;
            thread = QThread::currentThread();
        });
        // Nothing can have been delivered yet, because the event loop has not run. The request
        // stays pending until its answer is handed over, even if the reading has already finished.
        QVERIFY(loader.isLoading());
        QCOMPARE(loader.pendingFolder(), urlOf(dir.path()));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(thread, QThread::currentThread());
        QCOMPARE(resultFolder, urlOf(dir.path()));
        // The loader adds nothing of its own to the result: it equals a direct load of the same
        // folder.
        QCOMPARE(*result, SpreadContents::load(urlOf(dir.path())));
        QVERIFY(!loader.isLoading());
    }

    // A loader has one request at a time. A new one takes the place of the old, whose answer is
    // then dropped even if its work was already under way.
    void newerRequestReplacesOlder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        // Many files keep the first load busy for longer, so it may still be running when the
        // second request arrives.
        for (int i = 0; i < 200; ++i)
            file(first.path(), QStringLiteral("f%1").arg(i));
        file(second.path(), QStringLiteral("only.txt"));
        QThreadPool pool;
        SpreadContentsLoader loader(&pool);
        QObject context;
        QList<QUrl> delivered;
        auto done = [&](const QUrl& folder, const SpreadContents&) { delivered.append(folder); };
        loader.load(urlOf(first.path()), &context, done);
        loader.load(urlOf(second.path()), &context, done);
        QCOMPARE(loader.pendingFolder(), urlOf(second.path()));
        QTRY_COMPARE(delivered.size(), 1);
        // Waits out the first load and then handles whatever it may have posted. Without both
        // steps, a late second answer would come only after the final comparison.
        pool.waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(delivered, QList<QUrl> { urlOf(second.path()) });
    }

    // Callers may set up their own state after load() and count on the callback not having run by
    // then.
    void neverAnswersInsideTheRequest()
    {
        // Loads that end at once (nothing to list) race the caller: the answer must still come
        // from the event loop, after load() has returned.
        SpreadContentsLoader loader;
        QObject context;
        // True only while load() is on the stack; the callback looks at it to find out where it
        // was called from.
        bool inside = false;
        bool answeredInside = false;
        int answers = 0;
        // A race shows up only now and then, so one round would prove little.
        for (int i = 0; i < 1000; ++i) {
            inside = true;
            loader.load(QUrl(QStringLiteral("https://example.org/%1").arg(i)), &context,
                [&](const QUrl&, const SpreadContents&) {
                    answeredInside = answeredInside || inside;
                    ++answers;
                });
            inside = false;
            QDeadlineTimer deadline(5000);
            // Waits for the answer of this round before the next request, which would otherwise
            // replace it. After five seconds the round is given up, and the total below falls
            // short.
            while (answers <= i && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Exactly one answer for each request: a lost one and a doubled one would both change the
        // sum.
        QCOMPARE(answers, 1000);
        QVERIFY(!answeredInside);
    }

    // Three ways for a request to lose its receiver: it is cancelled, the context object is
    // deleted, or the loader is destroyed. None of them may lead to a callback.
    void cancelledOrOrphanedRequestsDeliverNothing()
    {
        QTemporaryDir dir;
        file(dir.path(), QStringLiteral("a.txt"));
        QThreadPool pool;
        // Lives outside the three blocks, so that even a callback arriving late would have a valid
        // variable to count in.
        int delivered = 0;
        {
            SpreadContentsLoader loader(&pool);
            QObject context;
            loader.load(urlOf(dir.path()), &context, [&](const QUrl&, const SpreadContents&) { ++delivered; });
            loader.cancel();
            QVERIFY(!loader.isLoading());
            // The order matters: first the worker ends, then its posted answer, if there is one,
            // gets its chance to be delivered. Only after both does a count of zero mean anything.
            pool.waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(delivered, 0);
        }
        {
            SpreadContentsLoader loader(&pool);
            // On the heap, so that it can be deleted between the request and the answer.
            auto* context = new QObject;
            loader.load(urlOf(dir.path()), context, [&](const QUrl&, const SpreadContents&) { ++delivered; });
            // The event loop has not run since the request, so the answer cannot have come before
            // the deletion.
            delete context;
            pool.waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(delivered, 0);
        }
        {
            // The loader itself goes away first.
            QObject context;
            {
                SpreadContentsLoader loader(&pool);
                // The loader is destroyed at the end of this inner block, possibly while the pool
                // is still reading. The pool and the context live on, so only the loader's end can
                // hold the answer back.
                loader.load(urlOf(dir.path()), &context, [&](const QUrl&, const SpreadContents&) { ++delivered; });
            }
            pool.waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(delivered, 0);
        }
    }
};

// An event loop is all these tests need, so they run without a GUI application and without a
// display.
QTEST_GUILESS_MAIN(TestSpreadContents)
#include "tst_SpreadContents.moc"
