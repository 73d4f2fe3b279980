// Where the panel opens, where its animation grows from, how tall it becomes for the
// cards and what dragging its edges makes of it.
#include "shell/PanelGeometry.h"

#include <QTest>

using namespace PanelGeometry;
using Placement_ = AppSettings::PanelPlacement;
using OptRect = std::optional<QRectF>;
using OptDouble = std::optional<double>;

Q_DECLARE_METATYPE(OptRect)
Q_DECLARE_METATYPE(OptDouble)
Q_DECLARE_METATYPE(PanelGeometry::Hang)
Q_DECLARE_METATYPE(PanelGeometry::Edges)
Q_DECLARE_METATYPE(PanelGeometry::Screen)

namespace {

// A 1920 × 1080 screen with a 28-pixel bar at the top.
const Screen kLaptop { QRectF(0, 0, 1920, 1080), QRectF(0, 28, 1920, 1052) };
// A second screen to the right, with a 40-pixel task bar at the bottom.
const Screen kRight { QRectF(1920, 0, 2560, 1440), QRectF(1920, 0, 2560, 1400) };
// A short screen: 85 % of its usable height is less than the stored height.
const Screen kShort { QRectF(0, 0, 1024, 600), QRectF(0, 0, 1024, 600) };
// Trays that hide themselves reserve no room: the usable area is the whole screen, icon included.
const Screen kBare { QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080) };

} // namespace

class TestPanelGeometry : public QObject {
    Q_OBJECT

private slots:
    void screenChoice_data()
    {
        QTest::addColumn<OptRect>("anchor");
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("expected");
        QTest::newRow("no anchor: primary") << OptRect() << 1 << 1;
        QTest::newRow("anchor on the first") << OptRect(QRectF(1800, 2, 22, 22)) << 1 << 0;
        QTest::newRow("anchor on the second") << OptRect(QRectF(4400, 1410, 22, 22)) << 0 << 1;
        // The origin decides, even when the rectangle reaches into the next screen.
        QTest::newRow("origin decides") << OptRect(QRectF(1910, 2, 22, 22)) << 1 << 0;
        QTest::newRow("on the seam: the screen that starts there") << OptRect(QRectF(1920, 2, 22, 22)) << 0 << 1;
        QTest::newRow("anchor on no screen: primary") << OptRect(QRectF(-500, -500, 22, 22)) << 1 << 1;
        QTest::newRow("bad primary: first") << OptRect() << 7 << 0;
    }

    void screenChoice()
    {
        QFETCH(OptRect, anchor);
        QFETCH(int, primary);
        QFETCH(int, expected);
        QCOMPARE(screenFor(anchor, { kLaptop, kRight }, primary), expected);
    }

    void frame_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<OptRect>("anchor");
        QTest::addColumn<int>("placement");
        QTest::addColumn<OptDouble>("cardsHeight");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<Hang>("hang");

        const QSizeF normal(960, 640);
        // Centred on the icon, 8 below the bar.
        QTest::newRow("under the icon") << normal << OptRect(QRectF(1000, 2, 24, 24)) << int(Placement_::menuBar)
                                        << OptDouble() << QRectF(532, 36, 960, 640) << Hang::top;
        // Near the right edge: the right edge stays 8 inside.
        QTest::newRow("icon near the right edge") << normal << OptRect(QRectF(1890, 2, 24, 24))
                                                  << int(Placement_::menuBar) << OptDouble()
                                                  << QRectF(1920 - 8 - 960, 36, 960, 640) << Hang::top;
        QTest::newRow("icon near the left edge") << normal << OptRect(QRectF(4, 2, 24, 24)) << int(Placement_::menuBar)
                                                 << OptDouble() << QRectF(8, 36, 960, 640) << Hang::top;
        // Centre placement ignores the anchor: 6 % of the usable height above the middle.
        QTest::newRow("centre") << normal << OptRect(QRectF(1000, 2, 24, 24)) << int(Placement_::center)
                                << OptDouble() << QRectF(480, 28 + 526 - 320 - 0.06 * 1052, 960, 640) << Hang::centre;
        QTest::newRow("no anchor: centre") << normal << OptRect() << int(Placement_::menuBar) << OptDouble()
                                           << QRectF(480, 28 + 526 - 320 - 0.06 * 1052, 960, 640) << Hang::centre;
        // A tray at the bottom of its screen: the panel stands 8 above the usable bottom.
        QTest::newRow("bottom tray on the second screen")
            << normal << OptRect(QRectF(3800, 1410, 24, 24)) << int(Placement_::menuBar) << OptDouble()
            << QRectF(3812 - 480, 1400 - 8 - 640, 960, 640) << Hang::bottom;
        // Wider than 90 % of the usable width: 90 % (the stored size is not touched).
        QTest::newRow("too wide") << QSizeF(2000, 640) << OptRect() << int(Placement_::center) << OptDouble()
                                  << QRectF(96, 28 + 526 - 320 - 0.06 * 1052, 1728, 640) << Hang::centre;
        // The cards need 200 more: the panel grows, its top edge where it would be.
        QTest::newRow("grown for the cards") << normal << OptRect(QRectF(1000, 2, 24, 24))
                                             << int(Placement_::menuBar) << OptDouble(840)
                                             << QRectF(532, 36, 960, 840) << Hang::top;
        QTest::newRow("cards shorter than the stored height")
            << normal << OptRect(QRectF(1000, 2, 24, 24)) << int(Placement_::menuBar) << OptDouble(300)
            << QRectF(532, 36, 960, 640) << Hang::top;
        // At most 85 % of the usable height.
        QTest::newRow("cards taller than the screen allows")
            << normal << OptRect(QRectF(1000, 2, 24, 24)) << int(Placement_::menuBar) << OptDouble(3000)
            << QRectF(532, 36, 960, 0.85 * 1052) << Hang::top;
        // An anchor on no screen: the primary screen, the anchor's middle still decides x
        // before the clamp.
        QTest::newRow("anchor off every screen") << normal << OptRect(QRectF(-300, 2, 24, 24))
                                                 << int(Placement_::menuBar) << OptDouble()
                                                 << QRectF(8, 36, 960, 640) << Hang::top;
    }

    void frame()
    {
        QFETCH(QSizeF, size);
        QFETCH(OptRect, anchor);
        QFETCH(int, placement);
        QFETCH(OptDouble, cardsHeight);
        QFETCH(QRectF, expected);
        QFETCH(Hang, hang);
        const Placement result = panelFrame(size, anchor, Placement_(placement), cardsHeight, { kLaptop, kRight }, 0);
        QCOMPARE(result.frame, expected);
        QCOMPARE(result.hang, hang);
    }

    // A tray that reserves no room lies inside the usable area: the panel keeps 8 clear of
    // its icon all the same, below or above it, beside it along a side, shortened when the
    // screen is too short for either.
    void clearOfTheTrayIcon_data()
    {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QRectF>("icon");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<Hang>("hang");
        QTest::newRow("top tray: under the icon")
            << kBare << QRectF(1000, 2, 24, 24) << QRectF(532, 2 + 24 + 8, 960, 640) << Hang::top;
        QTest::newRow("top tray, icon lower than the margin")
            << kBare << QRectF(1000, 40, 24, 24) << QRectF(532, 40 + 24 + 8, 960, 640) << Hang::top;
        QTest::newRow("bottom tray: above the icon")
            << kBare << QRectF(1000, 1054, 24, 24) << QRectF(532, 1054 - 8 - 640, 960, 640) << Hang::bottom;
        QTest::newRow("left side tray: beside the icon")
            << kBare << QRectF(2, 500, 24, 24) << QRectF(2 + 24 + 8, 8, 960, 640) << Hang::top;
        QTest::newRow("right side tray: beside the icon")
            << kBare << QRectF(1894, 500, 24, 24) << QRectF(1894 - 8 - 960, 8, 960, 640) << Hang::top;
        QTest::newRow("left side tray high up: under the icon")
            << kBare << QRectF(2, 100, 24, 24) << QRectF(8, 100 + 24 + 8, 960, 640) << Hang::top;
        // Neither below nor beside fits: below all the same, ending 8 above the bottom.
        QTest::newRow("short screen: shortened under the icon")
            << Screen { kShort.geometry, kShort.geometry } << QRectF(500, 100, 24, 24)
            << QRectF(512 - 0.45 * 1024, 132, 0.9 * 1024, 600 - 8 - 132) << Hang::top;
        // …but never under the minimum height, even if it then runs past the bottom.
        QTest::newRow("short screen: not under the minimum height")
            << Screen { kShort.geometry, kShort.geometry } << QRectF(500, 200, 24, 24)
            << QRectF(512 - 0.45 * 1024, 232, 0.9 * 1024, 420) << Hang::top;
        // A tray that reserves its room: the usable area already keeps the panel off it.
        QTest::newRow("reserved bar: unchanged")
            << kLaptop << QRectF(1000, 2, 24, 24) << QRectF(532, 36, 960, 640) << Hang::top;
    }

    void clearOfTheTrayIcon()
    {
        QFETCH(Screen, screen);
        QFETCH(QRectF, icon);
        QFETCH(QRectF, expected);
        QFETCH(Hang, hang);
        const Placement result
            = panelFrame(QSizeF(960, 640), icon, Placement_::menuBar, std::nullopt, { screen }, 0);
        QCOMPARE(result.frame, expected);
        QCOMPARE(result.hang, hang);
        QVERIFY(!result.frame.intersects(icon.adjusted(-8, -8, 8, 8)));
    }

    void shortScreenStopsAtEightyFivePercent()
    {
        const Placement result = panelFrame(QSizeF(960, 640), std::nullopt, Placement_::center, 840, { kShort }, 0);
        QCOMPARE(result.frame.height(), 0.85 * 600);
        QCOMPARE(result.frame.width(), 0.9 * 1024);
    }

    void noScreen()
    {
        const Placement result = panelFrame(QSizeF(960, 640), std::nullopt, Placement_::center, std::nullopt, {}, 0);
        QCOMPARE(result.screen, -1);
        QCOMPARE(result.frame.size(), QSizeF(960, 640));
    }

    void animationAnchor_data()
    {
        QTest::addColumn<OptRect>("anchor");
        QTest::addColumn<int>("placement");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("under the icon: its middle, on the top edge")
            << OptRect(QRectF(1000, 2, 24, 24)) << int(Placement_::menuBar) << QPointF(1012 - 532, 0);
        // The panel is pushed in from the right edge; the icon lies beyond the panel's
        // right side, and the anchor stays 40 inside.
        QTest::newRow("icon at the right edge") << OptRect(QRectF(1910, 2, 10, 24)) << int(Placement_::menuBar)
                                                << QPointF(960 - 40, 0);
        QTest::newRow("icon at the left edge") << OptRect(QRectF(0, 2, 10, 24)) << int(Placement_::menuBar)
                                               << QPointF(40, 0);
        QTest::newRow("centre") << OptRect(QRectF(1000, 2, 24, 24)) << int(Placement_::center) << QPointF(480, 320);
        QTest::newRow("no anchor") << OptRect() << int(Placement_::menuBar) << QPointF(480, 320);
        QTest::newRow("bottom tray: bottom edge") << OptRect(QRectF(1000, 1050, 24, 24)) << int(Placement_::menuBar)
                                                  << QPointF(1012 - 532, 640);
    }

    void animationAnchor()
    {
        QFETCH(OptRect, anchor);
        QFETCH(int, placement);
        QFETCH(QPointF, expected);
        const Placement where = panelFrame(QSizeF(960, 640), anchor, Placement_(placement), std::nullopt, { kLaptop }, 0);
        QCOMPARE(PanelGeometry::animationAnchor(where, anchor), expected);
        QCOMPARE(liftStart(where.hang), where.hang == Hang::bottom ? 18.0 : -18.0);
    }

    void refit_data()
    {
        QTest::addColumn<QRectF>("current");
        QTest::addColumn<Hang>("hang");
        QTest::addColumn<OptDouble>("cardsHeight");
        QTest::addColumn<OptDouble>("fittingHeight");
        QTest::addColumn<OptRect>("expected");
        const QRectF atTop(532, 36, 960, 640);
        QTest::newRow("grows by 200, top edge stays")
            << atTop << Hang::top << OptDouble(840) << OptDouble() << OptRect(QRectF(532, 36, 960, 840));
        QTest::newRow("never shorter than the stored height")
            << QRectF(532, 36, 960, 840) << Hang::top << OptDouble(200) << OptDouble()
            << OptRect(QRectF(532, 36, 960, 640));
        QTest::newRow("0.5 more: nothing") << atTop << Hang::top << OptDouble(640.5) << OptDouble() << OptRect();
        QTest::newRow("0.6 more: refit") << atTop << Hang::top << OptDouble(640.6) << OptDouble()
                                         << OptRect(QRectF(532, 36, 960, 640.6));
        QTest::newRow("unknown cards: the stored height") << QRectF(532, 36, 960, 700) << Hang::top << OptDouble()
                                                          << OptDouble() << OptRect(QRectF(532, 36, 960, 640));
        QTest::newRow("same refit already running")
            << atTop << Hang::top << OptDouble(840) << OptDouble(840) << OptRect();
        QTest::newRow("another refit running: this one wins")
            << atTop << Hang::top << OptDouble(840) << OptDouble(800) << OptRect(QRectF(532, 36, 960, 840));
        // Growing would bring the bottom closer than 8 to the usable bottom (1080): the
        // panel moves up instead.
        QTest::newRow("bottom stays 8 inside") << QRectF(532, 300, 960, 640) << Hang::top << OptDouble(880)
                                               << OptDouble() << OptRect(QRectF(532, 1080 - 8 - 880, 960, 880));
        QTest::newRow("at most 85 %") << atTop << Hang::top << OptDouble(5000) << OptDouble()
                                      << OptRect(QRectF(532, 36, 960, 0.85 * 1052));
        // Standing on a bottom tray: the bottom edge stays.
        QTest::newRow("bottom tray keeps its bottom")
            << QRectF(532, 1072 - 640, 960, 640) << Hang::bottom << OptDouble(840) << OptDouble()
            << OptRect(QRectF(532, 1072 - 840, 960, 840));
    }

    void refit()
    {
        QFETCH(QRectF, current);
        QFETCH(Hang, hang);
        QFETCH(OptDouble, cardsHeight);
        QFETCH(OptDouble, fittingHeight);
        QFETCH(OptRect, expected);
        QCOMPARE(refitFrame(current, kLaptop.available, hang, 640, cardsHeight, fittingHeight), expected);
    }

    // Under an icon inside the usable area, a refit that needs room never moves the top edge
    // up onto the icon: the panel grows only as far as the room below allows.
    void refitUnderAnIconInsideTheArea_data()
    {
        QTest::addColumn<QRectF>("current");
        QTest::addColumn<OptRect>("icon");
        QTest::addColumn<OptDouble>("cardsHeight");
        QTest::addColumn<OptRect>("expected");
        const QRectF underIcon(532, 160 + 24 + 8, 960, 640);
        QTest::newRow("room enough: the top stays")
            << QRectF(532, 34, 960, 640) << OptRect(QRectF(1000, 2, 24, 24)) << OptDouble(900)
            << OptRect(QRectF(532, 34, 960, 900));
        QTest::newRow("no room: grows to the bottom only")
            << underIcon << OptRect(QRectF(1000, 160, 24, 24)) << OptDouble(918)
            << OptRect(QRectF(532, 192, 960, 1080 - 8 - 192));
        QTest::newRow("no icon: moves up")
            << underIcon << OptRect() << OptDouble(918) << OptRect(QRectF(532, 1080 - 8 - 918, 960, 918));
        QTest::newRow("icon elsewhere: moves up")
            << underIcon << OptRect(QRectF(100, 160, 24, 24)) << OptDouble(918)
            << OptRect(QRectF(532, 1080 - 8 - 918, 960, 918));
        QTest::newRow("no room at all: nothing")
            << QRectF(532, 192, 960, 880) << OptRect(QRectF(1000, 160, 24, 24)) << OptDouble(918) << OptRect();
    }

    void refitUnderAnIconInsideTheArea()
    {
        QFETCH(QRectF, current);
        QFETCH(OptRect, icon);
        QFETCH(OptDouble, cardsHeight);
        QFETCH(OptRect, expected);
        QCOMPARE(refitFrame(current, kBare.available, Hang::top, 640, cardsHeight, std::nullopt, icon), expected);
    }

    void liveResize_data()
    {
        QTest::addColumn<Edges>("edges");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("expected");
        const QRectF start(500, 100, 960, 640);
        QTest::newRow("right wider") << Edges(RightEdge) << QPointF(100, 40) << QRectF(500, 100, 1060, 640);
        QTest::newRow("left wider, right edge stays") << Edges(LeftEdge) << QPointF(-100, 0)
                                                      << QRectF(400, 100, 1060, 640);
        QTest::newRow("bottom taller") << Edges(BottomEdge) << QPointF(30, 60) << QRectF(500, 100, 960, 700);
        QTest::newRow("top taller, bottom stays") << Edges(TopEdge) << QPointF(0, -50) << QRectF(500, 50, 960, 690);
        QTest::newRow("corner") << (RightEdge | BottomEdge) << QPointF(10, 20) << QRectF(500, 100, 970, 660);
        QTest::newRow("never below 560 × 420") << (RightEdge | BottomEdge) << QPointF(-900, -900)
                                               << QRectF(500, 100, 560, 420);
        QTest::newRow("left edge stops at the minimum") << Edges(LeftEdge) << QPointF(900, 0)
                                                        << QRectF(900, 100, 560, 640);
        QTest::newRow("stops at the usable area") << (RightEdge | BottomEdge) << QPointF(900, 900)
                                                  << QRectF(500, 100, 1420, 980);
        QTest::newRow("stops at the usable top-left") << (LeftEdge | TopEdge) << QPointF(-900, -900)
                                                      << QRectF(0, 28, 1460, 712);
    }

    void liveResize()
    {
        QFETCH(Edges, edges);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, expected);
        QCOMPARE(resizedFrame(QRectF(500, 100, 960, 640), edges, delta, kLaptop.available), expected);
    }

    void storedSizeAfterResize_data()
    {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<double>("heightBefore");
        QTest::addColumn<QSizeF>("stored");
        // Grown for the cards to 840, widened only: the stored height stays.
        QTest::newRow("only wider") << QSizeF(1100, 840) << 840.0 << QSizeF(1100, 640);
        QTest::newRow("height moved less than 1") << QSizeF(1100, 840.9) << 840.0 << QSizeF(1100, 640);
        QTest::newRow("height moved by 1") << QSizeF(1100, 841) << 840.0 << QSizeF(1100, 841);
        QTest::newRow("shorter") << QSizeF(960, 500) << 640.0 << QSizeF(960, 500);
    }

    void storedSizeAfterResize()
    {
        QFETCH(QSizeF, frame);
        QFETCH(double, heightBefore);
        QFETCH(QSizeF, stored);
        QCOMPARE(sizeAfterLiveResize(frame, heightBefore, QSizeF(960, 640)), stored);
    }
};

QTEST_APPLESS_MAIN(TestPanelGeometry)
#include "tst_PanelGeometry.moc"
