#include "platform/InputState.h"

#include <QTest>

// Without an X server (here the offscreen platform) the button is unknown, never "up".
class TestInputStateElsewhere : public QObject {
    Q_OBJECT

private slots:
    void theButtonIsUnknown()
    {
        QVERIFY(QGuiApplication::platformName() != QLatin1String("xcb"));
        QCOMPARE(DesktopInputState().isLeftButtonDown(), std::nullopt);
    }
};

QTEST_MAIN(TestInputStateElsewhere)
#include "tst_InputStateElsewhere.moc"
