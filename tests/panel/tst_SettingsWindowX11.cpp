// The settings window on a real X server (Xvfb with openbox): switching tabs brings the
// window to the height of the tab shown, with its top edge in place, and no frame on the way
// paints a page cut off by the window's bottom edge.
#include "model/HotKeyCenter.h"
#include "panel/SettingsView.h"
#include "platform/HotKeyBackend.h"
#include "platform/MotionPreference.h"
#include "support/ModelFixture.h"

#include <QPointer>
#include <QTest>

namespace {

// Records, at every paint of a page, how far the page reaches below the window's bottom edge
// and the window's height.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* window)
        : m_window(window)
    {
    }

    void watch(QWidget* page) { page->installEventFilter(this); }

    int worstOverhang = 0;
    QList<int> heights;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* page = static_cast<QWidget*>(watched);
            const int bottom = page->mapTo(m_window, QPoint(0, page->height())).y();
            worstOverhang = std::max(worstOverhang, bottom - m_window->height());
            if (heights.isEmpty() || heights.last() != m_window->height())
                heights << m_window->height();
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

class TestSettingsWindowX11 : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { MotionPreference::instance()->setOverride(std::nullopt); }

    void windowTakesTheHeightOfTheTabShown_data()
    {
        QTest::addColumn<bool>("reducedMotion");
        QTest::newRow("moving") << false;
        QTest::newRow("motion reduced") << true;
    }

    void windowTakesTheHeightOfTheTabShown()
    {
        QFETCH(bool, reducedMotion);
        MotionPreference::instance()->setOverride(reducedMotion);
        ModelFixture fixture;
        HotKeyCenter hotKeys(HotKeyBackend::createNone());
        SettingsView::Options options;
        options.hotKeys = &hotKeys;
        options.versionString = QStringLiteral("1.0 (7)");
        SettingsView view(*fixture.model, options);
        QWidget* general = view.findChild<QWidget*>(QStringLiteral("generalPage"));
        QWidget* intelligence = view.findChild<QWidget*>(QStringLiteral("intelligencePage"));
        QVERIFY(general && intelligence);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The window manager's frame is in place.
        QTest::qWait(200);
        const QPoint topLeft = view.geometry().topLeft();
        const int generalHeight = view.height();
        QCOMPARE(generalHeight, general->geometry().bottom() + 1);

        PaintWatch watch(&view);
        watch.watch(general);
        watch.watch(intelligence);
        struct Step {
            SettingsView::Tab tab;
            QWidget* page;
        };
        for (const Step& step :
            { Step { SettingsView::Tab::intelligence, intelligence }, Step { SettingsView::Tab::general, general } }) {
            watch.heights = { view.height() };
            const bool shrinks = step.tab == SettingsView::Tab::intelligence;
            view.showTab(step.tab);
            // At rest, the window ends where the tab's page ends: no blank band under it.
            QTRY_COMPARE_WITH_TIMEOUT(view.height(), step.page->geometry().bottom() + 1, 3000);
            QTest::qWait(300);
            QVERIFY(step.page->isVisible());
            QCOMPARE(view.height(), step.page->geometry().bottom() + 1);
            QCOMPARE(view.size(), view.sizeHint());
            QCOMPARE(view.geometry().topLeft(), topLeft);
            QCOMPARE(watch.worstOverhang, 0);
            // The bottom edge goes one way only, never beyond where it comes to rest. On a busy
            // machine the window manager may confirm a size the window has already passed after
            // a newer one (X11 resizes are asynchronous): such a late echo of a height met before
            // is no step of the window's own.
            QStringList seen;
            QList<int> steps;
            for (const int height : std::as_const(watch.heights)) {
                seen << QString::number(height);
                if (steps.size() < 2 || !steps.sliced(0, steps.size() - 1).contains(height))
                    steps << height;
            }
            for (int i = 1; i < steps.size(); ++i)
                QVERIFY2(shrinks ? steps[i] <= steps[i - 1] : steps[i] >= steps[i - 1], qPrintable(seen.join(' ')));
        }
        // The Intelligence tab is the shorter one: the window is not kept at the General tab's height.
        view.showTab(SettingsView::Tab::intelligence);
        QTRY_VERIFY(view.height() < generalHeight);
    }
};

QTEST_MAIN(TestSettingsWindowX11)
#include "tst_SettingsWindowX11.moc"
