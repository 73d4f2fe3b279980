// The panel shown and left alone, on the real panel content (the root view on the model
// fixture's real model): no frame ticker runs but the aurora's, at its own rate, and only
// while motion is not reduced; and a frame of the aurora, which repaints the whole panel,
// is drawn on the GUI thread alone: Qt's raster engine hands large see-through fills,
// antialiased shapes, gradients and clipped copies to its paint threads, which would wake
// them all once a second.
#include "support/ModelFixture.h"
#include "support/ProcessCost.h"

#include "kit/Appearance.h"
#include "kit/FrameTicker.h"
#include "kit/PanelButton.h"
#include "panel/GettingStartedBanner.h"
#include "panel/PanelRootView.h"
#include "panel/SearchField.h"
#include "platform/MotionPreference.h"
#include "platform/WorkerPools.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelController.h"
#include "shell/PanelMotion.h"
#include "tiles/AuroraBackground.h"
#include "tiles/ThemeCardView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

namespace {

// How often Qt's paint threads and the program's pools were switched out so far.
qint64 poolThreadWakeups()
{
    const std::optional<ProcessCost> cost = ProcessCost::of(QCoreApplication::applicationPid());
    if (!cost)
        return -1;
    qint64 wakeups = 0;
    for (const ProcessCost::Thread& thread : cost->threads)
        if (thread.name == QLatin1String("Thread (pooled)"))
            wakeups += thread.wakeups;
    return wakeups;
}

struct StillPanelFixture : ModelFixture {
    std::unique_ptr<PanelController> controller;
    PanelRootView* root = nullptr;

    // A library of `folders` folders in the inbox beside `themeCount` themes (at most three) of
    // a few folders each.
    explicit StillPanelFixture(int folders, int themeCount = 3)
        : ModelFixture({ .makesModel = false })
    {
        const QList<std::pair<QString, ThemeTint>> themes = QList<std::pair<QString, ThemeTint>> {
            { QStringLiteral("Work"), ThemeTint::Blue },
            { QStringLiteral("Travel"), ThemeTint::Teal },
            { QStringLiteral("Music"), ThemeTint::Pink },
        }.first(themeCount);
        for (const auto& [name, tint] : themes) {
            const Theme theme = store->addTheme(name, QStringLiteral("folder.fill"), tint, false);
            for (int i = 0; i < 4; ++i)
                keep(QStringLiteral("%1 %2").arg(name).arg(i), theme.id);
        }
        for (int i = 0; i < folders; ++i)
            keep(QStringLiteral("Loose %1").arg(i, 3, 10, QLatin1Char('0')));
        store->setHasCompletedOnboarding(true);
        makeModel([](ModelEnvironment& environment) { environment.scheduler = std::make_shared<TimerScheduler>(); });
        root = new PanelRootView(model.get());
        controller = std::make_unique<PanelController>(*model, root);
    }

    ~StillPanelFixture()
    {
        controller.reset();
        model.reset();
        QTest::qWait(0);
    }

    FloatingPanel& panel() { return *controller->panel(); }

    // Shows the panel and waits until its opening, the cards' entrances and the background
    // work it set off are over.
    bool showAndSettle()
    {
        controller->show();
        if (!QTest::qWaitForWindowExposed(&panel()))
            return false;
        QTest::qWait(int(PanelMotion::openSeconds(false) * 1000) + 1200);
        return QTest::qWaitFor([] { return WorkerPools::idle(); }, 10000);
    }
};

} // namespace

class TestStillPanel : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { MotionPreference::instance()->setOverride(std::nullopt); }

    void onlyTheAuroraTicks_data()
    {
        QTest::addColumn<bool>("motionReduced");
        QTest::newRow("motion as on most desktops") << false;
        QTest::newRow("motion reduced") << true;
    }

    // Shown and left alone, the aurora drifts at its own rate while motion is not reduced, and
    // nothing else takes frames.
    void onlyTheAuroraTicks()
    {
        QFETCH(bool, motionReduced);
        MotionPreference::instance()->setOverride(motionReduced);
        StillPanelFixture f(12);
        QVERIFY(f.showAndSettle());
        AuroraBackground* aurora = f.root->findChild<AuroraBackground*>();
        QVERIFY(aurora);
        QSignalSpy frames(&f.panel(), &FloatingPanel::framePainted);
        QTest::qWait(2200);
        const QList<const FrameTicker*> running = FrameTicker::running();
        if (motionReduced) {
            QVERIFY(running.isEmpty());
            QVERIFY(!aurora->isAnimating());
            // Nor any other timer of the panel's or the program's objects, but the search
            // field's cursor blink and the wait that ends it.
            QStringList timers;
            QList<QObject*> objects { &f.panel(), QCoreApplication::instance() };
            objects += f.panel().findChildren<QObject*>();
            objects += QCoreApplication::instance()->findChildren<QObject*>();
            const QList<SearchField*> fields = f.panel().findChildren<SearchField*>();
            QVERIFY(!fields.isEmpty());
            const bool resting = std::any_of(
                fields.begin(), fields.end(), [](const SearchField* field) { return field->isCaretResting(); });
            // Each once: a timer may be the panel's and the application's descendant alike.
            const QSet<QObject*> distinct(objects.begin(), objects.end());
            for (QObject* object : distinct) {
                const bool field = qobject_cast<QLineEdit*>(object) || qobject_cast<QLineEdit*>(object->parent());
                const auto registered = QAbstractEventDispatcher::instance()->registeredTimers(object);
                // Until the caret rests, a wait to end its blinking.
                const bool caretRest = registered.size() == 1
                    && registered.first().interval == int(SearchField::kBlinkRest.count()) && !resting;
                if (!registered.isEmpty() && !field && !caretRest)
                    timers << QString::fromLatin1(object->metaObject()->className());
            }
            QVERIFY2(timers.isEmpty(), qPrintable(timers.join(QStringLiteral(", "))));
        } else {
            QCOMPARE(running.size(), 1);
            QCOMPARE(running.first()->framesPerSecond(), AuroraBackground::kFramesPerSecond);
            QCOMPARE(running.first()->subscriberCount(), 1);
            QVERIFY(aurora->isAnimating());
        }
        // At its own rate, and only for a part that drifted visibly: two seconds are at most two
        // or three frames (a blinking text cursor paints only itself and what lies behind it).
        QVERIFY2(frames.size() <= (motionReduced ? 0 : 3) + 2 * 3, qPrintable(QString::number(frames.size())));
    }

    void auroraFramesStayOnTheGuiThread_data()
    {
        QTest::addColumn<int>("looseFolders");
        QTest::addColumn<int>("themes");
        QTest::addColumn<bool>("dark");
        QTest::newRow("themes and a few folders, light") << 6 << 3 << false;
        QTest::newRow("themes and a few folders, dark") << 6 << 3 << true;
        // A card is kept as a picture up to a height; a taller one, in sight at the top, not.
        QTest::newRow("a tall inbox alone") << 200 << 0 << false;
    }

    // A frame of the aurora repaints the whole panel over it: the glass, the banner, the cards,
    // the tiles and the new-theme button. None of it goes to another thread.
    void auroraFramesStayOnTheGuiThread()
    {
        QFETCH(int, looseFolders);
        QFETCH(int, themes);
        QFETCH(bool, dark);
        MotionPreference::instance()->setOverride(false);
        Appearance::instance()->setOverride(dark);
        auto resetAppearance = qScopeGuard([] { Appearance::instance()->setOverride(std::nullopt); });
        StillPanelFixture f(looseFolders, themes);
        QVERIFY(f.showAndSettle());
        AuroraBackground* aurora = f.root->findChild<AuroraBackground*>();
        QVERIFY(aurora);
        QVERIFY(aurora->isAnimating());
        // What the board holds that is large enough for Qt to share out.
        QVERIFY(f.root->findChild<GettingStartedBanner*>() && f.root->findChild<GettingStartedBanner*>()->isVisible());
        const QList<PanelButton*> buttons = f.root->findChildren<PanelButton*>();
        QVERIFY(std::any_of(buttons.begin(), buttons.end(),
            [](const PanelButton* button) { return button->look() == PanelButton::Look::Dashed; }));
        QCOMPARE(f.root->findChildren<ThemeCardView*>().size(), themes + 1);

        // The work the opening started (scans, pictures) may still be ending on a busy machine:
        // the count starts once the pools have been quiet for a moment.
        qint64 before = poolThreadWakeups();
        QVERIFY(before >= 0);
        for (int quiet = 0, tries = 0; quiet < 3 && tries < 50; ++tries) {
            QTest::qWait(100);
            const qint64 now = poolThreadWakeups();
            quiet = now == before && WorkerPools::idle() ? quiet + 1 : 0;
            before = now;
        }
        QSignalSpy frames(&f.panel(), &FloatingPanel::framePainted);
        // The frames the aurora's ticker sets off, and a few more at once.
        QTest::qWait(2200);
        for (int i = 0; i < 4; ++i) {
            aurora->update();
            QVERIFY(frames.wait(1000));
        }
        const qint64 wakeups = poolThreadWakeups() - before;
        QVERIFY2(frames.size() >= 6, qPrintable(QString::number(frames.size())));
        QVERIFY2(wakeups == 0,
            qPrintable(
                QStringLiteral("the pool threads woke %1 times over %2 frames").arg(wakeups).arg(frames.size())));
    }
};

QTEST_MAIN(TestStillPanel)
#include "tst_StillPanel.moc"
