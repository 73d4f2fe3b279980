#include "shell/StatusItemController.h"

#include "kit/AnimatedValue.h"
#include "kit/TypeScale.h"
#include "model/AppModel.h"
#include "model/AppUpdater.h"
#include "model/DragSupport.h"
#include "platform/ClickMonitor.h"
#include "platform/DragWatcher.h"
#include "platform/Logging.h"
#include "platform/TrayAppearance.h"
#include "shell/AboutDialog.h"
#include "shell/MenuBarHintView.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <cmath>

namespace {

// The "folder.fill" symbol's outline on its 24-unit grid, as the symbol font draws it: the
// icon is drawn from it without the font, whose loading would delay the icon's docking.
QPainterPath folderOutline()
{
    QPainterPath path;
    path.moveTo(10, 4);
    path.lineTo(4, 4);
    path.cubicTo(2.9, 4, 2.01, 4.9, 2.01, 6);
    path.lineTo(2, 18);
    path.cubicTo(2, 19.1, 2.9, 20, 4, 20);
    path.lineTo(20, 20);
    path.cubicTo(21.1, 20, 22, 19.1, 22, 18);
    path.lineTo(22, 8);
    path.cubicTo(22, 6.9, 21.1, 6, 20, 6);
    path.lineTo(12, 6);
    path.closeSubpath();
    return path;
}

// `lift`: pixels of the 22-pixel icon the folder is drawn higher (a frame of the hop); the
// folder's square leaves room above it for the hop's 4.
QIcon makeIcon(const QColor& colour, qreal lift = 0)
{
    QIcon icon;
    static const QPainterPath outline = folderOutline();
    for (const int size : { 16, 22, 24, 32, 48, 64 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol's square at the size text of 0.78 × the icon would have, centred, its
        // top on a whole pixel as the font's baseline would be.
        const qreal side = std::round(size * 0.78 * 1.2);
        painter.translate((size - side) / 2, std::ceil((size - side) / 2) - lift * size / 22);
        painter.scale(side / 24, side / 24);
        painter.fillPath(outline, colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The resting icon: the drawn pictures, named after the symbolic icon installed with the
// program. A StatusNotifierItem host looks that name up in its icon theme and recolours
// the icon for its bar; an XEmbed tray (and a host that cannot find it) shows the pictures.
class NamedIconEngine : public QIconEngine {
public:
    NamedIconEngine(QIcon pictures, QString name)
        : m_pictures(std::move(pictures))
        , m_name(std::move(name))
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pictures.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pictures.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pictures.pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return m_pictures.pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pictures.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("NamedIconEngine"); }
    QIconEngine* clone() const override { return new NamedIconEngine(*this); }

private:
    QIcon m_pictures;
    QString m_name;
};

// The symbolic icon's name when it is installed beside the program (share/icons under the
// program's prefix), where hosts find it; none when the program runs from its build folder.
QString installedSymbolicIconName()
{
    static const QString name = [] {
        const QString symbolic = QStringLiteral("com.vantorel.Cubbyhold-symbolic");
        const QString file = QCoreApplication::applicationDirPath()
            + QStringLiteral("/../share/icons/hicolor/symbolic/apps/") + symbolic + QStringLiteral(".svg");
        return QFileInfo::exists(file) ? symbolic : QString();
    }();
    return name;
}

// The count badge of the update item: a small red disc with "1".
QIcon badgeIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 59, 48));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setFont(TypeScale::font(QApplication::font(), 19, QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("1"));
    return QIcon(pixmap);
}

} // namespace

StatusItemController::StatusItemController(
    AppModel& model, std::function<void()> onToggle, std::function<void()> onSpringOpen, QObject* parent)
    : QObject(parent)
    , m_model(&model)
    , m_onToggle(std::move(onToggle))
    , m_onSpringOpen(std::move(onSpringOpen))
{
    // Drawn to suit the tray's background, and again whenever that changes.
    m_appearance = new TrayAppearance(model.environment().scheduler, this);
    m_statusNotifier = TrayAppearance::hasStatusNotifierHost();
    m_icon = restingIcon();
    m_tray = new QSystemTrayIcon(m_icon, this);
    connect(m_appearance, &TrayAppearance::changed, this, &StatusItemController::refreshIcon);
    m_tray->setToolTip(tr("Cubbyhold"));

    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    rebuildMenu();
    // Rebuilt at every opening; a tray that exports the menu ahead of time (a
    // StatusNotifierItem host) also gets it again when an update is found.
    connect(m_menu, &QMenu::aboutToShow, this, &StatusItemController::rebuildMenu);
    connect(&model.updater(), &AppUpdater::pendingVersionChanged, this, &StatusItemController::rebuildMenu);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &StatusItemController::activated);

    // The hint points at the icon for a person who lost the panel: once the panel is back it
    // has done its work, and it would hide the header's buttons.
    connect(&model, &AppModel::isPanelVisibleChanged, this, [this] {
        if (m_model && m_model->isPanelVisible())
            closeHint();
    });

    // Shown also while no tray runs: the icon docks when one starts.
    m_tray->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcApp, "No system tray: the panel opens with the hot key or by starting Cubbyhold again");

    // Drags anywhere on the desktop: one resting on the icon opens the panel. Drops onto the
    // icon's window come through Qt; the window may come later than the icon (a tray that
    // starts after us), so it is looked for again as each drag starts. The watcher is the
    // model's, which the panel's drop targets read too.
    m_dragWatcher = model.environment().dragWatcher.get();
    m_dragWatcher->setRestArea([this]() -> std::optional<QRect> {
        const QRect geometry = m_tray->geometry();
        return geometry.isEmpty() ? std::nullopt : std::optional(geometry);
    });
    connect(m_dragWatcher, &DragWatcher::dragStarted, this, [this] { iconWindow(); });
    connect(m_dragWatcher, &DragWatcher::rested, this, &StatusItemController::springLoad);
    m_dragWatcher->start();
    iconWindow();
    // What lies behind the icon in an XEmbed tray is read from its window, made anew by Qt for
    // each tray that takes the icon.
    m_appearance->setIconWindowLocator([this]() -> quintptr {
        QWidget* window = iconWindow();
        return window ? quintptr(window->winId()) : 0;
    });
}

StatusItemController::~StatusItemController()
{
    // The watcher stays with the model; the icon's place goes with the icon.
    m_dragWatcher->setRestArea({});
    // The hop lives on Qt's icon window, which the tray icon hides as it goes: the hop would
    // then draw its last frame on this half-gone controller.
    delete m_hop.data();
    closeHint();
    delete m_menu;
}

void StatusItemController::activated(QSystemTrayIcon::ActivationReason reason)
{
    closeHint();
    if (reason == QSystemTrayIcon::Context)
        return; // The menu opens by itself.
    // A double click comes after the click that already toggled.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_lastActivation = QCursor::pos();
    // Super+click maps to the other platform's control-click: it opens the menu.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::MetaModifier) {
        m_menu->popup(QCursor::pos());
        return;
    }
    if (m_onToggle)
        m_onToggle();
}

void StatusItemController::rebuildMenu()
{
    m_menu->clear();
    m_menu->addAction(tr("Show Folders"), this, [this] {
        if (m_onToggle)
            m_onToggle();
    });
    m_menu->addSeparator();
    m_menu->addAction(tr("About Cubbyhold"), this, &StatusItemController::presentAboutPanel);
    QAction* settings = m_menu->addAction(tr("Settings…"), this, [this] {
        if (m_model)
            m_model->openSettingsWindow();
    });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // A build without an update feed never checks: it offers no check either.
    if (m_model && m_model->updater().hasFeed()) {
        const std::optional<QString> pending = m_model->updater().pendingVersion();
        QAction* update = m_menu->addAction(pending ? tr("Install Version %1…").arg(*pending)
                                                    : tr("Check for Updates…"),
            this, [this] {
                if (m_model)
                    m_model->checkForUpdates();
            });
        update->setObjectName(QStringLiteral("updateItem"));
        if (pending)
            update->setIcon(badgeIcon());
    }
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(tr("Quit Cubbyhold"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void StatusItemController::presentAboutPanel()
{
    if (m_model)
        m_model->hidePanel();
    static QPointer<AboutDialog> about;
    if (!about) {
        about = new AboutDialog;
        about->setAttribute(Qt::WA_DeleteOnClose);
    }
    about->show();
    about->raise();
    about->activateWindow();
}

std::optional<QRectF> StatusItemController::anchorRect() const
{
    const QRect geometry = m_tray->geometry();
    if (geometry.isValid() && !geometry.isEmpty())
        return QRectF(geometry);
    if (m_lastActivation)
        return QRectF(*m_lastActivation, QSizeF(1, 1));
    return std::nullopt;
}

QPixmap StatusItemController::iconPixmap(const QColor& colour, qreal devicePixelRatio, qreal lift)
{
    return makeIcon(colour, lift).pixmap(QSize(22, 22), devicePixelRatio);
}

bool StatusItemController::springOpens() const
{
    return m_dragWatcher->isStarted() && !m_tray->geometry().isEmpty();
}

QWidget* StatusItemController::iconWindow()
{
    if (m_iconWindow)
        return m_iconWindow;
    // Qt's XEmbed icon: a window of its own that the tray takes in (none under a
    // StatusNotifierItem host). It takes drops once told to; Qt answers the drag's source.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QLatin1String("QSystemTrayIconSys")) {
            m_iconWindow = window;
            // What a drop carries is read by the drag watcher: without it, no drops.
            window->setAcceptDrops(m_dragWatcher && m_dragWatcher->isStarted());
            window->installEventFilter(this);
            break;
        }
    }
    return m_iconWindow;
}

qreal StatusItemController::hopLift(qreal progress)
{
    struct Key {
        qreal at;
        qreal lift;
    };
    static constexpr Key keys[] = { { 0, 0 }, { 0.35, 4 }, { 0.7, -1 }, { 1, 0 } };
    if (progress <= 0 || progress >= 1)
        return 0;
    for (std::size_t i = 1; i < std::size(keys); ++i) {
        if (progress <= keys[i].at) {
            const qreal t = (progress - keys[i - 1].at) / (keys[i].at - keys[i - 1].at);
            return keys[i - 1].lift + t * (keys[i].lift - keys[i - 1].lift);
        }
    }
    return 0;
}

void StatusItemController::hop()
{
    QWidget* window = iconWindow();
    if (!window)
        return;
    // The motion's progress 0…1, straight in time; the icon is drawn anew at each frame.
    if (!m_hop || m_hop->parent() != window)
        m_hop = new AnimatedValue(window, 1, [this] { drawHop(); });
    m_hop->launch(0, 1, AnimatedValue::Timing { hopSeconds, QEasingCurve(QEasingCurve::Linear) });
}

void StatusItemController::drawHop()
{
    const qreal lift = m_hop && m_hop->isAnimating() ? hopLift(m_hop->value()) : 0;
    m_tray->setIcon(lift == 0 ? m_icon : makeIcon(iconColour(), lift));
}

void StatusItemController::springLoad()
{
    if (!m_model || m_model->isPanelVisible())
        return;
    if (m_onSpringOpen)
        m_onSpringOpen();
    hopAfterWork();
}

void StatusItemController::dropFolders(const QList<QUrl>& folders)
{
    if (!m_model)
        return;
    m_model->addFolders(folders, std::nullopt);
    if (!m_model->isPanelVisible() && m_onSpringOpen)
        m_onSpringOpen();
    hopAfterWork();
}

void StatusItemController::hopAfterWork()
{
    // Once the panel's showing and the library's change are done: a hop that set off before
    // them could be over before its first frame.
    QMetaObject::invokeMethod(this, &StatusItemController::hop, Qt::QueuedConnection);
}

QList<QUrl> StatusItemController::iconDragFolders()
{
    // The drag over the icon is the one whose source holds the selection now: a source that
    // went without a word leaves Qt believing its drag still goes on, and the next drag's
    // first event comes as a move of it. Its list is read once, on the watcher's connection,
    // where a source that never answers holds nothing up.
    m_dragWatcher->catchUp();
    // A drag is answered once at most, and its list stays as it came.
    if (!m_dragWatcher->isAnswered())
        return {};
    if (m_dragFoldersOf != m_dragWatcher->drag()) {
        m_dragFoldersOf = m_dragWatcher->drag();
        m_dragFolders = DragSupport::folderURLs(DragSupport::fileURLs(m_dragWatcher->uris()));
    }
    return m_dragFolders;
}

bool StatusItemController::filterIconDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        // Only folders join: a drag without any is turned away here (a resting drag still
        // opens the panel, where files find their folder). Until its source has said what it
        // carries, the drag is taken: the drop decides.
        if (iconDragFolders().isEmpty() && m_dragWatcher->isAnswered())
            move->ignore();
        else
            DragSupport::accept(*move, Qt::LinkAction);
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QList<QUrl> folders = iconDragFolders();
        // A source answers the question long before its drop; one that has not yet gets a
        // moment, no more, and is refused after it.
        if (!m_dragWatcher->isAnswered() && m_dragWatcher->waitForAnswer(dropAnswerWait))
            folders = iconDragFolders();
        if (folders.isEmpty()) {
            drop->ignore();
            return true;
        }
        DragSupport::accept(*drop, Qt::LinkAction);
        DragSupport::afterDrop(this, [this, folders] { dropFolders(folders); });
        return true;
    }
    default: return false;
    }
}

QColor StatusItemController::iconColour() const
{
    return m_appearance->iconColour(QApplication::palette().color(QPalette::WindowText));
}

QPixmap StatusItemController::statusNotifierPixmap(qreal devicePixelRatio)
{
    return makeIcon(TrayAppearance::standaloneInk()).pixmap(QSize(22, 22), devicePixelRatio);
}

QIcon StatusItemController::restingIcon() const
{
    // A StatusNotifierItem host that draws the icon as it is has a bar of its own colour,
    // unknown here.
    const QIcon pictures = makeIcon(m_statusNotifier ? TrayAppearance::standaloneInk() : iconColour());
    const QString name = installedSymbolicIconName();
    return name.isEmpty() ? pictures : QIcon(new NamedIconEngine(pictures, name));
}

void StatusItemController::refreshIcon()
{
    m_icon = restingIcon();
    m_tray->setIcon(m_icon);
}

QString StatusItemController::hintTitle()
{
    return tr("Cubbyhold is up here");
}

QString StatusItemController::hintBody(const std::optional<QString>& shortcut, bool springOpens)
{
    QString body = shortcut && !shortcut->isEmpty()
        ? tr("Click this folder, or press %1 in any app, to bring your folders back.").arg(*shortcut)
        : tr("Click this folder to bring your folders back.");
    if (springOpens)
        body += QLatin1Char(' ') + tr("Dragging files? Rest them on this folder and your folders open.");
    return body;
}

bool StatusItemController::showMenuBarHint(const std::optional<QString>& shortcut)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !m_tray->isVisible()) {
        qCInfo(lcApp, "No system tray: the first-hide hint is not shown");
        return false;
    }
    closeHint();
    const QRect icon = m_tray->geometry();
    QScreen* screen = icon.isEmpty() ? nullptr : QGuiApplication::screenAt(icon.center());
    if (!screen || !screen->geometry().contains(icon)) {
        // The tray does not say where the icon is: the desktop's notification tells instead.
        m_tray->showMessage(hintTitle(), hintBody(shortcut), m_icon, int(hintTimeout.count()));
        return true;
    }

    m_hint = new MenuBarHintView(hintTitle(), hintBody(shortcut, springOpens()), hintWidth);
    m_hint->setAttribute(Qt::WA_DeleteOnClose);
    m_hint->adjustSize();
    const QRect available = screen->availableGeometry();
    const QSize size = m_hint->size();
    constexpr int gap = 6;
    // Under the icon, or over it when the tray is in the lower half of the screen.
    const bool below = icon.center().y() < screen->geometry().center().y();
    int x = icon.center().x() - size.width() / 2;
    x = std::clamp(x, available.left() + 8, std::max(available.left() + 8, available.right() - 8 - size.width()));
    const int y = below ? std::max(icon.bottom() + gap, available.top() + gap) : std::min(icon.top() - gap, available.bottom() - gap) - size.height();
    m_hint->move(x, y);
    m_hint->show();
    if (m_model && m_model->environment().scheduler)
        m_hintTimeout = m_model->environment().scheduler->after(hintTimeout, m_hint, [this] { closeHint(); });

    // The next click closes it: in this program, or anywhere else.
    qApp->installEventFilter(this);
    if (!m_clickMonitor) {
        m_clickMonitor = new ClickMonitor(this);
        connect(m_clickMonitor, &ClickMonitor::pressedElsewhere, this, &StatusItemController::closeHint);
    }
    m_clickMonitor->start();
    return true;
}

void StatusItemController::closeHint()
{
    m_hintTimeout.cancel();
    if (m_clickMonitor)
        m_clickMonitor->stop();
    qApp->removeEventFilter(this);
    if (m_hint)
        m_hint->close();
}

bool StatusItemController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_iconWindow && watched == m_iconWindow.data() && filterIconDrag(event))
        return true;
    if (event->type() == QEvent::MouseButtonPress && m_hint)
        QMetaObject::invokeMethod(this, &StatusItemController::closeHint, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}
