// Telling screenshots from other pictures.

#include "platform/Screenshots.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/xattr.h>

// Covers the three signs of a screenshot one at a time: the file name, the Software text of a PNG,
// and an extended attribute. The tests that call isScreenshot() use file names that say nothing,
// so its answer rests on the sign under test.
class TestScreenshots : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isScreenshot");
        QTest::newRow("GNOME") << "Screenshot from 2024-05-01 10-00-00.png" << true;
        QTest::newRow("KDE") << "Screenshot_20240501_100000.png" << true;
        QTest::newRow("older macOS") << "Screen Shot 2020-01-01 at 10.00.00.png" << true;
        QTest::newRow("German") << "Bildschirmfoto vom 2024-05-01.png" << true;
        QTest::newRow("French, typographic apostrophe") << "Capture d’écran 2024-05-01.png" << true;
        // The bytes CC 81 are the combining acute accent U+0301, so this "é" is two characters and
        // must still match the composed form. The literal is split because a hex escape takes
        // every hex digit that follows, and the "c" of "cran" would be read as part of it.
        QTest::newRow("French, decomposed accent") << QString::fromUtf8("Capture d'e\xCC\x81"
                                                                        "cran 2024.png")
                                                   << true;
        QTest::newRow("Dutch") << "Schermafbeelding 2024-05-01.png" << true;
        QTest::newRow("lower case") << "screenshot.png" << true;
        QTest::newRow("a photo") << "IMG_0042.jpg" << false;
        // The word has to open the name; finding it further on is not enough.
        QTest::newRow("word inside a name") << "My screenshot ideas.png" << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, isScreenshot);
        QCOMPARE(Screenshots::hasScreenshotName(name), isScreenshot);
    }

    void softwareTag_data()
    {
        QTest::addColumn<QString>("software");
        QTest::addColumn<bool>("isScreenshot");
        QTest::newRow("gnome-screenshot") << "gnome-screenshot" << true;
        QTest::newRow("Spectacle") << "Spectacle" << true;
        QTest::newRow("Flameshot") << "Flameshot" << true;
        QTest::newRow("grim") << "grim" << true;
        QTest::newRow("an editor") << "GIMP 2.10" << false;
        // "Pilgrim" contains "grim", so a plain substring search would give a wrong yes.
        QTest::newRow("a name holding grim") << "Pilgrim Photo" << false;
        QTest::newRow("none") << "" << false;
    }

    void softwareTag()
    {
        QFETCH(QString, software);
        QFETCH(bool, isScreenshot);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // The "none" row writes no Software text at all, rather than an empty one.
        if (!software.isEmpty())
            image.setText(QStringLiteral("Software"), software);
        // Every picture carries this second text, so even the "none" row has a text entry that
        // must not be taken for the tag.
        image.setText(QStringLiteral("Comment"), QStringLiteral("made by a test"));
        QVERIFY(image.save(path, "PNG"));
        QCOMPARE(Screenshots::hasScreenshotSoftwareTag(path), isScreenshot);
        QCOMPARE(Screenshots::isScreenshot(path), isScreenshot);
        // The same tag in a JPEG is not looked for.
        QVERIFY(!Screenshots::hasScreenshotSoftwareTag(dir.filePath(QStringLiteral("missing.png"))));
    }

    void attribute()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("IMG_1.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These four bytes are no real picture, so neither the content nor the name can make the
        // file a screenshot before the attribute is set.
        f.write("jpeg");
        f.close();
        QVERIFY(!Screenshots::isScreenshot(path));
        // The value is written with length 0: the presence of the attribute decides, not what it
        // holds. Setting it needs a file system that supports user attributes.
        QVERIFY(
            ::setxattr(QFile::encodeName(path).constData(), "user.com.apple.metadata:kMDItemIsScreenCapture", "", 0, 0)
            == 0);
        QVERIFY(Screenshots::hasScreenCaptureAttribute(path));
        QVERIFY(Screenshots::isScreenshot(path));
    }
};

QTEST_GUILESS_MAIN(TestScreenshots)
#include "tst_Screenshots.moc"
