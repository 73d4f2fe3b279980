/*
 * Exercises the drag helpers without a real drag: each test builds mime data or a URL list by
 * hand, passes it to DragSupport or DragReading, and checks what comes out. Payload tests look at
 * what a drag from the app offers; reading tests look at what is kept from a foreign one, down to
 * the bytes of a URL and the number of times the source is asked. Paths that must exist are
 * created in one temporary folder shared by the tests. Loader results are checked right after the
 * call, so the callbacks must run before the loader returns.
 */
#include "model/DragSupport.h"
#include "model/DropInfo.h"
#include "platform/Files.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Data as another program's drag offers it: each reading asks the source again (on X11 a
// round trip that waits up to seconds for a source that does not answer), so each is counted.
class ForeignDragData : public QMimeData {
public:
    explicit ForeignDragData(QByteArray uriList)
        : m_uriList(std::move(uriList))
    {
    }
    QStringList formats() const override { return { QStringLiteral("text/uri-list") }; }
    // Asking which formats exist does not raise the counter; only fetching the list does.
    bool hasFormat(const QString& format) const override { return formats().contains(format); }
    // Mutable because the fetch that raises it is a const override.
    mutable int listReadings = 0;

protected:
    // The base class's getters fetch their data through here, as nothing is stored with setData or
    // setUrls. That includes text(), which can fall back to the URL list when there is no plain
    // text, so a stray text() call may count as a reading too.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        // The raw bytes are returned whatever type is wanted; QMimeData itself turns them into a
        // list of URLs.
        Q_UNUSED(type);
        if (format != QLatin1String("text/uri-list"))
            return {};
        ++listReadings;
        return m_uriList;
    }

private:
    QByteArray m_uriList;
};

// The temporary folder lives as long as this object, so what one test or data row creates is still
// there for the next. The names "missing" and "gone" must therefore never be created: tests rely
// on them not existing.
class TestDragSupport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Succeeds as well when the folder is already there, so data rows may reuse a name.
    QString makeFolder(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // The file is closed, and its byte written out, when the local QFile goes out of scope, before
    // the caller sees the path.
    QString makeFile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return path;
    }
    static std::unique_ptr<QMimeData> withUrls(const QList<QUrl>& urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

private slots:
    void aTileCarriesItsFolder()
    {
        FolderItem folder = FolderItem::make(makeFolder(QStringLiteral("Plans 2025")));
        folder.alias = QStringLiteral("Plans");
        // The payload comes back as a raw pointer that the caller owns here; in this test the
        // unique_ptr frees it.
        std::unique_ptr<QMimeData> data(DragSupport::folderPayload(folder));
        // The folder itself, by its name on disk: the alias is the library's business.
        QCOMPARE(data->urls(), QList<QUrl> { QUrl::fromLocalFile(folder.path) });
        QVERIFY(data->urls().first().toLocalFile().endsWith(QLatin1String("/Plans 2025")));
        QVERIFY(!data->hasFormat(QStringLiteral("text/plain")));
        // QMimeData::text() may make text out of URLs, so a missing text/plain format is not
        // enough: loadString must also stay silent for a dragged folder.
        bool calledWithText = false;
        DragSupport::loadString(data.get(), [&](const QString&) { calledWithText = true; });
        QVERIFY(!calledWithText);
    }

    void aCardCarriesItsNameAndIdentifier()
    {
        Theme theme;
        theme.id = QUuid::createUuid();
        theme.name = QStringLiteral("Photos & Films");
        std::unique_ptr<QMimeData> data(DragSupport::themePayload(theme));
        QCOMPARE(data->text(), theme.name);
        QVERIFY(!data->hasUrls());
        // The identifier is read back from the payload itself, apart from the name, which travels
        // as plain text.
        QCOMPARE(DragSupport::themeID(data.get()), std::optional<QUuid>(theme.id));

        QMimeData plain;
        plain.setText(QStringLiteral("Photos"));
        QCOMPARE(DragSupport::themeID(&plain), std::nullopt);
        // Now the format is present but its content does not parse, which must give no identifier
        // rather than a null one.
        plain.setData(QString::fromLatin1(DragSupport::themeIDFormat), "not an identifier");
        QCOMPARE(DragSupport::themeID(&plain), std::nullopt);
    }

    void ourDragsNeverOfferAMove()
    {
        QCOMPARE(DragSupport::outgoingActions(), Qt::CopyAction | Qt::LinkAction);
        // A move on offer would let the receiving program take the folder away from where it is.
        QVERIFY(!(DragSupport::outgoingActions() & Qt::MoveAction));
    }

    // What another program's drag is told: the operation a drop would have when the source
    // offers it, else a copy or a link; a source that offers neither (only a move) is refused,
    // whatever operation the target has in mind.
    void whatAnotherProgramIsTold_data()
    {
        // The columns are plain ints so that rows can combine actions with a bitwise or; the test
        // casts them back to Qt's types.
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("told");
        const int copy = Qt::CopyAction, move = Qt::MoveAction, link = Qt::LinkAction, none = Qt::IgnoreAction;
        QTest::newRow("copy or move, a copy") << (copy | move) << copy << copy;
        QTest::newRow("copy or move, a move") << (copy | move) << move << move;
        QTest::newRow("copy, move or link, a move") << (copy | move | link) << move << move;
        QTest::newRow("only copy, a move") << copy << move << copy;
        // The copy is wanted but not offered, so the fallback applies: no copy on offer, then the
        // link.
        QTest::newRow("link or move, a copy") << (link | move) << copy << link;
        QTest::newRow("link or move, a move") << (link | move) << move << move;
        // Wanted and offered agree here, yet the answer is a refusal. The row above also offers a
        // link, and that alone makes the move acceptable.
        QTest::newRow("only move, a move") << move << move << none;
        QTest::newRow("only move, a copy") << move << copy << none;
    }
    void whatAnotherProgramIsTold()
    {
        QFETCH(int, offered);
        QFETCH(int, operation);
        QFETCH(int, told);
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(makeFile(QStringLiteral("a.txt"))) });
        QDropEvent drop(QPointF(5, 5), Qt::DropActions(offered), &data, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(DragSupport::acceptedAction(drop, Qt::DropAction(operation)), Qt::DropAction(told));
        DragSupport::accept(drop, Qt::DropAction(operation));
        QCOMPARE(drop.isAccepted(), told != Qt::IgnoreAction);
        // A refused drop carries out no action, so its dropAction is left unchecked.
        if (drop.isAccepted())
            QCOMPARE(drop.dropAction(), Qt::DropAction(told));
    }

    // Loading keeps the URL's bytes (never through text), so that nothing downstream reads
    // another name, and a name the reading refuses stays refused.
    void loadingKeepsTheBytes_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("escaped space") << QByteArray("file:///tmp/a%20b.txt");
        QTest::newRow("percent sign") << QByteArray("file:///tmp/100%25.txt");
        QTest::newRow("UTF-8") << QByteArray("file:///tmp/caf%C3%A9");
        // The byte FF never occurs in UTF-8: decoding it to a QString would put a replacement
        // character in its place and so name another file.
        QTest::newRow("not UTF-8") << QByteArray("file:///tmp/bad%FF.txt");
        // C0 AF is a two-byte spelling of 2F, the slash; a lenient decoder would turn one name
        // into a folder and a file.
        QTest::newRow("overlong slash") << QByteArray("file:///tmp/a%C0%AFb");
        // Cut at the zero byte, as a C string would be, this path would become /tmp/a.
        QTest::newRow("NUL") << QByteArray("file:///tmp/a%00/b");
    }
    void loadingKeepsTheBytes()
    {
        QFETCH(QByteArray, url);
        const QUrl parsed = QUrl::fromEncoded(url);
        QVERIFY(parsed.isValid());
        auto data = withUrls({ parsed });
        QList<QUrl> loaded;
        DragSupport::loadFileURLs(data.get(), [&](const QList<QUrl>& urls) { loaded = urls; });
        QCOMPARE(loaded.size(), 1);
        // Compared fully encoded, since two different byte sequences can look the same once
        // decoded.
        QCOMPARE(loaded.at(0).path(QUrl::FullyEncoded), parsed.path(QUrl::FullyEncoded));
        // Both sides must agree also where localPath refuses the name.
        QCOMPARE(Files::localPath(loaded.at(0)), Files::localPath(parsed));
    }

    void loadingURLs_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("/tmp/a b");
        const QString b = QStringLiteral("/tmp/c");
        QTest::newRow("two files") << QList<QUrl> { QUrl::fromLocalFile(a), QUrl::fromLocalFile(b) }
                                   << QStringList { a, b };
        QTest::newRow("web address ignored") << QList<QUrl> { QUrl(QStringLiteral("https://example.org/x")),
            QUrl::fromLocalFile(b) } << QStringList { b };
        QTest::newRow("localhost made plain")
            << QList<QUrl> { QUrl(QStringLiteral("file://localhost/tmp/c")) } << QStringList { b };
        // The file is on another host, so nothing is usable, but the callback still comes, with an
        // empty list.
        QTest::newRow("only foreign") << QList<QUrl> { QUrl(QStringLiteral("file://nas/tmp/c")) } << QStringList {};
    }
    void loadingURLs()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, expected);
        auto data = withUrls(urls);
        int calls = 0;
        QStringList received;
        DragSupport::loadFileURLs(data.get(), [&](const QList<QUrl>& loaded) {
            ++calls;
            for (const QUrl& url : loaded) {
                // With a host left in place, toLocalFile would give a network path such as
                // //nas/tmp/c.
                QCOMPARE(url.host(), QString());
                received.append(url.toLocalFile());
            }
        });
        // Exactly once whenever a URL was there, even when none was usable.
        QCOMPARE(calls, 1);
        QCOMPARE(received, expected);
    }

    // Reading another program's drag asks it for its list once, whatever is made of it.
    void anotherProgramsListIsReadOnce()
    {
        const QString folder = makeFolder(QStringLiteral("Read once"));
        const QString file = makeFile(QStringLiteral("read once.txt"));
        // The lines end in CR LF, as the text/uri-list format asks. Of the three entries, two are
        // files and one of those is a folder.
        const QByteArray list = QUrl::fromLocalFile(folder).toEncoded() + "\r\n" + QUrl::fromLocalFile(file).toEncoded()
            + "\r\nhttps://example.org/page\r\n";

        ForeignDragData data(list);
        const DragReading reading = DragReading::of(&data);
        QCOMPARE(data.listReadings, 1);
        QVERIFY(reading.hasURLs);
        QCOMPARE(reading.fileURLs.size(), 2);
        QCOMPARE(reading.folders.size(), 1);
        QCOMPARE(reading.folders.first().toLocalFile(), folder);

        // A fresh source for each way of reading, so that its count starts at zero.
        ForeignDragData loaded(list);
        int calls = 0;
        // Adds up the URLs received rather than the calls: the folder and the file make 2, the web
        // address is left out.
        DragSupport::loadFileURLs(&loaded, [&](const QList<QUrl>& urls) { calls += int(urls.size()); });
        QCOMPARE(calls, 2);
        QCOMPARE(loaded.listReadings, 1);

        ForeignDragData asked(list);
        QVERIFY(DragSupport::containsFolder(&asked));
        QCOMPARE(asked.listReadings, 1);
    }

    // The folders among a list of URIs, as a drag's list read elsewhere gives them.
    void foldersAmongURIs()
    {
        const QString folder = makeFolder(QStringLiteral("Among"));
        const QString file = makeFile(QStringLiteral("among.txt"));
        // The web and nas entries carry the path of a folder that does exist here, so only scheme
        // and host can rule them out.
        const QList<QUrl> uris { QUrl(QStringLiteral("http://example.org") + folder), QUrl::fromLocalFile(file),
            QUrl(QStringLiteral("file://localhost") + folder), QUrl(QStringLiteral("file://nas") + folder),
            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone"))) };
        const QList<QUrl> files = DragSupport::fileURLs(uris);
        // The file, the localhost folder and "gone" remain: fileURLs does not drop what is missing
        // on disk. folderURLs then keeps just the folder.
        QCOMPARE(files.size(), 3);
        const QList<QUrl> folders = DragSupport::folderURLs(files);
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders.first().toLocalFile(), folder);
        QCOMPARE(folders.first().host(), QString());
        QVERIFY(DragSupport::folderURLs(DragSupport::fileURLs({ QUrl(QStringLiteral("https://example.org/a")) })).isEmpty());
    }

    void noURLsNoCompletion()
    {
        QMimeData text;
        // A path given as plain text is not a URL, even though it looks like a file.
        text.setText(QStringLiteral("/tmp/a"));
        int calls = 0;
        DragSupport::loadFileURLs(&text, [&](const QList<QUrl>&) { ++calls; });
        // Null data is a valid argument and counts as having no URLs.
        DragSupport::loadFileURLs(nullptr, [&](const QList<QUrl>&) { ++calls; });
        QMimeData empty;
        DragSupport::loadFileURLs(&empty, [&](const QList<QUrl>&) { ++calls; });
        QCOMPARE(calls, 0);
    }

    void loadingText()
    {
        QMimeData data;
        QStringList received;
        DragSupport::loadString(&data, [&](const QString& text) { received.append(text); });
        QVERIFY(received.isEmpty());
        data.setText(QStringLiteral("Work"));
        DragSupport::loadString(&data, [&](const QString& text) { received.append(text); });
        // Comparing the whole list also shows that the callback ran once.
        QCOMPARE(received, QStringList { QStringLiteral("Work") });
    }

    void whatCountsAsAFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("containsFolder");
        QTest::newRow("a folder") << QStringList { QStringLiteral("Plans") } << QStringList {} << true;
        QTest::newRow("a file") << QStringList {} << QStringList { QStringLiteral("notes.txt") } << false;
        // A package is a directory on disk but is treated as a file, so it does not count.
        QTest::newRow("a package alone") << QStringList { QStringLiteral("Tool.app") } << QStringList {} << false;
        QTest::newRow("a file and a folder")
            << QStringList { QStringLiteral("Drafts") } << QStringList { QStringLiteral("draft.txt") } << true;
        QTest::newRow("nothing that exists") << QStringList {} << QStringList {} << false;
    }
    void whatCountsAsAFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(bool, containsFolder);
        QList<QUrl> urls;
        // Files go in before folders, so in the mixed row the search has to look past the first
        // URL.
        for (const QString& name : files)
            urls.append(QUrl::fromLocalFile(makeFile(name)));
        for (const QString& name : folders)
            urls.append(QUrl::fromLocalFile(makeFolder(name)));
        // Added to every row, so a path that does not exist must neither count as a folder nor
        // hide one. In the last row it is the only URL.
        urls.append(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("missing"))));
        auto data = withUrls(urls);
        QCOMPARE(DragSupport::dragPasteboardContainsFolder(data.get()), containsFolder);
    }

    void aForeignURLIsNoFolder()
    {
        const QString folder = makeFolder(QStringLiteral("Shared"));
        auto data = withUrls({ QUrl(QStringLiteral("file://nas") + folder) });
        QCOMPARE(DragSupport::containsFolder(data.get()), false);
        // The same path is a folder on this machine, which shows that the host alone made the URL
        // above fail.
        QCOMPARE(DragSupport::isFolder(folder), true);
        QCOMPARE(DragSupport::isFolder(makeFolder(QStringLiteral("Book.photoslibrary"))), false);
    }
};

QTEST_MAIN(TestDragSupport)
#include "tst_DragSupport.moc"
