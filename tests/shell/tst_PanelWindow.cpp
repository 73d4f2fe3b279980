// The panel on a real X server with a window manager (the test environment's Xvfb with
// openbox): the global hot key shows it with the keyboard in its search field; it goes
// away when another program takes the keyboard or the person clicks elsewhere, unless it
// is held or an authentication dialog is up; Escape hides it. Keys and clicks come from
// xdotool; another X connection stands for another program. Pictures of the panel with
// and without a compositing manager (xcompmgr) are written for people to look at.
#include "PanelFixture.h"

#include "kit/FrameTicker.h"
#include "model/HotKeyCenter.h"
#include "platform/HotKeyBackend.h"
#include "platform/MotionPreference.h"
#include "platform/SystemAlerts.h"
#include "platform/X11Windows.h"
#include "shell/PanelMotion.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr KeyCombo kCtrlShiftSpace { 49, 1179648 };

// Another program, as far as the X server is concerned: a connection of its own.
class OtherProgram {
public:
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~OtherProgram()
    {
        for (const xcb_window_t window : std::as_const(m_windows))
            xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }

    // A mapped top-level window of this program with the given WM_CLASS.
    xcb_window_t openWindow(const QByteArray& wmClass, QRect geometry = QRect(40, 500, 300, 200))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = { screen->white_pixel };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, int16_t(geometry.x()),
            int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const QByteArray value = wmClass + '\0' + wmClass + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(value.size()), value.constData());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(m_connection, window);
        sync();
        m_windows << window;
        return window;
    }

    void closeWindow(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        m_windows.removeAll(window);
        sync();
    }

    xcb_window_t activeWindow() { return windowProperty(m_root, "_NET_ACTIVE_WINDOW"); }

    // What XWayland's window manager says when the compositor gives the keyboard to a native
    // Wayland window: no X window is active. The X focus stays where it was.
    void sayNoXWindowIsActive()
    {
        const uint32_t none = XCB_WINDOW_NONE;
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &none);
        sync();
    }

    QList<xcb_atom_t> atomsOf(xcb_window_t window, const char* property)
    {
        QList<xcb_atom_t> result;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr);
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            result = QList<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return result;
    }

    // Whether the window is mapped and all its ancestors too (the server shows it).
    bool isViewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    // The depth of a window's pixels: 32 for an ARGB window.
    int depthOf(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* reply
            = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        const int depth = reply ? reply->depth : 0;
        std::free(reply);
        return depth;
    }

    int desktopDepth() { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root_depth; }

    // What a compositing manager with a blur announces on the root window (KWin does this while
    // its blur runs): an empty property of the blur request's name.
    void announceBlur(bool on)
    {
        const xcb_atom_t blur = atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
        if (on)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, blur, blur, 8, 0, nullptr);
        else
            xcb_delete_property(m_connection, m_root, blur);
        sync();
    }

    // A window's property of 32-bit numbers; none when it is not set.
    std::optional<QList<uint32_t>> cardinalsOf(xcb_window_t window, const char* property)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 4096), nullptr);
        std::optional<QList<uint32_t>> result;
        if (reply && reply->type != XCB_ATOM_NONE && reply->format == 32) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            result = QList<uint32_t>(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return result;
    }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // Whether this program may grab the pointer now (nobody else holds it).
    bool canGrabPointer()
    {
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(m_connection,
            xcb_grab_pointer(m_connection, 0, m_root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        sync();
        return granted;
    }

private:
    xcb_window_t windowProperty(xcb_window_t window, const char* property)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, atom(property), XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t value = XCB_WINDOW_NONE;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    QList<xcb_window_t> m_windows;
};

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        QFAIL(qPrintable("xdotool " + arguments.join(' ') + " failed: " + process.readAllStandardError()));
}

void activate(xcb_window_t window)
{
    xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window) });
}

// Another window of fine black and white stripes, as text is, which never takes the keyboard.
class Stripes : public QWidget {
public:
    Stripes()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int x = 0; x < width(); x += 4)
            painter.fillRect(QRect(x, 0, 2, height()), Qt::black);
    }
};

// Where pictures for people go: build/shots beside the gallery's.
QString shotsDirectory()
{
    const QString dir = qEnvironmentVariable("CUBBYHOLD_SHOTS_DIR", QStringLiteral(PANEL_SHOTS_DIR));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestPanelWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PanelFixture> f;
    std::unique_ptr<HotKeyCenter> hotKeys;
    QProcess compositor;

    void showWithHotKey()
    {
        xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+shift+space") });
        QTRY_VERIFY_WITH_TIMEOUT(f->panel().isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f->panel().isActiveWindow(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f->content->search->hasFocus(), 5000);
        // The open animation done.
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller->isOpenAnimationRunning(), 5000);
    }

    void startCompositor()
    {
        compositor.start(QStringLiteral("xcompmgr"), {});
        QVERIFY2(compositor.waitForStarted(5000), "xcompmgr is needed (scripts/install-deps --with-tests)");
        QTRY_VERIFY_WITH_TIMEOUT(X11Windows::isCompositing(), 5000);
    }

    void stopCompositor()
    {
        if (compositor.state() == QProcess::NotRunning)
            return;
        compositor.terminate();
        compositor.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!X11Windows::isCompositing(), 5000);
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : { "xdotool", "xcompmgr" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is needed (scripts/install-deps --with-tests)").arg(tool)));
        }
        QVERIFY2(X11Windows::isAvailable(), "not running on X11");
        auto backend = HotKeyBackend::createX11();
        QVERIFY(backend);
        hotKeys = std::make_unique<HotKeyCenter>(std::move(backend));
    }

    void init()
    {
        MotionPreference::instance()->setOverride(false);
        f = std::make_unique<PanelFixture>(true);
        // Only a real authentication dialog holds the panel here.
        f->controller->systemAlertProbe = [] { return SystemAlerts::isAlertOnScreen(); };
        QVERIFY(hotKeys->registerHotKey(kCtrlShiftSpace, [this] { f->controller->show(); }));
        // The pointer rests where no window is.
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790") });
    }

    void cleanup()
    {
        hotKeys->unregister();
        stopCompositor();
        f.reset();
        QTest::qWait(50);
    }

    void hotKeyShowsThePanelWithTheKeyboardInTheSearchField()
    {
        OtherProgram other;
        const xcb_window_t window = other.openWindow("editor");
        activate(window);
        showWithHotKey();
        xdotool({ QStringLiteral("type"), QStringLiteral("notes") });
        QTRY_COMPARE(f->content->search->text(), QStringLiteral("notes"));
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        QVERIFY(f->controller->isClickMonitorRunning());
        // No task bar or pager lists the panel.
        const QList<xcb_atom_t> states = other.atomsOf(xcb_window_t(f->panel().winId()), "_NET_WM_STATE");
        QVERIFY(states.contains(other.atom("_NET_WM_STATE_SKIP_TASKBAR")));
        QVERIFY(states.contains(other.atom("_NET_WM_STATE_SKIP_PAGER")));
        QVERIFY(states.contains(other.atom("_NET_WM_STATE_ABOVE")));
    }

    void anotherProgramTakingTheKeyboardHidesIt()
    {
        startCompositor();
        showWithHotKey();
        OtherProgram other;
        const xcb_window_t window = other.openWindow("editor");
        QElapsedTimer sinceDeactivation;
        struct Filter : QObject {
            QElapsedTimer* clock;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::WindowDeactivate && !clock->isValid())
                    clock->start();
                return false;
            }
        } filter;
        filter.clock = &sinceDeactivation;
        f->panel().installEventFilter(&filter);
        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        activate(window);
        QTRY_VERIFY_WITH_TIMEOUT(sinceDeactivation.isValid(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(hidden.size(), 1, 5000);
        // 0.12 s of grace, then the 0.14 s close: about 0.26 s.
        const qint64 ms = sinceDeactivation.elapsed();
        QVERIFY2(ms >= 240 && ms < 1500, qPrintable(QString::number(ms)));
        QVERIFY(!f->controller->isClickMonitorRunning());
        QCOMPARE(other.activeWindow(), window);
    }

    void pinnedPanelStaysAndGivesNoFocusBack()
    {
        showWithHotKey();
        f->model->setIsPinnedOpen(true);
        QCOMPARE(f->panel().level(), FloatingPanel::floatingLevel);
        OtherProgram other;
        const xcb_window_t window = other.openWindow("editor");
        activate(window);
        QTest::qWait(800);
        QVERIFY(f->panel().isVisible());
        QVERIFY(!f->controller->isHiding());
        // A click elsewhere does not hide a pinned panel either.
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("20"), QStringLiteral("click"),
            QStringLiteral("1") });
        QTest::qWait(400);
        QVERIFY(f->panel().isVisible());

        // Unpinned while the other program has the keyboard: the panel does not take it back,
        // and goes away by the usual rule.
        activate(window);
        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        f->model->setIsPinnedOpen(false);
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        QTRY_COMPARE_WITH_TIMEOUT(hidden.size(), 1, 5000);
        QCOMPARE(other.activeWindow(), window);
    }

    // Switching workspace leaves a pinned panel on screen: it shows on every workspace.
    void pinnedPanelFollowsTheWorkspace()
    {
        showWithHotKey();
        f->model->setIsPinnedOpen(true);
        const auto panel = xcb_window_t(f->panel().winId());
        OtherProgram other;
        QVERIFY(other.isViewable(panel));
        const auto back = qScopeGuard([] { xdotool({ QStringLiteral("set_desktop"), QStringLiteral("0") }); });
        xdotool({ QStringLiteral("set_num_desktops"), QStringLiteral("2") });
        xdotool({ QStringLiteral("set_desktop"), QStringLiteral("1") });
        QTest::qWait(600);
        QVERIFY2(other.isViewable(panel), "the panel went away with the workspace");
        QVERIFY(f->panel().isVisible());
        xdotool({ QStringLiteral("set_desktop"), QStringLiteral("0") });
        QTest::qWait(300);
        QVERIFY(other.isViewable(panel));
        f->model->setIsPinnedOpen(false);
    }

    void clickElsewhereHidesWithoutGrabbing()
    {
        showWithHotKey();
        OtherProgram other;
        // The monitor holds no grab: another program can still take the pointer.
        QVERIFY(other.canGrabPointer());
        // A click inside the panel keeps it.
        const QPoint inside = f->panel().geometry().center() + QPoint(0, 100);
        xdotool({ QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
            QStringLiteral("click"), QStringLiteral("1") });
        QTest::qWait(300);
        QVERIFY(f->panel().isVisible());
        QVERIFY(!f->controller->isHiding());
        // A click on the desktop (the root window) hides it.
        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790"), QStringLiteral("click"),
            QStringLiteral("1") });
        QTRY_COMPARE_WITH_TIMEOUT(hidden.size(), 1, 5000);
        QVERIFY(!f->controller->isClickMonitorRunning());
    }

    void authenticationDialogHoldsThePanel()
    {
        showWithHotKey();
        const qint64 requests = f->model->search().searchFocusRequest();
        OtherProgram agent;
        const xcb_window_t dialog = agent.openWindow("polkit-gnome-authentication-agent-1");
        activate(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(f->controller->isWaitingForSystemAlert(), 5000);
        QCOMPARE(f->panel().level(), FloatingPanel::floatingLevel);
        QTest::qWait(700);
        QVERIFY(f->panel().isVisible());
        QVERIFY(!f->controller->isHiding());

        agent.closeWindow(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!f->controller->isWaitingForSystemAlert(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f->panel().isActiveWindow(), 5000);
        QCOMPARE(f->panel().level(), FloatingPanel::popUpLevel);
        QCOMPARE(f->model->search().searchFocusRequest(), requests + 1);
        QTRY_VERIFY(f->content->search->hasFocus());
        xdotool({ QStringLiteral("type"), QStringLiteral("ok") });
        QTRY_COMPARE(f->content->search->text(), QStringLiteral("ok"));
    }

    // The program started again while another program has the keyboard: the panel comes to
    // the front with the keyboard in its search field, pinned (it stayed up without the
    // keyboard) or not (it went away). The start came through no input of the program's own:
    // the keyboard is asked for in the name of the X server's time now.
    void aSecondStartBringsThePanelBackWithTheKeyboard_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pinned") << true;
        QTest::newRow("not pinned") << false;
    }
    void aSecondStartBringsThePanelBackWithTheKeyboard()
    {
        QFETCH(bool, pinned);
        showWithHotKey();
        f->model->setIsPinnedOpen(pinned);
        OtherProgram other;
        const xcb_window_t window = other.openWindow("editor");
        activate(window);
        QTRY_VERIFY_WITH_TIMEOUT(!f->panel().isActiveWindow(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(f->panel().isVisible(), pinned, 5000);
        // Typing goes to the other program meanwhile: a person who works there since.
        xdotool({ QStringLiteral("type"), QStringLiteral("x") });

        f->controller->show(X11Windows::serverTime());
        QTRY_VERIFY_WITH_TIMEOUT(f->panel().isActiveWindow(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(other.activeWindow(), xcb_window_t(f->panel().winId()), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(f->content->search->hasFocus(), 3000);
        xdotool({ QStringLiteral("type"), QStringLiteral("notes") });
        QTRY_COMPARE(f->content->search->text(), QStringLiteral("notes"));
        f->model->setIsPinnedOpen(false);
    }

    // A compositor that keeps the keyboard on a native Wayland window while the panel shows:
    // XWayland's focus may sit on the panel, but no X window has the keyboard. The panel is
    // mapped anew once; still without the keyboard, it goes unless pinned.
    void aPanelShownWithoutTheKeyboardGoes_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("not pinned") << false;
        QTest::newRow("pinned") << true;
    }
    void aPanelShownWithoutTheKeyboardGoes()
    {
        QFETCH(bool, pinned);
        OtherProgram compositor;
        QTimer keeps;
        keeps.setInterval(20);
        connect(&keeps, &QTimer::timeout, this, [&compositor] { compositor.sayNoXWindowIsActive(); });
        keeps.start();
        f->model->setIsPinnedOpen(pinned);
        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        f->controller->show();
        if (pinned) {
            QTest::qWait(1500);
            QVERIFY(f->panel().isVisible());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(hidden.size(), 1, 3000);
        }
        keeps.stop();
        f->model->setIsPinnedOpen(false);
    }

    void escapeHidesEvenAPinnedPanel()
    {
        showWithHotKey();
        f->model->setIsPinnedOpen(true);
        QSignalSpy hidden(f->controller.get(), &PanelController::panelHidden);
        xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
        QTRY_COMPARE_WITH_TIMEOUT(hidden.size(), 1, 5000);
        QVERIFY(!f->model->isPinnedOpen());
    }

    void openAnimationBloomsAndLifts_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("full motion") << false;
        QTest::newRow("reduced motion: fades only") << true;
    }

    void openAnimationBloomsAndLifts()
    {
        QFETCH(bool, reduced);
        startCompositor();
        if (reduced)
            MotionPreference::instance()->setOverride(true);
        QList<PanelMotion::Frame> frames;
        connect(&f->panel(), &FloatingPanel::framePainted, this, [&] {
            if (f->panel().isAnimating())
                frames << f->panel().animationFrame();
        });
        showWithHotKey();
        QVERIFY2(frames.size() >= 3, qPrintable(QString::number(frames.size())));
        bool scaled = false;
        bool lifted = false;
        for (const PanelMotion::Frame& frame : std::as_const(frames)) {
            scaled = scaled || frame.scale < 0.99;
            lifted = lifted || frame.translationY < -1;
        }
        QCOMPARE(scaled, !reduced);
        QCOMPARE(lifted, !reduced);
        QVERIFY(frames.first().opacity < 0.5);

        // The close: 0.14 s with full motion, at once with reduced motion.
        f->controller->hide(PanelController::HideCause::person);
        QCOMPARE(f->panel().isVisible(), !reduced);
        QCOMPARE(f->controller->isCloseAnimationRunning(), !reduced);
        QTRY_VERIFY(!f->panel().isVisible());

        // The refit: 0.22 s with full motion, at once with reduced motion.
        showWithHotKey();
        f->model->cardsOverflowChanged(30);
        QCOMPARE(f->panel().visibleHeight() == 670, reduced);
        QCOMPARE(f->panel().isRefitting(), !reduced);
        QTRY_COMPARE(f->panel().visibleHeight(), 670);
        QTRY_VERIFY(!f->controller->fittingHeight());
        QCOMPARE(f->panel().height(), 670);
    }

    // Half-way through a grow the panel on screen ends at its moving edge: below it the
    // desktop shows (see-through with a compositing manager, cut away without one), with
    // the rounded bottom riding on the edge.
    void refitMidwayOnScreen_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("opaque") << false;
        QTest::newRow("composited") << true;
    }

    void refitMidwayOnScreen()
    {
        QFETCH(bool, composited);
        if (composited)
            startCompositor();
        f->controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        showWithHotKey();
        QTest::qWait(int(PanelMotion::openSeconds(false) * 1000) + 200);
        QCOMPARE(f->panel().isComposited(), composited);
        const int before = f->panel().height();
        // As tall as the screen lets it be (85 % of it).
        const double refitStart = MotionClock::now();
        MotionClock::pin(refitStart);
        auto unpin = qScopeGuard([] { MotionClock::pin(std::nullopt); });
        f->model->cardsOverflowChanged(200);
        QVERIFY(f->panel().isRefitting());
        const int tall = f->panel().height();
        QVERIFY(tall > before + 20);
        // Held half-way while the picture is taken.
        MotionClock::pin(refitStart + PanelMotion::refitSeconds / 2);
        QTest::qWait(250);
        const QRect frame = f->panel().geometry();
        const int edge = frame.top() + f->panel().visibleHeight();
        QCOMPARE(frame.height(), tall);
        QVERIFY(edge > frame.top() + before && edge < frame.top() + tall);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        screen.save(shotsDirectory()
            + (composited ? QStringLiteral("/panel-refit-composited.png") : QStringLiteral("/panel-refit-opaque.png")));
        const QColor desktop = screen.pixelColor(frame.left() - 20, edge + 20);
        QCOMPARE(screen.pixelColor(frame.center().x(), edge + 20), desktop);
        QCOMPARE(screen.pixelColor(frame.left() + 2, edge - 2), desktop);
        QVERIFY(screen.pixelColor(frame.center().x(), edge - 60) != desktop);
        QVERIFY(screen.pixelColor(frame.center().x(), edge - 4) != desktop);
        MotionClock::pin(std::nullopt);
        QTRY_VERIFY(!f->controller->fittingHeight());
        QCOMPARE(f->panel().visibleHeight(), tall);
    }

    void withoutACompositorThePanelIsOpaqueAndCut()
    {
        QVERIFY(!X11Windows::isCompositing());
        f->controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        showWithHotKey();
        QVERIFY(!f->panel().isComposited());
        // Without blending nothing animates: the panel was up at once.
        QVERIFY(!f->controller->isOpenAnimationRunning());
        QTest::qWait(200);
        const QRect frame = f->panel().geometry();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        screen.save(shotsDirectory() + QStringLiteral("/panel-opaque.png"));
        // The corner is cut away: the desktop shows there; inside, the panel is solid.
        const QColor desktop = screen.pixelColor(frame.left() - 20, frame.bottom() + 20);
        QCOMPARE(screen.pixelColor(frame.topLeft() + QPoint(2, 2)), desktop);
        const QColor body = screen.pixelColor(frame.center() + QPoint(0, 150));
        QCOMPARE(body.alpha(), 255);
        QVERIFY(body != desktop);
    }

    // The window is ARGB only while a compositing manager blends it; otherwise it has the
    // desktop's depth, which the X server need not redirect and blend on its own. The window
    // is made anew while the panel is hidden, and the keyboard, the window manager's hints
    // and the look come with it.
    void theWindowFollowsTheCompositorBetweenShows()
    {
        OtherProgram other;
        auto depth = [&] { return other.depthOf(xcb_window_t(f->panel().winId())); };
        auto showAndType = [&](const QString& text) {
            showWithHotKey();
            f->content->search->clear();
            xdotool({ QStringLiteral("type"), text });
            QTRY_COMPARE(f->content->search->text(), text);
            const QList<xcb_atom_t> states = other.atomsOf(xcb_window_t(f->panel().winId()), "_NET_WM_STATE");
            QVERIFY(states.contains(other.atom("_NET_WM_STATE_SKIP_TASKBAR")));
            QVERIFY(states.contains(other.atom("_NET_WM_STATE_ABOVE")));
        };
        auto hide = [&] {
            f->controller->hide(PanelController::HideCause::person);
            QTRY_VERIFY(!f->panel().isVisible());
        };
        f->controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };

        showAndType(QStringLiteral("one"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!f->panel().isComposited());
        QCOMPARE(depth(), other.desktopDepth());
        QVERIFY(other.desktopDepth() != 32);

        // A compositing manager that starts while the panel is up changes nothing until the
        // panel shows again.
        startCompositor();
        f->controller->show();
        QVERIFY(!f->panel().isComposited());
        QCOMPARE(depth(), other.desktopDepth());
        hide();
        if (QTest::currentTestFailed())
            return;
        showAndType(QStringLiteral("two"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f->panel().isComposited());
        QCOMPARE(depth(), 32);
        QTest::qWait(300);
        const QRect frame = f->panel().geometry();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QColor desktop = screen.pixelColor(frame.left() - 20, frame.bottom() + 20);
        QCOMPARE(screen.pixelColor(frame.topLeft() + QPoint(2, 2)), desktop);

        hide();
        if (QTest::currentTestFailed())
            return;
        stopCompositor();
        showAndType(QStringLiteral("three"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!f->panel().isComposited());
        QCOMPARE(depth(), other.desktopDepth());
    }

    // Each time the window is made anew (a compositing manager started or stopped while the
    // panel was hidden), the panel is painted whole at its next show, not left a black slab:
    // the close animation that ran under the compositing manager leaves no empty picture
    // over the live panel, which then shows without any animation.
    void paintedWholeAfterTheCompositorChanges()
    {
        f->controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        // The share of the panel's inside that is black on screen.
        auto blackShare = [&] {
            const QRect inside = f->panel().geometry().adjusted(16, 16, -16, -16);
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            qint64 black = 0;
            for (int y = 0; y < shot.height(); ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
                for (int x = 0; x < shot.width(); ++x)
                    black += qRed(row[x]) + qGreen(row[x]) + qBlue(row[x]) < 24;
            }
            return double(black) / double(qMax(1, shot.width() * shot.height()));
        };
        auto showAndLook = [&](const char* when) {
            showWithHotKey();
            QTest::qWait(400);
            const double share = blackShare();
            QVERIFY2(share < 0.02, qPrintable(QStringLiteral("%1: %2 % black").arg(QLatin1String(when)).arg(share * 100)));
        };
        auto hide = [&] {
            f->controller->hide(PanelController::HideCause::person);
            QTRY_VERIFY(!f->panel().isVisible());
        };

        showAndLook("first show");
        hide();
        startCompositor();
        showAndLook("after a compositor started");
        QVERIFY(f->panel().isComposited());
        hide();
        stopCompositor();
        showAndLook("after the compositor stopped");
        QVERIFY(!f->panel().isComposited());
        hide();
        showAndLook("shown again");
    }

    // A compositing manager that blends but does not blur (xcompmgr): another window's text
    // behind the panel must not read through the panel's own. A window of fine black and white
    // stripes under the panel changes nothing inside it but its smoothed corners.
    void withACompositorThatDoesNotBlurNothingShowsThrough()
    {
        startCompositor();
        // The aurora and every other motion stand still: the two pictures differ only by what
        // lies behind.
        MotionPreference::instance()->setOverride(true);
        auto* note = new QLabel(QStringLiteral("Return Open   Ctrl+Return Reveal   Alt+Return In Terminal"));
        f->content->layout()->addWidget(note);
        f->controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        showWithHotKey();
        f->model->setIsPinnedOpen(true);
        QVERIFY(f->panel().isComposited());
        QVERIFY(!f->panel().isBlurredBehind());
        const QRect frame = f->panel().geometry();

        Stripes stripes;
        stripes.setGeometry(frame.adjusted(-20, -20, 20, 20));
        stripes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stripes));
        QTest::qWait(300);
        QVERIFY(f->panel().isVisible());
        const QImage striped = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
            frame.height()).toImage().convertToFormat(QImage::Format_RGB32);
        stripes.hide();
        QTest::qWait(300);
        const QImage plain = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(),
            frame.height()).toImage().convertToFormat(QImage::Format_RGB32);
        striped.save(shotsDirectory() + QStringLiteral("/panel-over-stripes.png"));

        // Inside the rounded shape, the search field aside (its cursor blinks).
        QPainterPath shape;
        const qreal r = FloatingPanel::cornerRadius;
        shape.addRoundedRect(QRectF(QPointF(0, 0), frame.size()).adjusted(2, 2, -2, -2), r - 2, r - 2);
        const QRect field(f->content->search->mapTo(&f->panel(), QPoint(0, 0)), f->content->search->size());
        int worst = 0;
        QPoint where;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (!shape.contains(QPointF(x + 0.5, y + 0.5)) || field.adjusted(-4, -4, 4, 4).contains(x, y))
                    continue;
                const QRgb a = plain.pixel(x, y);
                const QRgb b = striped.pixel(x, y);
                const int change = std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
                if (change > worst) {
                    worst = change;
                    where = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 3, qPrintable(QStringLiteral("%1 levels at %2,%3").arg(worst).arg(where.x()).arg(where.y())));
        // Outside the rounded shape, what lies behind still shows.
        QVERIFY(striped.pixel(0, 0) != plain.pixel(0, 0) || striped.pixel(2, 0) != plain.pixel(2, 0));
    }

    // Where the compositing manager blurs behind windows that ask (it announces it on the root
    // window, as KWin does), the panel asks for it over its rounded shape and its glass lets
    // the blurred desktop through; when the blur goes, the next show asks no more.
    void aCompositorThatBlursIsAskedToBlurBehindTheGlass()
    {
        startCompositor();
        OtherProgram other;
        other.announceBlur(true);
        auto withdraw = qScopeGuard([&other] { other.announceBlur(false); });
        f->controller->anchorProvider = [] { return QRectF(900, 0, 24, 24); };
        showWithHotKey();
        QVERIFY(f->panel().isBlurredBehind());
        const auto window = xcb_window_t(f->panel().winId());
        const std::optional<QList<uint32_t>> region = other.cardinalsOf(window, "_KDE_NET_WM_BLUR_BEHIND_REGION");
        QVERIFY(region);
        QVERIFY(!region->isEmpty() && region->size() % 4 == 0);
        QRect bounds;
        for (qsizetype i = 0; i < region->size(); i += 4)
            bounds |= QRect(int((*region)[i]), int((*region)[i + 1]), int((*region)[i + 2]), int((*region)[i + 3]));
        const qreal ratio = f->panel().devicePixelRatioF();
        QCOMPARE(bounds, QRect(QPoint(0, 0), f->panel().size() * ratio));
        // The rounded corners are left out.
        QVERIFY(region->size() > 4);
        const QImage glass = f->panel().background().toImage();
        QVERIFY(glass.pixelColor(glass.width() / 2, glass.height() / 2).alpha() < 255);

        f->controller->hide(PanelController::HideCause::person);
        QTRY_VERIFY(!f->panel().isVisible());
        other.announceBlur(false);
        showWithHotKey();
        QVERIFY(!f->panel().isBlurredBehind());
        QVERIFY(!other.cardinalsOf(xcb_window_t(f->panel().winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION"));
        const QImage solid = f->panel().background().toImage();
        QCOMPARE(solid.pixelColor(solid.width() / 2, solid.height() / 2).alpha(), 255);
    }
};

QTEST_MAIN(TestPanelWindow)
#include "tst_PanelWindow.moc"
