/*
 * Presses the left button and the Ctrl key with xdotool, a separate process, and checks that
 * DesktopInputState reports them without an event reaching a window here. It needs a running X
 * server and Qt's xcb platform.
 */
#include "platform/InputState.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

// The real X server of the test environment; buttons and keys are pressed with xdotool,
// as another program would while it drags something over our windows.
class TestDesktopInputState : public QObject {
    Q_OBJECT

    static void xdotool(const QStringList& arguments)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
    }

private slots:
    void theLeftButtonAsTheServerSeesIt()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        DesktopInputState input;
        QCOMPARE(input.isLeftButtonDown(), std::optional<bool>(false));
        xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") });
        // Lets go of the button if a check ends the test early; otherwise it would stay pressed on
        // the server for later tests.
        auto release = qScopeGuard([] { QProcess::execute(QStringLiteral("xdotool"), { "mouseup", "1" }); });
        // Polls, as the state may change shortly after xdotool has ended.
        QTRY_COMPARE(input.isLeftButtonDown(), std::optional<bool>(true));
        xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
        QTRY_COMPARE(input.isLeftButtonDown(), std::optional<bool>(false));
    }

    void theModifiersHeldNow()
    {
        DesktopInputState input;
        // Masked to the two modifiers of interest, so a lock key that is on does not matter.
        QCOMPARE(input.modifiers() & (Qt::ControlModifier | Qt::AltModifier), Qt::KeyboardModifiers());
        xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl") });
        auto release = qScopeGuard([] { QProcess::execute(QStringLiteral("xdotool"), { "keyup", "ctrl" }); });
        QTRY_VERIFY(input.modifiers() & Qt::ControlModifier);
        xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl") });
        QTRY_VERIFY(!(input.modifiers() & Qt::ControlModifier));
    }
};

QTEST_MAIN(TestDesktopInputState)
#include "tst_DesktopInputState.moc"
