#pragma once

#include "kit/CachedPicture.h"
#include "shell/PanelGeometry.h"
#include "shell/PanelMotion.h"

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

class PanelAnimationLayer;
class PanelEdgeGrip;
class PanelRefitLayer;
class QPainter;

// The panel's window: a frameless top-level that floats above other windows, stays out of
// task bars and pagers, shows on every workspace, takes the keyboard when shown, and paints a rounded "glass"
// background: see-through only where the compositing manager blurs what lies behind it (so no
// other window's text can be read through the panel's), else solid, with smoothed corners
// where a compositing manager blends them and cut to its rounded shape without one). It hosts one content widget that fills it, lets its
// edges be dragged to resize it, and can stand in a picture of itself while it animates.
// The controller (PanelController) makes it and decides everything else.
class FloatingPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY levelChanged)

public:
    // The logical window levels: 101 at rest (it hides when it loses the keyboard), 3 while
    // it is held (it stays). Both float above ordinary windows; the level only decides
    // whether the controller hides the panel by itself.
    static constexpr int popUpLevel = 101;
    static constexpr int floatingLevel = 3;
    static constexpr qreal cornerRadius = 30;
    // Thickness of the zones along the edges that resize the panel.
    static constexpr int edgeZone = 6;

    explicit FloatingPanel(QSize size, QWidget* parent = nullptr);
    ~FloatingPanel() override;

    // After the window has lost the keyboard to another window (or to nobody).
    std::function<void()> onResignKey;
    // Escape that nothing inside the panel took.
    std::function<void()> onCancel;
    // Ctrl+Return or Alt+Return (either Return key), before the focused widget sees it, with
    // the modifiers reduced to Ctrl and Alt. True consumes the key.
    std::function<bool(Qt::KeyboardModifiers modifiers)> onModifiedReturn;

    int level() const { return m_level; }
    void setLevel(int level);

    // Hosts `content` (the panel takes it over), filling the whole panel; the previous
    // content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Whether the panel is blended with what lies below it now; decided again by
    // prepareToShow().
    bool isComposited() const { return m_composited; }
    // Whether the compositing manager blurs what lies behind the panel, which then lets it
    // through a little; decided again by prepareToShow().
    bool isBlurredBehind() const { return m_composited && m_blurBehind; }
    // Before each show: looks again whether a compositing manager runs and switches between
    // the translucent look (an ARGB window) and the cut-out opaque one (a window of the
    // desktop's depth), the window itself being made anew while it is hidden; and marks the
    // window for the window manager as one that stays out of task bars and pagers and shows on every workspace.
    void prepareToShow();

    // Brings the shown window to the front and asks for the keyboard, as asked by the input
    // with X server time `timestamp`. A window the window manager has not mapped yet cannot
    // be activated: the request then waits for the window to appear.
    void activate(quint32 timestamp);

    // While the edges are dragged.
    bool isInLiveResize() const { return m_liveResize.active; }

    // The animation picture: beginAnimation() shows a picture of the panel in place of the
    // live panel, taken as it is now or (`later`) by takeAnimationPicture(), nothing being
    // drawn until then; setAnimationFrame() moves, scales (about `anchor`, in panel
    // coordinates) and fades it; endAnimation() shows the live panel again. The content
    // keeps its focus meanwhile.
    enum class AnimationPicture { now, later };
    void beginAnimation(AnimationPicture picture = AnimationPicture::now);
    void takeAnimationPicture();
    bool hasAnimationPicture() const;
    void setAnimationFrame(const PanelMotion::Frame& frame, QPointF anchor);
    void endAnimation();
    bool isAnimating() const;
    // The frame the picture was last painted with.
    PanelMotion::Frame animationFrame() const;

    // The height refit: the window is sized once to the taller of the old and new heights,
    // and the panel's bottom edge moves inside it, so that no frame resizes the window.
    // beginRefit() takes a picture of the bottom `band` of the panel as laid out now (the
    // rounded bottom of the glass and whatever sits along it, such as a footer), which then
    // rides on the moving edge; setVisibleHeight() moves the edge (below it the window is
    // see-through, or cut away without a compositing manager); endRefit() shows the live
    // panel at the window's full height again.
    void beginRefit(int band, int visibleHeight);
    void setVisibleHeight(int height);
    void endRefit();
    bool isRefitting() const;
    // The panel as seen: the window's geometry, down to the moving edge during a refit.
    int visibleHeight() const;
    QRect visibleGeometry() const;

    // The glass background alone, as painted (for tests and pictures of the panel).
    QPixmap background() const;

signals:
    void levelChanged();
    // The person started or ended dragging an edge.
    void liveResizeStarted();
    void liveResizeEnded();
    // The panel painted a frame on screen (its first after a show included).
    void framePainted();
    // A key or a click reached the panel while it showed its animation picture: the live
    // panel should show at once, so that what the person does is seen.
    void inputDuringAnimation();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PanelEdgeGrip;
    friend class PanelRefitLayer;
    void beginLiveResize(PanelGeometry::Edges edges, QPointF globalPosition);
    void moveLiveResize(QPointF globalPosition);
    void endLiveResize();
    // Makes the native window anew, ARGB when `translucent`.
    void createWindow(bool translucent);
    void layoutChildren();
    void updateMask();
    void placeRefitLayer();
    void paintGlass(QPainter& painter, const QRect& clip) const;
    const QPixmap& glassCache() const;

    void sendPendingActivation();

    int m_level = popUpLevel;
    bool m_renderingPicture = false;
    std::optional<quint32> m_pendingActivation;
    bool m_composited = true;
    bool m_blurBehind = false;
    QRegion m_blurRegion;
    QPointer<QWidget> m_content;
    PanelAnimationLayer* m_animationLayer = nullptr;
    PanelRefitLayer* m_refitLayer = nullptr;
    std::optional<int> m_visibleHeight;
    QList<PanelEdgeGrip*> m_grips;
    mutable CachedPicture m_glass;

    struct LiveResize {
        bool active = false;
        PanelGeometry::Edges edges;
        QPointF startPosition;
        QRectF startFrame;
        QRectF bounds;
    } m_liveResize;
};
