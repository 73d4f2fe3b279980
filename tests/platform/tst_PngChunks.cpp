// The walk over a PNG's chunks that every reader of PNG headers shares: it gives only
// chunks that lie whole inside the input, and it ends.

#include "platform/PngChunks.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QTest>

using PngBytes::chunk;

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);

QByteArray header()
{
    return chunk("IHDR", QByteArray("\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 13));
}

// The types of the chunks a walk gives, and the data of each text chunk.
struct Walk {
    QList<QByteArray> types;
    QList<QByteArray> texts;
};

Walk walk(const QByteArray& bytes, int mostChunks = PngChunks::defaultMostChunks)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PngChunks chunks(buffer, mostChunks);
    Walk walk;
    while (const auto chunk = chunks.next()) {
        walk.types.append(chunk->type);
        if (chunk->type == "tEXt")
            walk.texts.append(chunks.data(*chunk));
    }
    return walk;
}

} // namespace

class TestPngChunks : public QObject {
    Q_OBJECT

private slots:
    void walksWholeChunksOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("types");

        const QByteArray text = chunk("tEXt", QByteArray("Software\0grim", 13));
        const QByteArray whole = signature + header() + text + chunk("IDAT", "x") + chunk("IEND", {});
        QTest::newRow("every chunk to the end")
            << whole << QList<QByteArray> { "IHDR", "tEXt", "IDAT", "IEND" };
        QTest::newRow("no signature") << whole.mid(1) << QList<QByteArray> {};
        QTest::newRow("nothing after the signature") << signature << QList<QByteArray> {};
        QTest::newRow("the last chunk without its CRC")
            << signature + header() + text.chopped(4) << QList<QByteArray> { "IHDR" };
        QTest::newRow("a length past the end")
            << signature + header() + chunk("tEXt", "S", 5000) + QByteArray(100, 'x') << QList<QByteArray> { "IHDR" };
        // The file may be that long, the format forbids it.
        QTest::newRow("a length over 2^31")
            << signature + header() + chunk("tEXt", "S", 0x80000000u) << QList<QByteArray> { "IHDR" };
        QTest::newRow("a cut length field") << signature + header() + QByteArray("\0\0", 2)
                                            << QList<QByteArray> { "IHDR" };
    }
    void walksWholeChunksOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, types);
        QCOMPARE(walk(bytes).types, types);
    }

    void readsChunkData()
    {
        const QByteArray title("Title\0Plans", 11);
        const QByteArray bytes = signature + header() + chunk("tEXt", title) + chunk("tEXt", {});
        QCOMPARE(walk(bytes).texts, (QList<QByteArray> { title, QByteArray() }));

        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        PngChunks chunks(buffer);
        const auto ihdr = chunks.next();
        QVERIFY(ihdr);
        QCOMPARE(ihdr->offset, 8);
        QCOMPARE(ihdr->length, 13);
        QCOMPARE(chunks.data(*ihdr, 4), QByteArray("\0\0\0\x10", 4));
        // A count beyond the chunk reads the chunk only, not the next one.
        QCOMPARE(chunks.data(*ihdr, 1000).size(), 13);
        const auto text = chunks.next();
        QVERIFY(text);
        QCOMPARE(text->offset, 8 + 25);
    }

    void endsAfterTheMostChunks()
    {
        QByteArray bytes = signature + header();
        for (int i = 0; i < 10; ++i)
            bytes += chunk("tEXt", QByteArray("a\0b", 3));
        QCOMPARE(walk(bytes, 4).types.size(), 4);
        QCOMPARE(walk(bytes).types.size(), 11);
    }

    // A PNG inside a bigger stream: the walk starts where the device stands and puts it back.
    void startsAtTheDevicePosition()
    {
        const QByteArray png = signature + header() + chunk("IEND", {});
        QBuffer buffer;
        buffer.setData("prefix" + png);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(6);
        {
            PngChunks chunks(buffer);
            QCOMPARE(chunks.next()->type, "IHDR");
            QCOMPARE(chunks.next()->type, "IEND");
            QVERIFY(!chunks.next());
        }
        QCOMPARE(buffer.pos(), 6);
    }
};

QTEST_GUILESS_MAIN(TestPngChunks)
#include "tst_PngChunks.moc"
