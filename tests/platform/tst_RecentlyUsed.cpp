/*
 * Feeds hand-built recently-used lists to RecentlyUsed and checks what comes out. The helpers
 * build the XML: bookmark() makes one element and xbel() wraps a run of them in a root. read()
 * takes it from a file and parse() from bytes, and the entries they return go on to
 * recentFolders() and folderUses(). Ages are counted back from one fixed instant, which is also
 * handed to folderUses(), so the expected times are exact however long the run takes.
 */
#include "platform/RecentlyUsed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Taken once for the whole run: a fresh clock reading in each test would differ by some
// milliseconds from the stamps it is compared with.
const QDateTime now = QDateTime::currentDateTimeUtc();

QString stamp(const QDateTime& when)
{
    // Milliseconds are kept because the tests compare toMSecsSinceEpoch() values; whole seconds
    // would lose up to 999 ms on the way through the file.
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// One bookmark of a recently-used list; the stamp is used for added, modified, visited and
// the application's last use alike.
QString bookmark(const QString& href, const QDateTime& when, const QString& mime = QStringLiteral("text/plain"),
    int count = 1, const QString& exec = QStringLiteral("&apos;gedit %u&apos;"))
{
    const QString s = stamp(when);
    // The four strings are filled in by one arg() call, so text brought in by one of them is not
    // searched for the next marker. The count then takes %5, the lowest marker left. A "%u" in
    // exec or "%E9" in href survives because no digit follows the percent sign.
    return QStringLiteral("  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
                          "    <info><metadata owner=\"http://freedesktop.org\">\n"
                          "      <mime:mime-type type=\"%3\"/>\n"
                          "      <bookmark:applications>\n"
                          "        <bookmark:application name=\"app\" exec=\"%4\" modified=\"%2\" count=\"%5\"/>\n"
                          "      </bookmark:applications>\n"
                          "    </metadata></info>\n"
                          "  </bookmark>\n")
        .arg(href, s, mime, exec)
        .arg(count);
}

QString xbel(const QString& bookmarks)
{
    // The root must bind the bookmark and mime prefixes used by bookmark(); a namespace-aware XML
    // reader rejects an element whose prefix is undeclared.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xbel version=\"1.0\"\n"
                          "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                          "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n")
        + bookmarks + QStringLiteral("</xbel>\n");
}

QStringList paths(const QList<RecentlyUsed::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.path);
    return out;
}

} // namespace

class TestRecentlyUsed : public QObject {
    Q_OBJECT

private slots:
    void readsEntries();
    void stampForms_data();
    void stampForms();
    void badFilesGiveNothing_data();
    void badFilesGiveNothing();
    void commandLinesAreNeverRun();
    void recentFoldersNewestFirst();
    void folderUsesAggregateParents();
    void oldStampsAreLeftOut();
    void countsSaturate();
};

void TestRecentlyUsed::readsEntries()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("recently-used.xbel"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two of the four must be dropped: the https address is no local file, and %E9 decodes to a
    // lone byte that is not valid UTF-8.
    f.write(xbel(bookmark("file:///home/ann/Docs/a.txt", now.addDays(-1), "text/plain", 3)
        + bookmark("file:///home/ann/Photos", now.addDays(-2), "inode/directory", 2)
        + bookmark("https://example.org/page", now) + bookmark("file:///home/ann/caf%E9.txt", now))
                .toUtf8());
    // Closing flushes the buffered text; read() opens the file by its name and could otherwise
    // find it incomplete.
    f.close();

    const QList<RecentlyUsed::Entry> entries = RecentlyUsed::read(file);
    QCOMPARE(paths(entries), (QStringList { "/home/ann/Docs/a.txt", "/home/ann/Photos" }));
    QCOMPARE(entries.at(0).isDirectory, false);
    QCOMPARE(entries.at(1).isDirectory, true);
    QCOMPARE(entries.at(0).count, 3);
    // The four stamps are equal here, yet all are kept: an entry does not merge duplicates.
    QCOMPARE(entries.at(0).stamps.size(), 4); // added, modified, visited, the application's use
    QCOMPARE(entries.at(0).latest().toMSecsSinceEpoch(), now.addDays(-1).toMSecsSinceEpoch());

    QVERIFY(RecentlyUsed::read(dir.filePath(QStringLiteral("missing.xbel"))).isEmpty());
}

void TestRecentlyUsed::stampForms_data()
{
    QTest::addColumn<QString>("text");
    // The column is qint64, so the rows cast their -1: QTest checks the type of each value against
    // its column and does not convert.
    QTest::addColumn<qint64>("msecs"); // -1: no stamp
    const qint64 base = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("whole seconds") << "2024-05-01T10:20:30Z" << base;
    QTest::newRow("microseconds") << "2024-05-01T10:20:30.123456Z" << base + 123;
    // The fraction is read as a decimal, not as a number of milliseconds: ".5" is 500 ms, not 5.
    QTest::newRow("tenths") << "2024-05-01T10:20:30.5Z" << base + 500;
    // 12:20:30 at two hours ahead of UTC is 10:20:30 UTC, the same instant as base.
    QTest::newRow("with an offset") << "2024-05-01T12:20:30+02:00" << base;
    QTest::newRow("no date") << "-1" << qint64(-1);
    QTest::newRow("bad month") << "2024-13-01T10:20:30Z" << qint64(-1);
    QTest::newRow("bad hour") << "2024-05-01T25:20:30Z" << qint64(-1);
    QTest::newRow("letters") << "20x4-05-01T10:20:30Z" << qint64(-1);
}

void TestRecentlyUsed::stampForms()
{
    QFETCH(QString, text);
    QFETCH(qint64, msecs);
    // The element carries only "added", with no other stamp and no application, so the number of
    // stamps found depends on this one text.
    const QString xml = xbel(QStringLiteral("<bookmark href=\"file:///home/ann/a\" added=\"%1\"/>").arg(text));
    const auto entries = RecentlyUsed::parse(xml.toUtf8());
    QCOMPARE(entries.size(), 1);
    // An unreadable stamp costs only the stamp. The entry itself stays, as the size check above
    // has already shown.
    if (msecs < 0) {
        QVERIFY(entries.first().stamps.isEmpty());
        return;
    }
    QCOMPARE(entries.first().stamps.size(), 1);
    QCOMPARE(entries.first().stamps.first().toMSecsSinceEpoch(), msecs);
}

void TestRecentlyUsed::badFilesGiveNothing_data()
{
    QTest::addColumn<QString>("content");
    const QString good = bookmark("file:///home/ann/Photos", now, "inode/directory");
    // The last 40 characters are the closing xbel line (8), the closing bookmark line (14) and 18
    // of the line before, so the text ends just after the "<" of the metadata end tag. The first
    // bookmark is still whole, but it must not be returned from a broken file.
    QTest::newRow("cut short") << xbel(good + good).left(xbel(good + good).size() - 40);
    QTest::newRow("unclosed tag") << xbel(good + "<bookmark href=\"file:///x\">");
    QTest::newRow("not XML") << "recently used: /home/ann/Photos";
    QTest::newRow("another root") << "<html>" + good + "</html>";
    QTest::newRow("empty") << "";
}

void TestRecentlyUsed::badFilesGiveNothing()
{
    QFETCH(QString, content);
    QVERIFY(RecentlyUsed::parse(content.toUtf8()).isEmpty());
}

void TestRecentlyUsed::commandLinesAreNeverRun()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("ran"));
    // If this command were run it would create the marker file, so the marker's absence is the
    // evidence. The quotes are written as entities because bookmark() puts the text into an XML
    // attribute unescaped.
    const QString exec = QStringLiteral("sh -c &apos;touch %1&apos;").arg(marker);
    const QString file = dir.filePath(QStringLiteral("recently-used.xbel"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(xbel(bookmark("file:///home/ann/Photos", now, "inode/directory", 1, exec)
        + bookmark("file:///home/ann/a.sh", now, "application/x-shellscript", 1, exec))
                .toUtf8());
    f.close();

    const auto entries = RecentlyUsed::read(file);
    QCOMPARE(entries.size(), 2);
    RecentlyUsed::recentFolders(entries);
    RecentlyUsed::folderUses(entries, now);
    // A process started in the background would need a moment to create the marker; checking at
    // once could miss it.
    QTest::qWait(100);
    QVERIFY(!QFile::exists(marker));
}

void TestRecentlyUsed::recentFoldersNewestFirst()
{
    QString bookmarks;
    // 25 folders, the newest last in the file; one of them listed twice; a file among them.
    for (int i = 0; i < 25; ++i)
        bookmarks += bookmark(
            QStringLiteral("file:///home/ann/F%1").arg(i), now.addSecs(-3600 * (25 - i)), "inode/directory");
    // F24 already stands in the list at one hour old. If the duplicate were kept, it would take
    // the second place, where F23 is expected.
    bookmarks += bookmark("file:///home/ann/F24", now.addSecs(-10), "inode/directory");
    // The newest entry of all is a plain file. It must neither appear nor bring in its parent
    // /home/ann, unlike in folderUses(), where a file counts for its folder.
    bookmarks += bookmark("file:///home/ann/newest.txt", now);
    const auto entries = RecentlyUsed::parse(xbel(bookmarks).toUtf8());

    const QStringList recent = RecentlyUsed::recentFolders(entries);
    // There are 25 distinct folders and the default limit is 20, so the list runs from F24 down to
    // F5 and the five oldest fall off.
    QCOMPARE(recent.size(), 20);
    QCOMPARE(recent.first(), "/home/ann/F24");
    QCOMPARE(recent.at(1), "/home/ann/F23");
    QCOMPARE(recent.last(), "/home/ann/F5");
    QCOMPARE(
        RecentlyUsed::recentFolders(entries, 3), (QStringList { "/home/ann/F24", "/home/ann/F23", "/home/ann/F22" }));
}

void TestRecentlyUsed::folderUsesAggregateParents()
{
    const QString bookmarks = bookmark("file:///home/ann/Docs/a.txt", now.addDays(-1), "text/plain", 3)
        + bookmark("file:///home/ann/Docs/b.txt", now.addDays(-1).addSecs(60), "text/plain", 4)
        + bookmark("file:///home/ann/Docs/c.txt", now.addDays(-5), "text/plain", 1)
        + bookmark("file:///home/ann/Docs", now.addDays(-20), "inode/directory", 2)
        + bookmark("file:///home/ann/Photos/Trip", now.addSecs(-3600), "inode/directory", 1)
        + bookmark("file:///home/ann/Photos/x.jpg", now.addDays(-3), "image/jpeg", 1);
    // A file counts as a use of its parent folder and a folder as a use of itself, so these six
    // bookmarks come down to three folders.
    const auto uses = RecentlyUsed::folderUses(RecentlyUsed::parse(xbel(bookmarks).toUtf8()), now);

    QCOMPARE(uses.size(), 3);
    // Newest first: Trip (an hour ago), Docs (a day ago), Photos (three days ago).
    QCOMPARE(uses.at(0).path, "/home/ann/Photos/Trip");
    QCOMPARE(uses.at(1).path, "/home/ann/Docs");
    QCOMPARE(uses.at(2).path, "/home/ann/Photos"); // the parent of x.jpg, not of Trip
    const auto& docs = uses.at(1);
    // The three files in Docs add 3, 4 and 1, and the bookmark of Docs itself adds 2, which makes
    // 10.
    QCOMPARE(docs.useCount, 3 + 4 + 1 + 2);
    QCOMPARE(docs.lastUsed->toMSecsSinceEpoch(), now.addDays(-1).addSecs(60).toMSecsSinceEpoch());
    // One date per day of use: a and b share their day.
    QCOMPARE(docs.days.size(), 3);
    // The days run newest first, and a day is represented by its latest use: b.txt, 60 seconds
    // after a.txt.
    QCOMPARE(docs.days.first().toMSecsSinceEpoch(), now.addDays(-1).addSecs(60).toMSecsSinceEpoch());

    QCOMPARE(RecentlyUsed::folderUses(RecentlyUsed::parse(xbel(bookmarks).toUtf8()), now, 60, 1).size(), 1);
}

void TestRecentlyUsed::oldStampsAreLeftOut()
{
    // Old was last used 70 days ago and must vanish despite its count of 9. Docs in the test above
    // keeps its use of 20 days ago, so the default cut-off lies between the two.
    const QString bookmarks = bookmark("file:///home/ann/Old/a.txt", now.addDays(-70), "text/plain", 9)
        + bookmark("file:///home/ann/Mixed/a.txt", now.addDays(-90), "text/plain", 1)
        + bookmark("file:///home/ann/Mixed/b.txt", now.addDays(-2), "text/plain", 1);
    const auto uses = RecentlyUsed::folderUses(RecentlyUsed::parse(xbel(bookmarks).toUtf8()), now);
    QCOMPARE(uses.size(), 1);
    QCOMPARE(uses.first().path, "/home/ann/Mixed");
    // Mixed stays for its use two days ago, while the one 90 days back adds no day.
    QCOMPARE(uses.first().days.size(), 1);
}

// Generates a main() with a QCoreApplication, so no display is needed. The test defined below it
// still runs, because QTest finds the slots through the class's meta-object.
QTEST_GUILESS_MAIN(TestRecentlyUsed)

// Counts come from other programs' files: their sums stop at the largest count, never
// wrapping to a negative one.
void TestRecentlyUsed::countsSaturate()
{
    const int most = std::numeric_limits<int>::max();
    QString twice = bookmark("file:///home/ann/Docs/a.txt", now.addDays(-1), "text/plain", most);
    const QString application = QStringLiteral("<bookmark:application name=\"app\"");
    // Adds a second application to the same bookmark, so the sum within one entry is already
    // 2147483647 + 2147483647, which would wrap to -2 in 32 bits.
    twice.replace(QStringLiteral("</bookmark:applications>"),
        application + QStringLiteral(" exec=\"x\" modified=\"%1\" count=\"%2\"/>\n</bookmark:applications>")
                          .arg(stamp(now.addDays(-1)))
                          .arg(most));
    // The second file lies in the same folder, so folderUses() has to add two counts that are each
    // at the maximum already.
    const QString bookmarks = twice + bookmark("file:///home/ann/Docs/b.txt", now.addDays(-2), "text/plain", most);
    const auto entries = RecentlyUsed::parse(xbel(bookmarks).toUtf8());
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).count, most);
    const auto uses = RecentlyUsed::folderUses(entries, now);
    QCOMPARE(uses.size(), 1);
    QCOMPARE(uses.at(0).useCount, most);
}
#include "tst_RecentlyUsed.moc"
