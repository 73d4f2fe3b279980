/*
 * Exercises the thumbnail cache from request to eviction: a request is looked up by path and date,
 * decoded on another thread when it is not held, and answered on the GUI thread through the event
 * loop. Decoders passed to the constructor let the tests count calls, force failures or make
 * pictures without files. A test must let the event loop turn before it expects an answer to a
 * request that was not cached. Answers are shared entries, and an empty one means that nothing
 * could be made.
 */
#include "tiles/SpreadThumbnails.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// The date is part of a thumbnail's identity, so two calls with the same path and the default date
// name the same cached entry. The file itself need not exist.
SpreadContents::File fileAt(const QString& path, double date = 1000)
{
    return SpreadContents::File { QUrl::fromLocalFile(path), QFileInfo(path).fileName(), date, true, false };
}

QString writePicture(const QString& folder, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QString path = folder + QLatin1Char('/') + name;
    // A picture that cannot be written ends the whole run at once, since the decoding tests would
    // otherwise fail for a misleading reason.
    if (!image.save(path, "JPG", 85))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Counts the decodes of each path and notes the threads they ran on; passes the work on to
// the real decoding unless told to fail.
struct DecoderSpy {
    // Decoding runs on other threads, so the hash and the list are changed only under this mutex.
    // It is released before the decoding itself starts, so calls are not forced to run one after
    // the other.
    QMutex mutex;
    QHash<QString, int> calls;
    QList<QThread*> threads;
    std::atomic<int> failuresLeft { 0 };

    SpreadThumbnails::Decoder decoder()
    {
        // The returned function keeps a pointer to this spy. Each test therefore declares the spy
        // before the cache, so that the cache is destroyed first.
        return [this](const QString& path, int pixelSide) -> std::optional<SpreadThumbnails::Decoded> {
            {
                QMutexLocker lock(&mutex);
                calls[path] += 1;
                threads.append(QThread::currentThread());
            }
            // The old value decides: with 1 left, the first call sees 1 and fails, the second sees
            // 0 and decodes. The counter then goes on below zero, which never causes a failure.
            if (failuresLeft.fetch_sub(1) > 0)
                return std::nullopt;
            return SpreadThumbnails::decode(path, pixelSide);
        };
    }

    int callsFor(const QString& path)
    {
        QMutexLocker lock(&mutex);
        return calls.value(path);
    }
};

} // namespace

class TestSpreadThumbnails : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Type icons are looked up in a named theme at a fixed place, so that the tests do not
        // depend on the desktop's own icon setting.
        QIcon::setThemeSearchPaths({ QStringLiteral("/usr/share/icons") });
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    void pictureIsDecodedOffTheGuiThreadAndScaled()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), QStringLiteral("photo.jpg"), QSize(1000, 800));
        DecoderSpy spy;
        SpreadThumbnails thumbnails(spy.decoder());
        const SpreadContents::File file = fileAt(path);
        QVERIFY(!thumbnails.cached(file));

        // An optional around a pointer separates three cases: not answered yet, answered with
        // nothing, and answered with an entry.
        std::optional<SpreadThumbnails::EntryPtr> result;
        QThread* deliveredOn = nullptr;
        thumbnails.thumbnail(file, this, [&](SpreadThumbnails::EntryPtr entry) {
            result = entry;
            deliveredOn = QThread::currentThread();
        });
        QVERIFY(!result); // never decoded on the caller's stack
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        // The longer side is brought to 320 and the ratio is kept: 1000 × 0.32 = 320 and 800 ×
        // 0.32 = 256.
        QCOMPARE((*result)->image.size(), QSize(320, 256));
        QVERIFY(!(*result)->isIcon);
        QCOMPARE(deliveredOn, qApp->thread());
        // Read without the mutex: the answer has arrived, so the single decode that writes to the
        // list is over.
        QCOMPARE(spy.threads.size(), 1);
        QVERIFY(spy.threads.first() != qApp->thread());
        QCOMPARE(thumbnails.cached(file), *result);
    }

    void fileWithoutPictureGetsItsTypeIcon()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("plain words\n");
        out.close();
        DecoderSpy spy;
        SpreadThumbnails thumbnails(spy.decoder());
        SpreadThumbnails::EntryPtr entry;
        bool done = false;
        thumbnails.thumbnail(fileAt(path), this, [&](SpreadThumbnails::EntryPtr e) {
            entry = e;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(entry);
        QVERIFY(entry->isIcon);
        QVERIFY(!entry->image.isNull());
        QVERIFY(spy.threads.first() != qApp->thread());
    }

    void oneRequestPerPathAndDate()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), QStringLiteral("a.jpg"), QSize(64, 48));
        const QString other = writePicture(dir.path(), QStringLiteral("b.jpg"), QSize(64, 48));
        DecoderSpy spy;
        SpreadThumbnails thumbnails(spy.decoder());

        // Two cards of the same file ask at once: one decode, both answered with the same entry.
        QList<SpreadThumbnails::EntryPtr> answers;
        auto collect = [&](SpreadThumbnails::EntryPtr entry) { answers.append(entry); };
        thumbnails.thumbnail(fileAt(path), this, collect);
        thumbnails.thumbnail(fileAt(path), this, collect);
        // The second request joins the one under way instead of starting another. Both callbacks
        // are kept and receive the same pointer, which the count of one decode below confirms.
        QVERIFY(thumbnails.isPending(fileAt(path)));
        QTRY_COMPARE(answers.size(), 2);
        QVERIFY(answers.at(0) && answers.at(0) == answers.at(1));

        // Cached: answered at once, nothing decoded.
        thumbnails.thumbnail(fileAt(path), this, collect);
        // Checked without turning the event loop: a cached entry is delivered inside the call,
        // unlike one that must be decoded first.
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.at(2), answers.at(0));
        QCOMPARE(spy.callsFor(path), 1);

        // The same path with a new date is a new thumbnail; so is another path.
        thumbnails.thumbnail(fileAt(path, 2000), this, collect);
        thumbnails.thumbnail(fileAt(other), this, collect);
        QTRY_COMPARE(answers.size(), 5);
        QCOMPARE(spy.callsFor(path), 2);
        QCOMPARE(spy.callsFor(other), 1);
        // The entry for the older date is not replaced. Both dates are held side by side under
        // their own keys.
        QVERIFY(thumbnails.cached(fileAt(path, 2000)) != thumbnails.cached(fileAt(path)));
        for (QThread* thread : std::as_const(spy.threads))
            QVERIFY(thread != qApp->thread());
    }

    void failureIsRetried()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), QStringLiteral("photo.jpg"), QSize(64, 48));
        DecoderSpy spy;
        spy.failuresLeft = 1;
        SpreadThumbnails thumbnails(spy.decoder());
        std::optional<SpreadThumbnails::EntryPtr> result;
        auto keep = [&](SpreadThumbnails::EntryPtr entry) { result = entry; };

        thumbnails.thumbnail(fileAt(path), this, keep);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        // A failure leaves nothing behind. If it were cached, a file still being written at the
        // first request would stay without a picture.
        QVERIFY(!thumbnails.cached(fileAt(path)));
        QCOMPARE(thumbnails.cachedCount(), 0);

        // Cleared so that the wait below sees the second answer and not the first one.
        result.reset();
        thumbnails.thumbnail(fileAt(path), this, keep);
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QCOMPARE(spy.callsFor(path), 2);
        QCOMPARE(thumbnails.cached(fileAt(path)), *result);
    }

    void unreadableFileGetsNothing()
    {
        QTemporaryDir dir;
        SpreadThumbnails thumbnails;
        std::optional<SpreadThumbnails::EntryPtr> result;
        thumbnails.thumbnail(fileAt(dir.filePath(QStringLiteral("missing.jpg"))), this,
            [&](SpreadThumbnails::EntryPtr entry) { result = entry; });
        QTRY_VERIFY(result.has_value());
        // A missing file may still be shown by its type's icon; never by a picture.
        QVERIFY(!*result || (*result)->isIcon);
    }

    void goneCallerIsNotCalledButTheEntryIsKept()
    {
        QTemporaryDir dir;
        const QString path = writePicture(dir.path(), QStringLiteral("photo.jpg"), QSize(64, 48));
        SpreadThumbnails thumbnails;
        bool called = false;
        auto* card = new QObject;
        thumbnails.thumbnail(fileAt(path), card, [&](SpreadThumbnails::EntryPtr) { called = true; });
        // The callback is bound to the life of the object passed with it. Deleting that object
        // before the loop turns drops the callback but not the work, so the next card asking for
        // this file finds the entry.
        delete card;
        QTRY_VERIFY(thumbnails.cached(fileAt(path)));
        QVERIFY(!thumbnails.isPending(fileAt(path)));
        QVERIFY(!called);
    }

    void keepsAtMost400()
    {
        // A decoder that makes a small picture of any name, so that many entries come quickly.
        SpreadThumbnails thumbnails([](const QString&, int) -> std::optional<SpreadThumbnails::Decoded> {
            // A 4 × 4 picture takes 64 bytes, so several hundred of them stay far from the byte
            // limit and only the limit on the count can remove an entry.
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            return SpreadThumbnails::Decoded { image, {} };
        });
        // One more than the limit, so exactly one entry has to go. Looking up each key afterwards
        // confirms the number the cache reports.
        const int count = SpreadThumbnails::countLimit + 1;
        int answered = 0;
        for (int i = 0; i < count; ++i)
            thumbnails.thumbnail(fileAt(QStringLiteral("/nowhere/%1.jpg").arg(i)), this,
                [&](SpreadThumbnails::EntryPtr entry) { answered += entry ? 1 : 0; });
        QTRY_COMPARE(answered, count);
        QCOMPARE(thumbnails.cachedCount(), SpreadThumbnails::countLimit);
        int held = 0;
        for (int i = 0; i < count; ++i)
            held += thumbnails.cached(fileAt(QStringLiteral("/nowhere/%1.jpg").arg(i))) ? 1 : 0;
        QCOMPARE(held, SpreadThumbnails::countLimit);
    }

    // Full-size pictures are held by their weight: the oldest go first, the newest stay.
    void keepsAtMostItsByteLimit()
    {
        SpreadThumbnails thumbnails([](const QString&, int side) -> std::optional<SpreadThumbnails::Decoded> {
            // Four bytes per pixel at the full side the cache asks for. With a side of 320 that is
            // 409,600 bytes each, so a hundred of them come to about 41 million.
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::blue);
            return SpreadThumbnails::Decoded { image, {} };
        });
        const int count = 100;
        int answered = 0;
        for (int i = 0; i < count; ++i)
            thumbnails.thumbnail(fileAt(QStringLiteral("/nowhere/%1.jpg").arg(i)), this,
                [&](SpreadThumbnails::EntryPtr entry) { answered += entry ? 1 : 0; });
        QTRY_COMPARE(answered, count);
        const qsizetype picture = qsizetype(SpreadThumbnails::pixelSide) * SpreadThumbnails::pixelSide * 4;
        QVERIFY(thumbnails.cachedBytes() <= SpreadThumbnails::byteLimit);
        // The lower bound tolerates two pictures fewer than the plain quotient. It catches a cache
        // that empties far more than it has to, while the next check shows that something was
        // removed at all.
        QVERIFY(thumbnails.cachedCount() >= int(SpreadThumbnails::byteLimit / picture) - 2);
        QVERIFY(thumbnails.cachedCount() < count);
        QVERIFY(thumbnails.cached(fileAt(QStringLiteral("/nowhere/%1.jpg").arg(count - 1))));
        QVERIFY(!thumbnails.cached(fileAt(QStringLiteral("/nowhere/0.jpg"))));
    }

    void neverAnswersInsideTheRequest()
    {
        // Decodes that end at once race the caller: the answer must still come from the event
        // loop, after thumbnail() has returned.
        SpreadThumbnails thumbnails(
            [](const QString&, int) -> std::optional<SpreadThumbnails::Decoded> { return std::nullopt; });
        // Set only while thumbnail() is on the stack, so a callback that finds it true was called
        // from within the request.
        bool inside = false;
        bool answeredInside = false;
        int answers = 0;
        for (int i = 0; i < 1000; ++i) {
            inside = true;
            thumbnails.thumbnail(
                fileAt(QStringLiteral("/nowhere/%1.jpg").arg(i)), this, [&](SpreadThumbnails::EntryPtr) {
                    answeredInside = answeredInside || inside;
                    ++answers;
                });
            inside = false;
            // Request i is answered once the count reaches i + 1. The deadline turns a lost answer
            // into a failed count below instead of a test that hangs.
            QDeadlineTimer deadline(5000);
            while (answers <= i && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QCOMPARE(answers, 1000);
        QVERIFY(!answeredInside);
    }

    void keyIsPathAndDate()
    {
        // The path is the plain local one, with its space not encoded. The date needs more than
        // the six digits of Qt's default number format, which would turn 754000000.25 into
        // 7.54e+08 and let different dates share a key.
        QCOMPARE(SpreadThumbnails::key(fileAt(QStringLiteral("/home/ann/a b.jpg"), 754000000.25)),
            QStringLiteral("/home/ann/a b.jpg|754000000.25"));
        QVERIFY(SpreadThumbnails::key(fileAt(QStringLiteral("/a"), 1.0))
            != SpreadThumbnails::key(fileAt(QStringLiteral("/a"), 1.0000001)));
    }
};

// A full application is needed here: icons and pixmaps require one, and answers arrive through its
// event loop.
QTEST_MAIN(TestSpreadThumbnails)
#include "tst_SpreadThumbnails.moc"
