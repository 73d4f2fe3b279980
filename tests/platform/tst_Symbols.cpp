/*
 * Checks the symbol table from both ends: the names the program uses must be known, and the names
 * the table knows must have a glyph in the bundled font that leaves visible ink. Pixel checks go
 * through render(), which paints a symbol on a small transparent image, and judge a pixel by its
 * alpha alone. Names outside the table must fall back to the folder, the two drives must have a
 * shape of their own, and pixmaps must honour tint and device pixel ratio.
 */
#include "platform/Symbols.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

// Every symbol name the program stores or shows, by where it comes from.
static const QStringList kThemeEditorSymbols = { "folder.fill", "briefcase.fill", "person.2.fill", "building.2.fill",
    "eurosign.circle.fill", "dollarsign.circle.fill", "doc.text.fill", "paintpalette.fill", "photo.fill", "film.fill",
    "music.note", "chevron.left.forwardslash.chevron.right", "hammer.fill", "graduationcap.fill", "house.fill",
    "heart.fill", "airplane", "cart.fill", "book.fill", "camera.fill", "gamecontroller.fill", "leaf.fill", "star.fill",
    "archivebox.fill", "tray.full.fill", "externaldrive.fill", "icloud.fill", "sparkles", "lightbulb.fill",
    "flag.fill" };
// Overlaps the editor list on purpose; textformat, person.3.fill and arrow.down.circle.fill appear
// only here, so the test for distinct glyphs does not cover them.
static const QStringList kSortingSymbols = { "briefcase.fill", "person.2.fill", "building.2.fill",
    "eurosign.circle.fill", "doc.text.fill", "paintpalette.fill", "textformat", "photo.fill", "film.fill",
    "music.note", "chevron.left.forwardslash.chevron.right", "hammer.fill", "graduationcap.fill", "house.fill",
    "heart.fill", "airplane", "cart.fill", "book.fill", "gamecontroller.fill", "leaf.fill", "archivebox.fill",
    "icloud.fill", "lightbulb.fill", "tray.full.fill", "person.3.fill", "arrow.down.circle.fill", "star.fill" };
// These names only have to be known. Two of them may share a glyph without failing a test here.
static const QStringList kInterfaceSymbols = { "tray.fill", "desktopcomputer", "externaldrive.badge.xmark",
    "questionmark.folder", "folder.badge.questionmark", "sparkle", "sparkle.magnifyingglass", "magnifyingglass",
    "star", "ellipsis", "lock", "lock.fill", "lock.open", "checkmark", "checkmark.circle.fill", "circle", "xmark",
    "xmark.circle.fill", "plus", "plus.circle.fill", "gearshape", "info.circle", "arrow.uturn.backward",
    "arrow.up.forward", "arrow.turn.down.right", "play.circle.fill", "cursorarrow.click", "pin", "pin.fill",
    "paintpalette", "internaldrive" };

class tst_Symbols : public QObject {
    Q_OBJECT

private:
    static QImage render(const QString& name)
    {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so without this fill stray alpha would count as
        // ink and comparisons between two renders would be random.
        image.fill(Qt::transparent);
        QPainter p(&image);
        Symbols::draw(p, QRectF(0, 0, 48, 48), name, Qt::black, 30);
        return image;
    }

    static int inkPixels(const QImage& image)
    {
        int ink = 0;
        // Each comparison adds 0 or 1. Faint antialiased edge pixels, with alpha 128 or less, are
        // left out.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += qAlpha(image.pixel(x, y)) > 128;
        return ink;
    }

private slots:
    void theFontIsBuiltIn()
    {
        QVERIFY(!Symbols::fontFamily().isEmpty());
        // materialCodePoint takes the font's own icon names, whereas codePoint takes the program's
        // names such as "folder.fill". An unknown name gives an empty optional.
        QCOMPARE(Symbols::materialCodePoint("folder"), std::optional<char16_t>(0xe2c7));
        QCOMPARE(Symbols::materialCodePoint("work"), std::optional<char16_t>(0xe8f9));
        QVERIFY(!Symbols::materialCodePoint("no_such_icon"));
    }

    // A code point the font lacks would draw nothing at all, silently.
    void theFontHoldsEveryGlyphOfTheTable()
    {
        const QRawFont raw = QRawFont::fromFont(Symbols::font(24));
        QVERIFY(raw.isValid());
        // Qt quietly substitutes another family when the requested one is missing. Comparing names
        // makes sure the glyph checks below look at the right font.
        QCOMPARE(raw.familyName(), Symbols::fontFamily());
        for (const QString& name : Symbols::knownNames()) {
            const auto code = Symbols::codePoint(name);
            // Must come before the next check: a failed QVERIFY2 leaves the function, so the
            // optional is never dereferenced while empty.
            QVERIFY2(code, qPrintable(name + " has no code point"));
            QVERIFY2(raw.supportsCharacter(QChar(*code)), qPrintable(name + " is not in the font"));
            // More than 20 of the 48 × 48 = 2304 pixels must be inked, which catches a glyph that
            // exists in the font but is blank.
            QVERIFY2(inkPixels(render(name)) > 20, qPrintable(name + " draws no ink"));
        }
    }

    void everyNameTheProgramUsesIsKnown_data()
    {
        QTest::addColumn<QString>("name");
        // The prefix keeps rows apart when lists share a name: "star.fill" runs as "editor
        // star.fill" and as "sorting star.fill", and a failure tells which list it came from.
        for (const QString& name : kThemeEditorSymbols)
            QTest::newRow(qPrintable("editor " + name)) << name;
        for (const QString& name : kSortingSymbols)
            QTest::newRow(qPrintable("sorting " + name)) << name;
        for (const QString& name : kInterfaceSymbols)
            QTest::newRow(qPrintable("interface " + name)) << name;
    }
    void everyNameTheProgramUsesIsKnown()
    {
        QFETCH(QString, name);
        QVERIFY(Symbols::isKnown(name));
    }

    // The thirty symbols a person picks from must look different from one another.
    void editorSymbolsAreDistinct()
    {
        // Maps each code point to the first name that used it, so a clash can report both names.
        QHash<char16_t, QString> seen;
        for (const QString& name : kThemeEditorSymbols) {
            const char16_t code = *Symbols::codePoint(name);
            QVERIFY2(!seen.contains(code), qPrintable(name + " draws like " + seen.value(code)));
            seen.insert(code, name);
        }
    }

    void unknownNamesDrawTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("made up") << "rocket.fill.badge";
        QTest::newRow("empty") << "";
        // "work" has a code point under materialCodePoint, yet it must not count as one of the
        // program's names.
        QTest::newRow("material name itself") << "work";
        // Lookup is case-sensitive: only the exact spelling "folder.fill" is known.
        QTest::newRow("case differs") << "Folder.Fill";
    }
    void unknownNamesDrawTheFolder()
    {
        QFETCH(QString, name);
        QVERIFY(!Symbols::isKnown(name));
        QCOMPARE(Symbols::codePointOrFallback(name), *Symbols::codePoint("folder.fill"));
        // Compares whole images, so the fallback has to work in draw() as well as in the code
        // point lookup.
        QCOMPARE(render(name), render("folder.fill"));
    }

    // The font's "storage" is a stack of bars that reads as a list; a drive is a flat slab, solid
    // for the external one, an outline for the internal one.
    void drivesDrawADrive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("filled");
        QTest::newRow("external") << "externaldrive.fill" << true;
        QTest::newRow("internal") << "internaldrive" << false;
    }
    void drivesDrawADrive()
    {
        QFETCH(QString, name);
        QFETCH(bool, filled);
        const QImage drive = render(name);
        // Draws the font's "storage" glyph directly, with the same box, colour and size as
        // render(), so that a difference between the images comes from the shape.
        QImage list(drive.size(), QImage::Format_ARGB32_Premultiplied);
        list.fill(Qt::transparent);
        {
            QPainter p(&list);
            p.setFont(Symbols::font(30));
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, QString(QChar(*Symbols::materialCodePoint("storage"))));
        }
        QVERIFY(drive != list);

        // Starts as a null rectangle; uniting it with one-pixel squares grows it into the bounding
        // box of the ink.
        QRect ink;
        for (int y = 0; y < drive.height(); ++y)
            for (int x = 0; x < drive.width(); ++x)
                if (qAlpha(drive.pixel(x, y)) > 128)
                    ink |= QRect(x, y, 1, 1);
        // A box 30 wide and 15 high passes, since 30 > 24; one 30 wide and 20 high fails, since 30
        // is not above 32.
        QVERIFY2(ink.width() > 1.6 * ink.height(),
            qPrintable(QStringLiteral("%1 × %2 is no slab").arg(ink.width()).arg(ink.height())));
        // Between the slot and the light, halfway down: solid, or the outline's hollow.
        const QPoint middle(ink.left() + int(0.6 * ink.width()), ink.center().y());
        // The sample lies 60% across the ink: with ink starting at x = 9 and 30 wide, that is x =
        // 27.
        QCOMPARE(qAlpha(drive.pixel(middle)) > 128, filled);
        QVERIFY(render("externaldrive.fill") != render("internaldrive"));
    }

    void pixmapsFollowTintAndRatio()
    {
        const QPixmap red = Symbols::pixmap("star.fill", Qt::red, 13, 2);
        QCOMPARE(red.devicePixelRatio(), 2.0);
        // QPixmap::width() counts device pixels, so the logical box is doubled for ratio 2 and
        // rounded up to a whole pixel.
        QCOMPARE(red.width(), int(std::ceil(Symbols::boxSize(13) * 2)));
        const QImage image = red.toImage();
        bool sawRed = false;
        // One fully opaque, pure red pixel is enough. Edge pixels are blended, so they cannot be
        // expected to match exactly.
        for (int y = 0; y < image.height() && !sawRed; ++y)
            for (int x = 0; x < image.width() && !sawRed; ++x) {
                const QColor c = image.pixelColor(x, y);
                sawRed = c.alpha() == 255 && c.red() == 255 && c.green() == 0 && c.blue() == 0;
            }
        QVERIFY(sawRed);
    }
};

// Fonts and pixmaps need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(tst_Symbols)
#include "tst_Symbols.moc"
