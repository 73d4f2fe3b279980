// PanelButton: what every look shares (a click, never the keyboard), the round looks' hit
// shape, the coming and going of a button that hides, and a place to let dragged things go.

#include "kit/PanelButton.h"
#include "kit/Palette.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using Look = PanelButton::Look;
// Lets a Look travel inside a QVariant, which is how addColumn and QFETCH carry it from the data
// rows to the tests.
Q_DECLARE_METATYPE(PanelButton::Look)

class TestPanelButton : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once for each row, so a look without a row here goes untested.
    void everyLookClicksAndLeavesTheKeyboardAlone_data()
    {
        QTest::addColumn<Look>("look");
        QTest::addColumn<Qt::CursorShape>("cursor");
        QTest::newRow("glass") << Look::Glass << Qt::PointingHandCursor;
        QTest::newRow("card glass") << Look::CardGlass << Qt::PointingHandCursor;
        QTest::newRow("prominent") << Look::Prominent << Qt::PointingHandCursor;
        QTest::newRow("tinted") << Look::Tinted << Qt::PointingHandCursor;
        QTest::newRow("symbol") << Look::Symbol << Qt::PointingHandCursor;
        QTest::newRow("circle") << Look::Circle << Qt::PointingHandCursor;
        QTest::newRow("close") << Look::Close << Qt::PointingHandCursor;
        // The search field's clear button sits inside the field, where the pointer is a caret.
        QTest::newRow("clear") << Look::Clear << Qt::ArrowCursor;
        QTest::newRow("dashed") << Look::Dashed << Qt::PointingHandCursor;
    }

    // The field takes the focus before the click, so finding it still focused afterwards shows
    // that the click moved nothing. The policy is checked as well, since Qt::NoFocus also rules
    // out reaching the button with Tab.
    void everyLookClicksAndLeavesTheKeyboardAlone()
    {
        QFETCH(Look, look);
        QFETCH(Qt::CursorShape, cursor);
        QWidget window;
        // Both children belong to the window on the stack, which deletes them when the test
        // returns, even when a failed check returns early.
        auto* field = new QWidget(&window);
        field->setFocusPolicy(Qt::StrongFocus);
        auto* button = new PanelButton(QStringLiteral("Title"), look, &window);
        button->setSymbol(QStringLiteral("plus"));
        button->resize(button->sizeHint());
        button->move(0, 10);
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!button->sizeHint().isEmpty());
        field->setFocus();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(field->hasFocus());
        QCOMPARE(button->cursor().shape(), cursor);
    }

    // The hover and press columns say whether the picture must differ from the resting one. A
    // false is checked too: that look must then stay pixel for pixel the same.
    void hoverAndPressShowWhereTheLookAnswersThem_data()
    {
        QTest::addColumn<Look>("look");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("press");
        QTest::newRow("glass") << Look::Glass << true << true;
        QTest::newRow("card glass") << Look::CardGlass << true << true;
        QTest::newRow("prominent") << Look::Prominent << true << true;
        QTest::newRow("tinted") << Look::Tinted << false << true;
        QTest::newRow("symbol") << Look::Symbol << false << true;
        QTest::newRow("circle") << Look::Circle << true << true;
        QTest::newRow("close") << Look::Close << true << false;
        QTest::newRow("clear") << Look::Clear << false << true;
        QTest::newRow("dashed") << Look::Dashed << true << false;
    }

    // Each state is grabbed and compared with the resting picture. The event loop does not run
    // between a change and its grab, so a look must answer at once; one that only started an
    // animation would still match the resting picture.
    void hoverAndPressShowWhereTheLookAnswersThem()
    {
        QFETCH(Look, look);
        QFETCH(bool, hover);
        QFETCH(bool, press);
        QWidget window;
        auto* button = new PanelButton(QStringLiteral("Title"), look, &window);
        button->setSymbol(QStringLiteral("plus"));
        button->setGeometry(QRect(QPoint(30, 30), button->sizeHint()));
        window.resize(240, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage resting = button->grab().toImage();

        // The events are sent straight to the button, so the result does not hang on moving the
        // real pointer.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(button, &enter);
        QCOMPARE(button->grab().toImage() != resting, hover);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        // The button must be back at rest before the press is tried, or a leftover hover would
        // pass for an answer to the press.
        QCOMPARE(button->grab().toImage(), resting);

        // setDown gives the pressed state alone, without a mouse press or a click.
        button->setDown(true);
        QCOMPARE(button->grab().toImage() != resting, press);
        button->setDown(false);
        QCOMPARE(button->grab().toImage(), resting);
    }

    void roundLooksTakeClicksInsideTheirCircleOnly_data()
    {
        QTest::addColumn<Look>("look");
        QTest::newRow("circle") << Look::Circle;
        QTest::newRow("close") << Look::Close;
    }

    // Clicks near two corners of the square must be ignored, and clicks near the top middle and at
    // the centre must count. With a side of 30, the radius is 15: (1, 1) lies about 19.8 from the
    // centre, so outside, while (15, 1) lies 14 from it, so inside.
    void roundLooksTakeClicksInsideTheirCircleOnly()
    {
        QFETCH(Look, look);
        PanelButton button(QString(), look);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const int side = button.width();
        QCOMPARE(button.height(), side);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(side - 2, side - 2));
        QCOMPARE(clicked.size(), 0);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(side / 2, 1));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(side / 2, side / 2));
        QCOMPARE(clicked.size(), 2);
    }

    // isShown tells what was last asked for and changes at once, while visibility and presence
    // follow the spring. The second argument of setShown chooses between the spring and an
    // immediate change.
    void aHiddenButtonLeavesOnceItHasFadedAway()
    {
        QWidget window;
        auto* button = new PanelButton(QString(), Look::Clear, &window);
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(button->isShown());
        QCOMPARE(button->presence(), 1.0);

        // Leaving with the spring: still there while it shrinks, gone once it has.
        button->setShown(false, true);
        QVERIFY(!button->isShown());
        QVERIFY(button->isVisible());
        // The QTRY macros run the event loop while they wait, which the spring needs in order to
        // advance.
        QTRY_VERIFY(button->isHidden());
        QCOMPARE(button->presence(), 0.0);

        // Coming back: there at once, growing in.
        button->setShown(true, true);
        QVERIFY(button->isVisible());
        QTRY_COMPARE(button->presence(), 1.0);
        QVERIFY(button->isVisible());

        // Without the spring: gone and back at once.
        button->setShown(false, false);
        // Nothing runs the event loop here, so setShown must have finished the whole change before
        // it returns.
        QVERIFY(button->isHidden());
        QCOMPARE(button->presence(), 0.0);
        button->setShown(true, false);
        QVERIFY(button->isVisible());
        QCOMPARE(button->presence(), 1.0);
    }

    // The two states are entered in order, drop target and then targeted, and left in reverse,
    // with the size hint and outline finally compared with the values read at the start.
    void aPlaceForDraggedThingsGrowsAndSwells()
    {
        QWidget window;
        auto* button = new PanelButton(QStringLiteral("New Theme"), Look::Dashed, &window);
        button->setGeometry(40, 60, 140, 44);
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!button->isHighlighted());
        const int resting = button->sizeHint().height();
        const QColor restingOutline = button->outlineColor();
        QVERIFY(restingOutline != Palette::accent());

        button->setDropTarget(true);
        // Only the hint doubles, say from 44 to 88; the button's own geometry is not checked. The
        // hint and outline must change at once, whereas the scale below is waited for.
        QCOMPARE(button->sizeHint().height(), 2 * resting);
        QVERIFY(button->outlineColor().alphaF() > restingOutline.alphaF());

        button->setTargeted(true);
        QVERIFY(button->isHighlighted());
        QCOMPARE(button->outlineColor(), Palette::accent());
        QTRY_COMPARE(button->currentScale(), 1.02);
        button->setTargeted(false);
        QTRY_COMPARE(button->currentScale(), 1.0);
        button->setDropTarget(false);
        QCOMPARE(button->sizeHint().height(), resting);
        QCOMPARE(button->outlineColor(), restingOutline);
    }
};

// Creates the application object that widgets need before any is built, then runs the private
// slots.
QTEST_MAIN(TestPanelButton)
#include "tst_PanelButton.moc"
