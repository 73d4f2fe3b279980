#pragma once

#include "insights/GlyphContents.h"
#include "insights/SpreadContents.h"
#include "library/FolderItem.h"
#include "library/Homonym.h"
#include "library/Theme.h"
#include "platform/Scheduler.h"
#include "tiles/GlyphRenderer.h"
#include "tiles/HighlightedText.h"
#include "model/DropTarget.h"
#include "tiles/InlineNameField.h"
#include "tiles/TileDropDelegate.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QTransform>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class AnimatedValue;
class AppModel;
class FolderInsights;
class HomonymLabel;
class Levitate;
class LocationLabel;
class QDrag;
class QMenu;
class TileLiftLayer;

// One kept folder as a tile: its glyph, its name and one optional line under it, on a plate
// that lights up under the pointer. A click selects and opens the folder; resting the pointer
// on it asks the model for the spread; dragging it hands the folder to the drag; the name
// becomes a text field while the folder is renamed. Holds only view-local state: everything
// shared is the model's.
//
// Drags over the tile go to its TileDropDelegate, which sets the drop feedback (dropKind): a
// lit, open folder for files, a shift to the right and an insertion mark for a kept folder
// that would go before this one. A right click shows the folder's menu (FolderMenu).
class FolderTileView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF kTileSize { 84, 104 };
    static constexpr qreal kParentHeight = 124;
    static constexpr QSizeF kGlyphSize { 62, 52 };
    static constexpr qreal kGlyphTop = 8;
    static constexpr qreal kSpacing = 5;
    static constexpr qreal kCornerRadius = 18;
    static constexpr Scheduler::Duration kLoadDelay { 150 };
    static constexpr Scheduler::Duration kSpreadDelay { 300 };
    static constexpr qreal kRestTolerance = 6;

    FolderTileView(AppModel* model, const FolderItem& folder, ThemeTint tint, const QList<int>& highlightedIndices = {},
        int index = 0, bool showsParent = false, QWidget* parent = nullptr);
    ~FolderTileView() override;

    AppModel* model() const { return m_model; }
    const FolderItem& folder() const { return m_folder; }
    void setFolder(const FolderItem& folder);
    ThemeTint tint() const { return m_tint; }
    void setTint(ThemeTint tint);
    void setHighlightedIndices(const QList<int>& indices);
    int index() const { return m_index; }
    // The token this tile hands the model when it opens a spread.
    QUuid tileID() const { return m_tileID; }

    const std::optional<TileDropKind>& dropKind() const { return m_dropKind; }
    void setDropKind(const std::optional<TileDropKind>& kind);

    bool isHovering() const { return m_isHovering; }
    bool isPressed() const { return m_isPressed; }
    bool hasAskedForSpread() const { return m_hasSpread; }
    bool isRestPending() const { return m_restTask.isPending(); }
    bool isMissing() const;
    bool isSelected() const;
    bool isRenaming() const;
    bool ownsSpread() const;
    std::optional<QString> sortOrigin() const;
    std::optional<Homonym> homonym() const;
    int nameLineLimit() const;
    QString missingText() const;
    std::optional<GlyphContents> glyphContents() const { return m_glyphContents; }
    GlyphInputs glyphInputs() const;
    GlyphRenderer* glyph() const { return m_glyph; }
    InlineNameField* nameField() const { return m_nameField; }

    // Lets go of the pictures kept for painting (the glyph's and the labels'): for a tile out of
    // sight while the panel is hidden. The next paint draws them again.
    void releasePictures();
    bool holdsPictures() const { return m_glyph->hasCache() || !m_labels.isNull(); }

    // Geometry for the spread, in this tile's coordinates: the glyph's frame (62 × 52, 8 below
    // the top, centred), and the mouth point where items leave the folder (0.4 of the glyph's
    // height below its top, centred).
    QRectF glyphFrame() const;
    QPointF mouthPoint() const;
    // Where the name starts as the tile is drawn now (grown, pressed or floating during a sort):
    // the middle of its first line's top edge.
    QPointF nameTop() const;

    // The rules, for tests and other views.
    static std::optional<GlyphContents> makeGlyphContents(
        const FolderItem& folder, const FolderInsights& insights, bool showsFolderContents);
    static double fullness(qint64 itemCount);

    // What a tile shows besides its name that decides how the name is laid out.
    struct NameOptions {
        bool hasSortOrigin = false; // a "from …" line under it
        bool isMissing = false; // the missing folder's line under it
        bool showsParent = false; // a search result's taller tile
        bool hasHomonym = false; // a homonym label under it
    };
    // The lines the name may take: one for a name without a space, and one above a "from …"
    // line, a missing folder's line or (but in a search result) a homonym label; else two.
    static int nameLineLimit(const QString& name, const NameOptions& options);
    // How every tile, kept or found on disk, lays its name out in `base`'s family: 12 px
    // semibold, centred, at most nameLineLimit lines, cut in the middle; a name without a space
    // first shrinks to 0.8 of its size. The caller gives the colours.
    static HighlightedText::Style nameStyle(const QString& name, const NameOptions& options, const QFont& base);
    // The width a name is laid out in, centred in the `room` its tile has. A search result's
    // name, kept or found on disk, takes one measure however wide its tile stands (the room of
    // the narrowest kept result, 104 wide less 6 each side), so that it breaks into the same
    // lines on both; elsewhere the name takes its room.
    static constexpr qreal kResultNameMeasure = 92;
    static qreal nameMeasure(const NameOptions& options, qreal room);
    NameOptions nameOptions() const;
    QString accessibleLabel() const;
    QString accessibleValue() const;
    // Accessibility actions.
    void openFolder(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void revealFolder();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // How far the marks around the plate are in, 0 … 1 (a spring may pass 1 briefly): the
    // selection ring (also shown for a files drop), the dashed ring of a folder the last sort
    // moved and the "from …" line under its name.
    qreal selectionRingAmount() const;
    qreal sortOriginRingAmount() const;
    qreal sortOriginLineAmount() const;

    // Commits or cancels the name field as Return and Escape do.
    void commitRename();
    void cancelRename();

    TileDropDelegate& dropDelegate() { return m_drop; }
    // The insertion mark drawn beside the leading edge while a kept folder would go before this
    // one, where it stands now in this tile's coordinates: 4 left of the contents, which move 6
    // right to make room for it.
    QRectF insertionMarkRect() const;

    // Shows the folder's menu at a point of the screen.
    void showContextMenu(const QPoint& globalPos);

    // ---- Drawing beyond the tile ----
    // The grown plate and its shadow, the papers peeking out of the glyph, the selection glow
    // and the insertion mark reach beyond the tile; while the tile draws any of them the panel's
    // TileLiftLayer draws what falls outside its rectangle.
    bool drawsBeyondItself() const;
    // Where the tile draws right now, in its own coordinates.
    QRectF liftBounds() const;
    // Paints the whole tile in its own coordinates (the painter may clip it).
    void paintTile(QPainter& painter);
    // Repaints the tile and, while it draws beyond itself, its part on the lift layer.
    void redraw();
    void redraw(const QRect& rect);

signals:
    // The folder's menu is about to be shown.
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Shows the menu, which deletes itself when it closes; tests replace it to look at it.
    virtual void popUpMenu(QMenu* menu, const QPoint& globalPos);

private:
    void hover(const QPointF& point);
    void restAt(const QPointF& point);
    void restLoaded();
    // The hover rules again from where the pointer is now: a hover at that point, or its end.
    void followPointer();
    void endHover();
    void startDrag();
    // How far from the tile's left (and right) edge a line spanning `top` … `bottom` must keep
    // to stay clear of the sort-origin ring, in the tile's coordinates.
    qreal ringClearance(qreal top, qreal bottom) const;
    void refreshDerived();
    // The glyph drawn anew from the tile's state: moving to it, or there at once (a tile just
    // made, a new tint or appearance).
    enum class GlyphMotion { animated, instant };
    void refreshGlyph(GlyphMotion motion = GlyphMotion::animated);
    void refreshGlyphContents();
    void refreshRenaming();
    // Sizes the name field to its text (at least the tile's label width, at most its parent's),
    // centred under the glyph.
    void placeNameField();
    void refreshSpreadSource();
    // Brings the rings and the "from …" line to the tile's state.
    void refreshMarks();
    void paintSelectionRing(QPainter& painter, const QRectF& plate, qreal amount);
    void invalidateLabels();
    void animate(AnimatedValue* value, qreal target, const Spring& spring);
    qreal contentScale() const;
    QPointF contentOffset() const;
    QTransform contentTransform() const;
    void syncLift();
    void paintContents(QPainter& painter);
    QRectF plateRect() const;
    // The insertion mark in the contents' coordinates (before their shift and scale).
    QRectF markRect() const;
    void paintLabels(QPainter& painter, const QRectF& area);
    // The labels in `area`: from their picture where the painter only moves them, else drawn anew.
    void paintLabelsAt(QPainter& painter, const QRectF& area);
    QColor tintColor() const;

    AppModel* m_model;
    FolderItem m_folder;
    ThemeTint m_tint;
    QList<int> m_highlightedIndices;
    int m_index;
    bool m_showsParent;
    QUuid m_tileID;

    bool m_isHovering = false;
    QPointF m_hoverPoint;
    std::optional<TileDropKind> m_dropKind;
    bool m_isPressed = false;
    QPointF m_pressPoint;
    std::optional<QPointF> m_restPoint;
    ScheduledTask m_restTask;
    std::optional<QFuture<std::shared_ptr<const SpreadContents>>> m_contents;
    bool m_hasSpread = false;
    int m_hoverGeneration = 0;
    bool m_wasRenaming = false;
    bool m_published = false;

    std::optional<GlyphContents> m_glyphContents;
    GlyphRenderer* m_glyph;
    // A child of the tile's parent while it shows, so that it may reach over the neighbours.
    QPointer<InlineNameField> m_nameField;
    HomonymLabel* m_homonymLabel = nullptr;
    LocationLabel* m_locationLabel = nullptr;
    Levitate* m_levitate;
    QPointer<QWidget> m_sparkle;

    AnimatedValue* m_hoverAmount;
    AnimatedValue* m_pressAmount;
    AnimatedValue* m_filesAmount;
    AnimatedValue* m_reorderAmount;
    AnimatedValue* m_ringAmount;
    AnimatedValue* m_originRingAmount;
    AnimatedValue* m_originLineAmount;
    // The theme a sort took the folder from, kept while its line fades out after the undo.
    QString m_shownOrigin;

    QPixmap m_labels;
    bool m_labelsValid = false;
    std::optional<Homonym> m_labelHomonym;

    TileDropDelegate m_drop;
    QPointer<TileLiftLayer> m_liftLayer;
    // The whole drawing of the lifted tile, over liftBounds().
    QPixmap m_liftPicture;
    QRect m_liftArea;
    bool m_liftPictureValid = false;
    DropTarget m_dropTarget;
};
