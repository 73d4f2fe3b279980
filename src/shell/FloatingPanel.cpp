#include "shell/FloatingPanel.h"

#include "kit/Glass.h"
#include "platform/X11Windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include <xcb/xcb.h>

namespace {

// The glass is drawn once per width as three bands: the top (rounded corners, the light
// along the rim fading out), one row that repeats down the middle, and the bottom
// (rounded corners). A change of height, as in every frame of a refit, redraws nothing.
constexpr int glassTopBand = Glass::kWindowShadedHeight;
constexpr int glassBottomBand = int(FloatingPanel::cornerRadius) + 2;
constexpr int glassHeight = glassTopBand + 1 + glassBottomBand;

} // namespace

// A layer over the live panel that paints every pixel it covers, so nothing under it is
// painted while it shows; it takes no input. Hidden until used.
class PanelCoverLayer : public QWidget {
public:
    explicit PanelCoverLayer(FloatingPanel* panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    FloatingPanel* m_panel;
};

// Stands in for the live panel while it animates: a picture of it, moved, scaled and
// faded. It covers the whole panel.
class PanelAnimationLayer : public PanelCoverLayer {
public:
    using PanelCoverLayer::PanelCoverLayer;

    QPixmap picture;
    PanelMotion::Frame frame;
    QPointF anchor;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!picture.isNull() && frame.opacity > 0) {
            painter.setOpacity(std::clamp(frame.opacity, 0.0, 1.0));
            if (frame.scale != 1 || frame.translationY != 0) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                QTransform transform;
                transform.translate(anchor.x(), anchor.y() + frame.translationY);
                transform.scale(frame.scale, frame.scale);
                transform.translate(-anchor.x(), -anchor.y());
                painter.setTransform(transform);
            }
            painter.drawPixmap(QPointF(0, 0), picture);
        }
        painter.end();
        emit m_panel->framePainted();
    }
};

// Covers the panel from the top of the band that rides on the refit's moving edge down to
// the window's bottom: the band's picture, and nothing below it. It paints every pixel it
// covers, so the live content under it is not painted while the edge moves; each frame
// repaints only the strip the edge uncovered or covered and this layer.
class PanelRefitLayer : public PanelCoverLayer {
public:
    using PanelCoverLayer::PanelCoverLayer;

    QPixmap band;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), Qt::transparent);
        painter.drawPixmap(QPointF(0, 0), band);
        painter.end();
        if (!m_panel->m_animationLayer->isVisible() && !m_panel->m_renderingPicture)
            emit m_panel->framePainted();
    }
};

// One of the zones along the panel's edges and corners that resize it when dragged.
class PanelEdgeGrip : public QWidget {
public:
    PanelEdgeGrip(FloatingPanel* panel, PanelGeometry::Edges edges)
        : QWidget(panel)
        , m_panel(panel)
        , m_edges(edges)
    {
        using namespace PanelGeometry;
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        const bool horizontal = edges & (LeftEdge | RightEdge);
        const bool vertical = edges & (TopEdge | BottomEdge);
        if (horizontal && vertical) {
            const bool falling = (edges & LeftEdge) == bool(edges & TopEdge);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }

    PanelGeometry::Edges edges() const { return m_edges; }

protected:
    void paintEvent(QPaintEvent*) override { }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_panel->beginLiveResize(m_edges, event->globalPosition());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            m_panel->moveLiveResize(event->globalPosition());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_panel->endLiveResize();
    }

private:
    FloatingPanel* m_panel;
    PanelGeometry::Edges m_edges;
};

FloatingPanel::FloatingPanel(QSize size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    using namespace PanelGeometry;
    setMinimumSize(PanelGeometry::minimumSize.toSize());
    resize(size.expandedTo(minimumSize()));

    for (const Edges edges : { Edges(LeftEdge), Edges(RightEdge), Edges(TopEdge), Edges(BottomEdge),
             LeftEdge | TopEdge, RightEdge | TopEdge, LeftEdge | BottomEdge, RightEdge | BottomEdge })
        m_grips << new PanelEdgeGrip(this, edges);
    m_refitLayer = new PanelRefitLayer(this);
    m_animationLayer = new PanelAnimationLayer(this);

    // The native window exists from now on (unmapped), so the first show costs no creation,
    // and key presses can be seen at the window before any widget.
    createWindow(X11Windows::isCompositing());
    layoutChildren();
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::setLevel(int level)
{
    if (m_level == level)
        return;
    m_level = level;
    emit levelChanged();
}

void FloatingPanel::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->setGeometry(rect());
        content->show();
    }
    layoutChildren();
}

void FloatingPanel::createWindow(bool translucent)
{
    // The visual is chosen when the native window is made and cannot change after. An ARGB
    // window only pays off while a compositing manager blends it: without one the X server
    // would redirect it all the same (its depth differs from the desktop's), allocating and
    // filling an off-screen copy at every map and blending every frame itself.
    if (windowHandle()) {
        windowHandle()->removeEventFilter(this);
        destroy();
    }
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // An opaque window is filled with the window colour first, which is what its glass
    // is: the rounded edge's smoothed pixels then blend with that, not with an older frame.
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    winId();
    windowHandle()->installEventFilter(this);
    m_blurRegion = QRegion();
    m_composited = translucent;
    // A new window has no shape yet, nor a blur asked for it (and, hidden, is painted whole
    // when it shows).
    updateMask();
}

void FloatingPanel::prepareToShow()
{
    const bool compositing = X11Windows::isCompositing();
    const bool translucentWindow = testAttribute(Qt::WA_TranslucentBackground);
    if (!isVisible() && compositing != translucentWindow) {
        createWindow(compositing);
    } else if (const bool composited = compositing && translucentWindow; composited != m_composited) {
        // Shown already: the look follows at once, the window at the next show.
        m_composited = composited;
        updateMask();
        update();
    }
    // Asked at each show: the compositing manager's blur can be turned on and off.
    if (const bool blur = m_composited && X11Windows::canBlurBehind(); blur != m_blurBehind) {
        m_blurBehind = blur;
        updateMask();
        update();
    }
    if (!isVisible())
        X11Windows::setFloatingStates(windowHandle());
}

void FloatingPanel::beginAnimation(AnimationPicture picture)
{
    m_animationLayer->hide();
    m_animationLayer->picture = QPixmap();
    if (picture == AnimationPicture::now)
        takeAnimationPicture();
    m_animationLayer->frame = {};
    m_animationLayer->raise();
    m_animationLayer->show();
}

void FloatingPanel::takeAnimationPicture()
{
    // The layer stands aside while the panel draws itself, and a picture is no frame on screen.
    const bool covering = isAnimating();
    m_animationLayer->hide();
    {
        const QScopedValueRollback rendering(m_renderingPicture, true);
        m_animationLayer->picture = grab();
    }
    if (covering) {
        m_animationLayer->show();
        m_animationLayer->update();
    }
}

bool FloatingPanel::hasAnimationPicture() const
{
    return !m_animationLayer->picture.isNull();
}

void FloatingPanel::setAnimationFrame(const PanelMotion::Frame& frame, QPointF anchor)
{
    m_animationLayer->frame = frame;
    m_animationLayer->anchor = anchor;
    m_animationLayer->update();
}

void FloatingPanel::endAnimation()
{
    if (!isAnimating())
        return;
    m_animationLayer->hide();
    m_animationLayer->picture = QPixmap();
    m_animationLayer->frame = {};
}

bool FloatingPanel::isAnimating() const
{
    // Whether the layer is shown within the panel, the panel itself shown or not: a close
    // ends with the panel hidden before its picture is taken away, and a layer left shown
    // then would cover the live panel at the next show that animates nothing (an empty
    // picture: a black slab in a window without alpha).
    return !m_animationLayer->isHidden();
}

PanelMotion::Frame FloatingPanel::animationFrame() const
{
    return m_animationLayer->frame;
}

void FloatingPanel::beginRefit(int band, int visibleHeight)
{
    band = std::clamp(band, glassBottomBand, height());
    m_refitLayer->hide();
    {
        const QScopedValueRollback rendering(m_renderingPicture, true);
        m_refitLayer->band = grab(QRect(0, height() - band, width(), band));
    }
    m_visibleHeight.reset();
    // Over the content, under the edge zones (and the animation picture, above those).
    m_refitLayer->stackUnder(m_grips.first());
    m_refitLayer->show();
    setVisibleHeight(visibleHeight);
}

void FloatingPanel::setVisibleHeight(int visible)
{
    if (!isRefitting())
        return;
    visible = std::clamp(visible, 0, height());
    if (m_visibleHeight == visible)
        return;
    m_visibleHeight = visible;
    // Moving the layer repaints the strip between the old and the new top of the band
    // (the live content there) and the layer itself: a picture and a clear.
    placeRefitLayer();
    updateMask();
}

void FloatingPanel::placeRefitLayer()
{
    if (!isRefitting())
        return;
    const int band = int(m_refitLayer->band.deviceIndependentSize().height());
    m_refitLayer->setGeometry(0, visibleHeight() - band, width(), height() - visibleHeight() + band);
}

void FloatingPanel::endRefit()
{
    if (!isRefitting())
        return;
    m_refitLayer->hide();
    m_refitLayer->band = QPixmap();
    m_visibleHeight.reset();
    updateMask();
}

bool FloatingPanel::isRefitting() const
{
    return !m_refitLayer->isHidden();
}

int FloatingPanel::visibleHeight() const
{
    return m_visibleHeight.value_or(height());
}

QRect FloatingPanel::visibleGeometry() const
{
    return QRect(geometry().topLeft(), QSize(width(), visibleHeight()));
}

void FloatingPanel::activate(quint32 timestamp)
{
    raise();
    activateWindow();
    m_pendingActivation = timestamp;
    if (windowHandle()->isExposed())
        sendPendingActivation();
}

void FloatingPanel::sendPendingActivation()
{
    if (!m_pendingActivation)
        return;
    const quint32 timestamp = *m_pendingActivation;
    m_pendingActivation.reset();
    // The window manager hands the keyboard over for the key press or click that asked.
    X11Windows::activate(windowHandle(), timestamp);
}

bool FloatingPanel::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Hide)
        m_pendingActivation.reset();
    if (event->type() == QEvent::WindowDeactivate && onResignKey)
        onResignKey();
    return handled;
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        sendPendingActivation();
    if (watched == windowHandle() && isAnimating()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
        emit inputDuringAnimation();
    // The window sees a key before the focused widget does: Ctrl+Return and Alt+Return are
    // the panel's, never the search field's.
    if (watched == windowHandle() && event->type() == QEvent::KeyPress && onModifiedReturn) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            if (modifiers && onModifiedReturn(modifiers))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool FloatingPanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // Qt keeps the window as its focus window while the panel is hidden; when the window
    // manager hands the keyboard back to the shown panel, Qt then sees no change and never
    // activates it. The X server's own word settles it, once Qt has taken the event in.
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus->mode != XCB_NOTIFY_MODE_GRAB && focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
                QTimer::singleShot(0, this, [this] {
                    if (isVisible() && QGuiApplication::focusWindow() == windowHandle()
                        && QApplication::activeWindow() != this)
                        QApplication::setActiveWindow(this);
                });
            }
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void FloatingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_liveResize.active)
            return;
        event->accept();
        if (onCancel)
            onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingPanel::paintGlass(QPainter& painter, const QRect& clip) const
{
    const QPixmap& glass = glassCache();
    const qreal r = glass.devicePixelRatio();
    const int w = width();
    const int h = height();
    painter.save();
    painter.setClipRect(clip);
    // Over what is there: the window's clear backing (or, without blending, its colour). A
    // copy that replaces the pixels instead would leave Qt's fast paths for a span-by-span
    // one, shared out among its paint threads.
    painter.drawPixmap(QRectF(0, 0, w, glassTopBand), glass, QRectF(0, 0, w * r, glassTopBand * r));
    painter.drawPixmap(QRectF(0, glassTopBand, w, h - glassTopBand - glassBottomBand), glass,
        QRectF(0, glassTopBand * r, w * r, r));
    painter.drawPixmap(QRectF(0, h - glassBottomBand, w, glassBottomBand), glass,
        QRectF(0, (glassHeight - glassBottomBand) * r, w * r, glassBottomBand * r));
    painter.restore();
}

void FloatingPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    paintGlass(painter, event->rect());
    painter.end();
    if (!m_animationLayer->isVisible() && !m_renderingPicture)
        emit framePainted();
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    updateMask();
}

QPixmap FloatingPanel::background() const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap result((QSizeF(size()) * ratio).toSize());
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paintGlass(painter, rect());
    return result;
}

const QPixmap& FloatingPanel::glassCache() const
{
    const QColor window = palette().color(QPalette::Window);
    const bool seeThrough = isBlurredBehind();
    return m_glass.picture(QSizeF(width(), glassHeight), devicePixelRatioF(),
        qHashMulti(0, quint64(window.rgba64()), seeThrough), [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            // Solid without the blur, and cut to its shape by the mask where windows do not blend.
            Glass::window(window, seeThrough, cornerRadius).paint(painter, QRectF(0, 0, width(), glassHeight));
        });
}

void FloatingPanel::layoutChildren()
{
    using namespace PanelGeometry;
    const int w = width();
    const int h = height();
    const int z = edgeZone;
    const int corner = 2 * edgeZone + 4;
    if (m_content)
        m_content->setGeometry(rect());
    for (PanelEdgeGrip* grip : std::as_const(m_grips)) {
        const Edges e = grip->edges();
        QRect area;
        if (e == LeftEdge)
            area = QRect(0, corner, z, h - 2 * corner);
        else if (e == RightEdge)
            area = QRect(w - z, corner, z, h - 2 * corner);
        else if (e == TopEdge)
            area = QRect(corner, 0, w - 2 * corner, z);
        else if (e == BottomEdge)
            area = QRect(corner, h - z, w - 2 * corner, z);
        else
            area = QRect(e & LeftEdge ? 0 : w - corner, e & TopEdge ? 0 : h - corner, corner, corner);
        grip->setGeometry(area);
        grip->raise();
    }
    placeRefitLayer();
    m_animationLayer->setGeometry(rect());
    if (isAnimating())
        m_animationLayer->raise();
}

void FloatingPanel::updateMask()
{
    // The shape is the native window's, not the widget's: the X server cuts the window, and
    // painting stays clipped to plain rectangles. A widget mask would clip every paint that
    // touches a corner to a region of many rectangles, which Qt's raster engine draws span by
    // span, shared out among its paint threads.
    QWindow* window = windowHandle();
    if (!window)
        return;
    // The rounded shape of what shows: all of the panel but during a refit, when the part
    // below its moving edge does not.
    const auto shape = [this] {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), visibleHeight()), cornerRadius, cornerRadius);
        return QRegion(path.toFillPolygon().toPolygon());
    };
    if (m_composited) {
        window->setMask(QRegion());
        // The blur follows the shape.
        const QRegion blur = m_blurBehind ? shape() : QRegion();
        if (blur != m_blurRegion) {
            m_blurRegion = blur;
            X11Windows::setBlurBehind(window, blur);
        }
        return;
    }
    // Without blending the corners cannot be see-through: cut away.
    window->setMask(shape());
}

void FloatingPanel::beginLiveResize(PanelGeometry::Edges edges, QPointF globalPosition)
{
    if (m_liveResize.active)
        return;
    const QScreen* screen = this->screen();
    m_liveResize = { true, edges, globalPosition, QRectF(visibleGeometry()),
        screen ? QRectF(screen->availableGeometry()) : QRectF(geometry()) };
    emit liveResizeStarted();
}

void FloatingPanel::moveLiveResize(QPointF globalPosition)
{
    if (!m_liveResize.active)
        return;
    const QRectF frame = PanelGeometry::resizedFrame(m_liveResize.startFrame, m_liveResize.edges,
        globalPosition - m_liveResize.startPosition, m_liveResize.bounds);
    setGeometry(frame.toRect());
}

void FloatingPanel::endLiveResize()
{
    if (!m_liveResize.active)
        return;
    m_liveResize.active = false;
    emit liveResizeEnded();
}
