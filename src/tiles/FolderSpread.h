#pragma once

#include "kit/AnimatedValue.h"
#include "kit/CachedPicture.h"
#include "library/Theme.h"
#include "model/AppModel.h"
#include "model/DragSupport.h"
#include "model/Spring.h"
#include "tiles/SpreadItems.h"
#include "tiles/SpreadPlan.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FrameDriver;
class QDrag;
class QMimeData;

// The spread of a folder: one painted overlay over the whole panel that grows a plate out of
// the folder glyph's mouth and flies the folder's newest subfolders (drawers) and files (paper
// cards) out of it one after another, and back into it when the spread is put back. It draws
// from the model's spread and reports back the pointer on the plate and the items the keyboard
// can walk.
//
// The host (the panel's root) makes it a child covering its whole content, raised with
// raiseWithPlate(), and tells it where the owning tile is (setSource). The overlay itself lets the pointer through; a
// transparent sibling over the plate's rectangle takes the pointer for it, so the tile under a
// flying item keeps its hover. Every item is drawn from a cached pixmap; during a flight only
// the rectangles that moved are repainted, and once everything lies still no timer runs.
class FolderSpread : public QWidget {
    Q_OBJECT
public:
    // Where the spread comes from, in this widget's coordinates.
    struct Source {
        QRectF tile; // the owning tile's bounds
        ThemeTint tint = ThemeTint::Blue;
        // The glyph's frame as the tile draws it; none: 62 × 52 at the tile's top centre.
        std::optional<QRectF> glyph;

        bool operator==(const Source&) const = default;
    };

    // Where an item is in its flight.
    enum class Stage { inside, popped, placed };

    explicit FolderSpread(AppModel* model, QWidget* parent = nullptr);
    ~FolderSpread() override;

    void setSource(const std::optional<Source>& source);
    const std::optional<Source>& source() const { return m_source; }

    // Raises the overlay over its siblings together with the plate's pointer sibling, which
    // a plain raise() of the overlay would leave below whatever was raised since.
    void raiseWithPlate();

    // Arrows, Tab and Return while the spread is out: moves the focus ring or opens the
    // focused item. The panel forwards keys from wherever the keyboard focus is; true when
    // the key was taken.
    bool handleKey(QKeyEvent* event);

    // ---- What is shown (for the panel, tests and pictures) ----
    // Whether a spread is drawn at all.
    bool isShowing() const { return m_showing; }
    // The sibling that takes the pointer over the plate (shown while a spread is).
    QWidget* plateInput() const;
    const SpreadPlan::Layout& layout() const { return m_layout; }
    // The shown items' keyboard targets, as published to the model (plate coordinates).
    const QList<SpreadTarget>& targets() const { return m_targets; }
    // Where an item lies when placed, in this widget's coordinates; invalid when not shown.
    QRectF itemRect(const QUrl& url) const;
    // The footer's clickable row, in this widget's coordinates; invalid without a footer.
    QRectF footerRect() const;
    // An item's stage as the flight has it now; none when it is not shown.
    std::optional<Stage> stage(const QUrl& url) const;
    // Anything still moving (plate, items, hover, a thumbnail fading in).
    bool isAnimating() const;
    bool isFrameDriverRunning() const;

    // The shown items for assistive technology, in the order the keyboard walks them: each a
    // button with the item's name whose press opens it.
    int accessibleItemCount() const;
    // The display name of the folder whose spread is shown.
    QString folderName() const;
    QAccessibleInterface* accessibleItem(int index) const;

    // Timings (seconds); the plate springs out and the items into place on Springs::spreadPlate
    // and Springs::spreadPlace.
    static constexpr double kPlateIn = 0.24;
    static constexpr double kPop = 0.14;
    static constexpr double kRise = 0.15;
    static constexpr double kDrop = 0.1;
    static constexpr double kFade = 0.2;
    static double delay(int staggerIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Input;
    friend class Input;
    class AccessibleItem;
    friend class AccessibleItem;

    // A pose of an item relative to its placed rectangle.
    struct Pose {
        qreal scale = 1;
        qreal rotation = 0; // degrees
        QPointF shift;
        qreal opacity = 1;
    };
    enum class Curve { easeOut, easeIn, spring };
    struct Segment {
        Stage to = Stage::inside;
        Curve curve = Curve::easeOut;
        double duration = 0; // ease curves
        Spring spring;
    };
    // One run of an item: from the pose it had when the run started, after a delay, through
    // one or two segments.
    struct Flight {
        Pose from;
        double start = 0;
        double delay = 0;
        Segment first;
        std::optional<Segment> then;
        bool reduced = false;
    };
    struct Item {
        QUrl url;
        bool isFolder = false;
        int index = 0; // among the drawers or among the cards
        DrawerFolder drawer;
        SpreadPaper paper;
        QRectF rect; // placed, in plate coordinates
        QPainterPath outline; // a drawer's, where the pointer hits it, in plate coordinates
        Flight flight;
        // 0 … 1: at rest … lifted under the pointer or the keyboard's focus.
        std::unique_ptr<AnimatedValue> hot;
        Spring hotSpring;
        double thumbnailArrived = -1; // when a thumbnail came in, for its fade
        // Pictures at rest and hot (each with or without the ring).
        CachedPicture rest;
        CachedPicture lifted;
        QRectF lastBounds; // drawn last, in this widget's coordinates
    };

    // 0 … 1 along `curve` at `t` seconds of `duration`.
    static double easeProgress(const QEasingCurve& curve, double t, double duration);

    void sync();
    void reset();
    void rebuildItems();
    void relayout();
    void publishTargets();
    void setOut(bool out, double now);
    void advance(Item& item, bool out, double now);
    Pose pose(const Item& item, double now) const;
    Pose stagePose(const Item& item, Stage stage, bool reduced) const;
    std::optional<Stage> stageAt(const Item& item, double now) const;
    bool isInside(const Item& item, const Pose& pose) const;
    static bool isUpright(const Pose& pose);
    double flightEnd(const Item& item) const;
    double plateValue(double now) const;
    bool isHot(const Item& item) const;
    void setHovered(int index);
    void updateHot(Item& item);
    void hotMoved(const AnimatedValue* hot);
    void frame(double now);
    void scheduleFrames();
    void invalidateCaches();
    const QPixmap& itemPixmap(Item& item, qreal hot, double now);
    void drawItem(QPainter& painter, const Item& item, qreal hot, double now) const;
    void paintItem(QPainter& painter, Item& item, double now);
    QRectF itemBounds(const Item& item, const Pose& pose) const;
    QRectF plateBounds(double now) const;
    QRectF footerBounds(double now) const;
    const QPixmap& platePicture();
    const QPixmap& footerPicture();
    QRect holeRect() const;
    void clipForMouth(QPainter& painter, const QRectF& bounds) const;
    QPointF mouthPoint() const;
    QRectF glyphRect() const;
    Item* itemAt(const QPointF& platePoint);
    int indexOf(const Item* item) const;

    // Pointer on the plate (plate coordinates).
    void pointerMoved(const QPointF& at);
    void pointerLeft();
    void pointerPressed(const QPointF& at, Qt::MouseButton button);
    void pointerDragged(const QPointF& at);
    void pointerReleased(const QPointF& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    QString toolTipAt(const QPointF& at);
    void startDrag(Item& item);

    QPointer<AppModel> m_model;
    std::optional<Source> m_source;
    QPointer<Input> m_input;
    FrameDriver* m_driver = nullptr;

    bool m_showing = false;
    std::optional<std::optional<QUuid>> m_token; // the tile token of the spread shown
    QUuid m_folderID;
    std::shared_ptr<const SpreadContents> m_contents;
    SpreadPlan::Layout m_layout;
    QList<SpreadTarget> m_targets;
    std::vector<Item> m_items; // drawers by index, then cards by index
    // 0 in the mouth … 1 out: out on a spring, back in on an ease-in. It keeps to the motion
    // clock whether or not it is seen, so that a picture taken at any instant shows the plate
    // where it is then; with motion reduced it still moves (only its scale stands still).
    AnimatedValue* m_plate = nullptr;
    bool m_out = false;
    bool m_reduced = false;
    int m_hovered = -1;
    int m_pressed = -1;
    QPointF m_pressedAt;
    bool m_footerPressed = false;
    bool m_dragging = false;

    // Interfaces handed out for the items, by URL; dropped when their item goes.
    mutable QHash<QUrl, QAccessible::Id> m_accessibleItems;
    static void installAccessibleFactory();
    void dropAccessibleItems(bool all);
    void announceFocus();

    CachedPicture m_plateCache;
    CachedPicture m_footerCache;
    QRectF m_lastPlateBounds;
    QRectF m_lastFooterBounds;
};
