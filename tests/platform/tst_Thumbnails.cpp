// Thumbnails of files: in-process decoding, the freedesktop cache, installed
// thumbnailers run safely, and icons.

#include "platform/Thumbnails.h"
#include "support/FileOpens.h"
#include "support/OrientedJpeg.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// Returns the path so that a file can be made and named in one expression. A failed write aborts
// the run, because many tests expect no thumbnail and would pass for the wrong reason if their
// file were missing.
QString write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// PNG bytes with tEXt chunks added after the header, as thumbnail cache files carry them.
QByteArray withTexts(QByteArray bytes, const QList<std::pair<QByteArray, QByteArray>>& texts)
{
    QByteArray chunks;
    // A tEXt chunk holds the keyword, one zero byte as separator, then the value.
    for (const auto& [key, value] : texts)
        chunks += PngBytes::chunk("tEXt", key + '\0' + value);
    bytes.insert(33, chunks); // signature 8 + IHDR 25
    return bytes;
}

// A small PNG whose header claims a picture of width × height.
QByteArray claimingPng(quint32 width, quint32 height)
{
    QByteArray bytes = png(filled(QSize(4, 4), Qt::red));
    // IHDR data starts after the signature (8), length (4) and type (4).
    qToBigEndian(width, bytes.data() + 16);
    // PNG stores its numbers big-endian, with the height in the four bytes after the width. The
    // pixel data still describes the 4 × 4 picture; only the header changes.
    qToBigEndian(height, bytes.data() + 20);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
    // stored right after them at 29. With the old value a decoder could reject the header as
    // damaged before its size mattered.
    qToBigEndian(PngBytes::crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Tests change limits in here freely, since init() sets it up anew before each one.
    Thumbnails::Options m_options;

    // A thumbnailer entry for `mimeTypes` that runs a script of the test.
    void installThumbnailer(const QString& name, const QString& mimeTypes, const QByteArray& script)
    {
        const QString folder = m_dir.filePath(QStringLiteral("thumbnailers"));
        QDir().mkpath(folder);
        // The script lies directly in the temporary folder, not beside its entry, so $(dirname
        // "$0") in a script finds files such as made.png there.
        const QString program = write(m_dir.filePath(name + QStringLiteral(".sh")), "#!/bin/sh\n" + script);
        // The entry runs the script directly as a program, so it needs the execute bit.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script sees "-s" as $1, the size as $2, the input as $3 and the output as $4, which
        // is why the scripts below write to "$4". The program is quoted so that a space in the
        // temporary path would not split it.
        write(folder + QLatin1Char('/') + name + QStringLiteral(".thumbnailer"),
            "[Thumbnailer Entry]\nTryExec=" + program.toUtf8() + "\nExec=\"" + program.toUtf8()
                + "\" -s %s %i %o\nMimeType=" + mimeTypes.toUtf8() + "\n");
    }

private slots:
    // Qt Test calls this before each test function, and before each row of a table, so no script,
    // cache entry or changed limit carries over.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        // The folder itself was removed with its contents, so it is made again under the same
        // path.
        QDir().mkpath(m_dir.path());
        m_options = {};
        // Cache and thumbnailers point into the temporary folder. Neither folder exists until a
        // test creates it, so by default a file has no cache entry and no thumbnailer from here.
        m_options.freedesktopCache = m_dir.filePath(QStringLiteral("fdo"));
        m_options.thumbnailerDirectories = { m_dir.filePath(QStringLiteral("thumbnailers")) };
        m_options.timeLimit = std::chrono::milliseconds(5000);
    }

    void picturesAreDecodedScaled()
    {
        const QString path = write(m_dir.filePath(QStringLiteral("wide.png")), png(filled(QSize(1000, 500), Qt::blue)));
        const auto thumbnail = Thumbnails::contentThumbnail(path, 256, m_options);
        QVERIFY(thumbnail);
        // The longer side is brought to 256 and the shape is kept: 1000 × 500 becomes 256 × 128.
        QCOMPARE(QImage::fromData(*thumbnail).size(), QSize(256, 128));
        // Smaller pictures keep their size.
        const QString small = write(m_dir.filePath(QStringLiteral("small.png")), png(filled(QSize(40, 30), Qt::blue)));
        QCOMPARE(QImage::fromData(*Thumbnails::contentThumbnail(small, 256, m_options)).size(), QSize(40, 30));
    }

    // The picture itself, for callers that keep pictures: upright, scaled, and the same as
    // the PNG bytes; none where the PNG bytes are none.
    void picturesAsImages()
    {
        const QString path = write(m_dir.filePath(QStringLiteral("camera.jpg")), OrientedJpeg::make(QSize(1600, 800)));
        const auto image = Thumbnails::contentThumbnailImage(path, 256, m_options);
        QVERIFY(image);
        // The result is taller than wide although the JPEG is made from 1600 × 800: turned upright
        // it is 800 × 1600, and scaling by 256 / 1600 gives 128 × 256.
        QCOMPARE(image->size(), QSize(128, 256));
        // Size alone cannot tell a quarter turn one way from a turn the other way. Blue has to be
        // near the top right, at x = 122 and y = 5, and not near the top left.
        QVERIFY(OrientedJpeg::isBlue(*image, image->width() - 6, 5));
        QVERIFY(!OrientedJpeg::isBlue(*image, 5, 5));
        const auto png = Thumbnails::contentThumbnail(path, 256, m_options);
        QVERIFY(png);
        // QImage comparison also looks at the pixel format, which decoding a PNG may change, so
        // the formats are matched first.
        QCOMPARE(QImage::fromData(*png).convertToFormat(image->format()), *image);

        const QString bomb = write(m_dir.filePath(QStringLiteral("bomb.png")), claimingPng(40000, 40000));
        QVERIFY(!Thumbnails::contentThumbnailImage(bomb, 256, m_options));
        const QString text = write(m_dir.filePath(QStringLiteral("notes.cubbyunknown")), "no picture");
        QVERIFY(!Thumbnails::contentThumbnailImage(text, 256, m_options));
    }

    void hugePicturesAreRefused()
    {
        // At four bytes a pixel, 40000 × 40000 would need 6.4 GB once decoded, although the file
        // itself is tiny.
        const QByteArray huge = claimingPng(40000, 40000);
        const QString path = write(m_dir.filePath(QStringLiteral("bomb.png")), huge);
        // Refused both as bytes in memory and, below, as a file on disk.
        QVERIFY(!Thumbnails::scaledPng(huge, 256, 64));
        QVERIFY(!Thumbnails::contentThumbnail(path, 256, m_options));
        // The same header with honest dimensions decodes.
        QVERIFY(Thumbnails::scaledPng(claimingPng(4, 4), 256, 64));
    }

    void freedesktopCache()
    {
        // The contents are no picture and the extension is made up, which leaves the cache as the
        // source of a thumbnail.
        const QString source = write(m_dir.filePath(QStringLiteral("report.cubbyunknown")), "data");
        struct stat st { };
        // The cache entry must carry the source's own modification time, so it is read from the
        // file rather than assumed.
        QCOMPARE(::stat(QFile::encodeName(source).constData(), &st), 0);
        // The freedesktop scheme names a cache file after the MD5, in hex, of the percent-encoded
        // file URI. The same bytes go into Thumb::URI below.
        const QByteArray uri = QUrl::fromLocalFile(source).toEncoded();
        const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        QDir().mkpath(m_options.freedesktopCache + QStringLiteral("/large"));
        const QString cached = m_options.freedesktopCache + QStringLiteral("/large/") + name + QStringLiteral(".png");

        write(cached,
            withTexts(png(filled(QSize(256, 200), Qt::green)),
                { { "Thumb::URI", uri }, { "Thumb::MTime", QByteArray::number(qint64(st.st_mtim.tv_sec)) } }));
        const auto found = Thumbnails::contentThumbnail(source, 256, m_options);
        QVERIFY(found);
        // The cached picture already fits in 256, so it comes back at its own size.
        QCOMPARE(QImage::fromData(*found).size(), QSize(256, 200));
        // Scaled down for a smaller request, but never taken from a smaller size.
        QVERIFY(!Thumbnails::contentThumbnail(source, 320, m_options));

        // Out of date: the file changed after the thumbnail was made.
        write(cached,
            withTexts(png(filled(QSize(256, 200), Qt::green)),
                { { "Thumb::URI", uri }, { "Thumb::MTime", QByteArray::number(qint64(st.st_mtim.tv_sec) - 100) } }));
        // Picture, URI and file name are the same as before; only the recorded time, 100 seconds
        // off, can cause the refusal.
        QVERIFY(!Thumbnails::contentThumbnail(source, 256, m_options));
    }

    void thumbnailerRunsWithArguments()
    {
        // Larger than the requested size on purpose: a thumbnailer's output is scaled down too,
        // from 600 × 300 to 256 × 128.
        write(m_dir.filePath(QStringLiteral("made.png")), png(filled(QSize(600, 300), Qt::yellow)));
        // The script writes each argument it receives on its own line, then delivers the prepared
        // picture as its output.
        installThumbnailer(QStringLiteral("text"), QStringLiteral("text/plain;"),
            "dir=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$dir/args.txt\"\ncp \"$dir/made.png\" \"$4\"\n");
        // A name that a shell would take apart, run or expand.
        const QString source = write(m_dir.filePath(QStringLiteral("a $(touch pwned) `x` b;c.txt")), "hello");
        const auto thumbnail = Thumbnails::contentThumbnail(source, 256, m_options);
        QVERIFY(thumbnail);
        QCOMPARE(QImage::fromData(*thumbnail).size(), QSize(256, 128));
        QFile args(m_dir.filePath(QStringLiteral("args.txt")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList received = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The file name contains spaces and a semicolon, so splitting it anywhere would give more
        // than four arguments. The fourth, the output path, is not compared because the test does
        // not choose it.
        QCOMPARE(received.size(), 4);
        QCOMPARE(received.at(0), QStringLiteral("-s"));
        QCOMPARE(received.at(1), QStringLiteral("256"));
        QCOMPARE(received.at(2), source);
        // A relative "pwned" would land in whatever directory the command ran in, so both the
        // temporary folder and the test's working directory are checked.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));

        // Types the thumbnailer does not take are not given to it.
        const QString other
            = write(m_dir.filePath(QStringLiteral("data.cubbyunknown")), QByteArray("\x01\x02\x00\x03", 4));
        // If the script ran for this file it would deliver made.png, so an empty result shows that
        // the type was matched first.
        QVERIFY(!Thumbnails::contentThumbnail(other, 256, m_options));
    }

    void thumbnailerTimeLimit()
    {
        installThumbnailer(QStringLiteral("slow"), QStringLiteral("text/plain"), "sleep 30\n");
        const QString source = write(m_dir.filePath(QStringLiteral("notes.txt")), "hello");
        // Set after init(), for this test only: half a second against a script that sleeps for
        // thirty.
        m_options.timeLimit = std::chrono::milliseconds(500);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!Thumbnails::contentThumbnail(source, 256, m_options));
        // The bound is loose so that a slow machine still passes, yet far below the 30 seconds
        // that waiting for the script would take.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    void thumbnailerOutputLimit()
    {
        // Writes 3,000,000 bytes against the limit of 100,000 set below. The closing exit 0
        // reports success whatever happened to head, so the exit status cannot be what causes the
        // refusal.
        installThumbnailer(
            QStringLiteral("big"), QStringLiteral("text/plain"), "head -c 3000000 /dev/zero > \"$4\"\nexit 0\n");
        const QString source = write(m_dir.filePath(QStringLiteral("notes.txt")), "hello");
        m_options.maxOutputBytes = 100'000;
        QVERIFY(!Thumbnails::contentThumbnail(source, 256, m_options));
        // The kernel stopped the writer at the limit.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("thumbnail.png"))));
    }

    void failingThumbnailer()
    {
        // Leaves an output file behind, a copy of the script itself, and exits with 3, so the
        // presence of a file alone must not count as success.
        installThumbnailer(QStringLiteral("fails"), QStringLiteral("text/plain"),
            "cp \"$(dirname \"$0\")/fails.sh\" \"$4\"\nexit 3\n");
        const QString source = write(m_dir.filePath(QStringLiteral("notes.txt")), "hello");
        QVERIFY(!Thumbnails::contentThumbnail(source, 256, m_options));
    }

    void expandExec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("expected");
        const QString in = QStringLiteral("/home/ann/a b.pdf");
        QTest::newRow("plain") << "/usr/bin/thumb -s %s %i %o"
                               << QStringList { "/usr/bin/thumb", "-s", "256", in, "/tmp/out.png" };
        // %u gives the file as a URI, so the space becomes %20, whereas %i passes the plain path.
        QTest::newRow("uri") << "thumb %u %o" << QStringList { "thumb", "file:///home/ann/a%20b.pdf", "/tmp/out.png" };
        // Quotes group words and are then removed. A code may also stand inside a word, as in
        // --size=%s.
        QTest::newRow("quoted program") << "\"/opt/My Tools/thumb\" --size=%s %i"
                                        << QStringList { "/opt/My Tools/thumb", "--size=256", in };
        // Inside quotes \" stands for a plain quote character, and %% stands for one percent sign.
        QTest::newRow("escapes in quotes") << "thumb \"a\\\"b\" 100%%" << QStringList { "thumb", "a\"b", "100%" };
        // The dropped code leaves an empty word in its place, so the arguments after it keep their
        // positions.
        QTest::newRow("unknown codes are dropped") << "thumb %f %i" << QStringList { "thumb", "", in };
        // An empty list in the table stands for no result at all: an unclosed quote makes the
        // whole line invalid instead of giving a partial command.
        QTest::newRow("open quote") << "thumb \"%i" << QStringList();
        QTest::newRow("empty") << "   " << QStringList();
    }

    void expandExec()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, expected);
        const auto words
            = Thumbnails::expandExec(exec, QStringLiteral("/home/ann/a b.pdf"), QStringLiteral("/tmp/out.png"), 256);
        // Words are dereferenced only when a result is expected. An empty command must come back
        // as an empty optional, not as an empty list.
        if (expected.isEmpty())
            QVERIFY(!words);
        else
            QCOMPARE(*words, expected);
    }

    // Kinds come from names alone: a document is never opened to find its icon, nor to
    // try to draw it when nothing can; a picture is opened to be drawn.
    void filesAreJudgedByTheirNames()
    {
        // A folder of its own, so that the scripts and made.png, which lie one level up, stay out
        // of the record of opened files.
        const QString folder = m_dir.filePath(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(folder));
        const QString pdf = write(folder + QStringLiteral("/report.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");
        const QString mp3 = write(folder + QStringLiteral("/song.mp3"), QByteArray("ID3\x04\x00\x00\x00\x00\x00\x00", 10));
        const QString odt = write(folder + QStringLiteral("/letter.odt"), QByteArray("PK\x03\x04mimetype", 12));
        const QString pipe = folder + QStringLiteral("/stuck.pdf");
        // Opening a named pipe for reading normally blocks until a writer appears, so code that
        // opened this one would hang here. Its name alone must be enough to give the PDF icon.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString photo = write(folder + QStringLiteral("/photo.png"), png(filled(QSize(300, 200), Qt::blue)));

        // Created after the files are written, because writing opens them too and would show up in
        // the record.
        FileOpens opens(folder);
        QVERIFY(opens.isValid());
        QVERIFY(Thumbnails::iconNames(pdf).contains(QStringLiteral("application-pdf")));
        QVERIFY(Thumbnails::iconNames(pipe).contains(QStringLiteral("application-pdf")));
        QVERIFY(Thumbnails::iconNames(mp3).contains(QStringLiteral("audio-mpeg")));
        QVERIFY(!Thumbnails::iconNames(odt).isEmpty());
        QCOMPARE(Thumbnails::typeByName(odt).name(), QStringLiteral("application/vnd.oasis.opendocument.text"));
        // No thumbnailer is installed yet, so nothing can draw these four and none of them may be
        // opened in the attempt.
        for (const QString& path : { pdf, mp3, odt, pipe })
            QVERIFY2(!Thumbnails::contentThumbnail(path, 128, m_options), qPrintable(path));
        QCOMPARE(opens.taken(), QStringList {});

        // Drawn only where it is asked for: a thumbnailer takes PDF files, but the tiles'
        // pictures are pictures only.
        write(m_dir.filePath(QStringLiteral("made.png")), png(filled(QSize(100, 100), Qt::yellow)));
        // The script leaves a file named "ran" as a trace, which shows whether it was started,
        // apart from what the call returned.
        installThumbnailer(QStringLiteral("pdf"), QStringLiteral("application/pdf;"),
            "dir=$(dirname \"$0\")\ntouch \"$dir/ran\"\ncp \"$dir/made.png\" \"$4\"\n");
        Thumbnails::Options picturesOnly = m_options;
        picturesOnly.picturesOnly = true;
        QVERIFY(!Thumbnails::contentThumbnail(pdf, 128, picturesOnly));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("ran"))));
        QCOMPARE(opens.taken(), QStringList {});
        // The same file and thumbnailer now succeed, which proves that the refusal above came from
        // picturesOnly and not from a broken installation.
        QVERIFY(Thumbnails::contentThumbnail(pdf, 128, m_options));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("ran"))));

        opens.taken();
        // picturesOnly still lets real pictures through, and drawing one does have to open it.
        QVERIFY(Thumbnails::contentThumbnail(photo, 128, picturesOnly));
        QVERIFY(opens.taken().contains(QStringLiteral("photo.png")));
    }

    void icons()
    {
        const QString source
            = write(m_dir.filePath(QStringLiteral("data.cubbyunknown")), QByteArray("\x01\x02\x00\x03", 4));
        const QStringList names = Thumbnails::iconNames(source);
        // A file of unknown type still gets a usable name, the generic one, so a caller has
        // something to draw.
        QVERIFY(names.contains(QStringLiteral("application-x-generic")));
        // The search path and theme are settings of the whole process, which init() does not
        // reset. The test needs the Adwaita theme installed under this folder.
        QIcon::setThemeSearchPaths({ QStringLiteral("/usr/share/icons") });
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        const auto icon = Thumbnails::renderIcon(names, 256);
        QVERIFY(icon);
        QCOMPARE(QImage::fromData(*icon).size(), QSize(256, 256));
        // When none of the names is in the theme the result is empty, so a caller can tell a
        // missing icon from a blank one.
        QVERIFY(!Thumbnails::renderIcon({ QStringLiteral("no-such-icon-anywhere") }, 256));
    }
};

// Looking up and drawing theme icons needs a GUI application object, so the variant without a GUI
// would not do here.
QTEST_MAIN(TestThumbnails)
#include "tst_Thumbnails.moc"
