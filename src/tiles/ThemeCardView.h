#pragma once

#include "kit/CachedPicture.h"
#include "library/FolderItem.h"
#include "library/Theme.h"
#include "model/DragSupport.h"
#include "model/DropTarget.h"
#include "tiles/CardDropDelegate.h"
#include "tiles/FolderGlyph.h"
#include "tiles/InlineNameField.h"
#include "tiles/ThemeNameEditor.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QPointer>
#include <QRect>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <utility>

class AnimatedValue;
class AppModel;
class PoseEffect;
class FolderTileView;
class QMenu;
class RevealOnPresent;
class TileFlowLayout;
class TileGlider;

// One theme as a card of the panel: a header with the theme's badge, name, folder count, lock
// mark, a "New" badge while the sort that made the theme can be undone, and an edit button;
// below it the theme's folder tiles in rows, or "Drop folders here" when it holds none.
//
// The name is renamed in place (a click on it, or "Rename"): Return, a click anywhere outside
// the field, the field losing focus and the panel hiding all save it; Escape alone cancels.
// The header is the handle by which the card is dragged before another card; the card takes
// dropped theme cards and folders (CardDropDelegate). Holds only view-local state; every change
// goes through the model.
//
// The card face is drawn inset by kBleed on every side so that it can grow a little under a
// drag of folders; the panel's spacing between cards counts those pixels.
class ThemeCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 24;
    static constexpr int kPadding = 12;
    static constexpr int kBleed = 2;
    // Cards taller than this, in device pixels, paint their face directly instead of keeping it.
    static constexpr int kLargestCachedFace = 1200;
    static constexpr int kStackSpacing = 10;
    static constexpr qreal kMinTileWidth = 84;
    static constexpr qreal kTileSpacing = 2;
    static constexpr int kTileIndexStride = 7;
    static constexpr qreal kRevealStagger = 0.035;
    static constexpr qreal kBadgeSize = 26;
    static constexpr qreal kEmptyStateHeight = 50;
    static constexpr qreal kDropScale = 1.015;
    static constexpr qreal kCardDropOffset = 8;

    // `sight`: as for setSight().
    ThemeCardView(AppModel* model, const Theme& theme, const QList<FolderItem>& folders, int index,
        TileGlider* glider, QWidget* parent = nullptr, const std::optional<QRect>& sight = std::nullopt);
    ~ThemeCardView() override;

    // Refreshes the card in place; tiles are kept by folder identifier.
    void setContent(const Theme& theme, const QList<FolderItem>& folders, int index);

    AppModel* model() const { return m_model; }
    const Theme& theme() const { return m_theme; }
    const QList<FolderItem>& folders() const { return m_folders; }
    int index() const { return m_index; }
    bool isInbox() const { return m_theme.isInbox(); }
    // The theme was made by the sort that can still be undone.
    bool isNew() const;
    // The symbol the badge shows (the folder for a name the symbol set does not know).
    QString badgeSymbol() const;

    // The tiles the card holds now, in folder order: those of the places in its sight.
    QList<FolderTileView*> tiles() const;
    FolderTileView* tile(const QUuid& folderID) const;

    // The part of the card (in its coordinates) whose tiles it builds: a card of thousands of
    // folders makes tiles only for the places its board shows, and lets go of those that leave
    // the sight by more than kSightSlack (unless the pointer, a rename, a drag or the spread
    // holds them). None: every tile. The card's height never depends on which tiles it holds.
    static constexpr int kSightSlack = 240;
    void setSight(const std::optional<QRect>& sight);
    const std::optional<QRect>& sight() const { return m_sight; }
    // Where the tile of a folder of this card stands or would stand, in the card's coordinates,
    // whether or not it is built.
    std::optional<QRect> tileRect(const QUuid& folderID) const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // ---- Renaming (ThemeNameEditor) ----
    bool isRenaming() const { return m_rename->isEditing(); }
    QString nameDraft() const { return m_rename->draft(); }
    InlineNameField* nameField() const { return m_rename->field(); }
    void startRename();
    // Saves the draft through the model when renaming, then ends renaming.
    void commitRename();
    // Leaves renaming without saving.
    void endRename();
    bool hasClickMonitor() const { return m_rename->watchesPresses(); }
    // How far the name has given way to its field as renaming starts (0 … 1), and back.
    qreal renameAmount() const;
    // How far the header's hover look is in: 0 … 1.
    qreal headerHoverAmount() const;
    // Whether a press at this global position lands on the field being edited (or within 8 pt
    // beside it or 5 pt above or below).
    bool isInsideNameField(const QPointF& globalPosition) const;

    void openEditor();

    // ---- The card menu: none on the inbox card ----
    QMenu* makeMenu(QWidget* parent = nullptr);

    // ---- Dragging and dropping ----
    CardDropDelegate& dropDelegate() { return m_drop; }
    const std::optional<CardDropKind>& dropKind() const { return m_dropKind; }
    void setDropKind(const std::optional<CardDropKind>& kind);
    // Drags the card by its header.
    void startDrag();

    // ---- Pieces, for tests and the gallery ----
    void setHoveringHeader(bool hovering);
    QWidget* header() const;
    QRectF nameRect() const; // in the card's coordinates
    QRectF editButtonRect() const; // empty on the inbox card
    RevealOnPresent* reveal() const { return m_reveal; }
    // The face and its stroke for the current state: the card's rectangle less its bleed (grown
    // by the drop scale only where the card cannot be drawn scaled as a whole).
    QRectF faceRect() const;
    // How much the whole card, header and tiles with it, is drawn enlarged about its centre
    // while folders are dragged over it: 1 … kDropScale.
    qreal dropScale() const;
    // Whether the card is drawn through its scaling now (only while the drop scale is off 1).
    bool isDrawnScaled() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Header;
    class EmptyState;
    class InsertionMark;

    class TileArea;

    void rebuildTiles(const QList<FolderItem>& old);
    // Makes the tiles of the places in sight and lets go of those far out of it.
    void realizeTiles();
    bool holdsTile(const FolderTileView* tile) const;
    // The grid of the card's places in the tile area as it stands now, whether or not the
    // layout has placed its tiles yet: a place's rectangle, and the places whose rows reach
    // into top … bottom.
    QRect slotRect(int place) const;
    std::pair<int, int> slotsWithin(int top, int bottom) const;
    void refreshHeader();
    void invalidateFace();
    void releaseHiddenPictures();
    void paintFace(QPainter& painter, const QRectF& rect) const;
    bool cachesFace() const;
    QPixmap face() const;
    // Moves the card, its insertion mark and its drop look to the drop amounts of this moment.
    void followDropAmounts();
    void applyCardOffset();
    void applyDropScale();
    void placeInsertionMark();

    AppModel* m_model;
    Theme m_theme;
    QList<FolderItem> m_folders;
    int m_index;
    QPointer<TileGlider> m_glider;

    Header* m_header;
    TileArea* m_tileArea = nullptr;
    TileFlowLayout* m_flow = nullptr;
    EmptyState* m_empty;
    QHash<QUuid, FolderTileView*> m_tiles;
    // Each folder's place among the tiles.
    QHash<QUuid, int> m_places;
    std::optional<QRect> m_sight;
    RevealOnPresent* m_reveal;

    bool m_isHoveringHeader = false;
    ThemeNameEditor* m_rename;

    CardDropDelegate m_drop;
    DropTarget m_dropTarget;
    std::optional<CardDropKind> m_dropKind;
    AnimatedValue* m_foldersAmount;
    AnimatedValue* m_cardAmount;
    QPointer<InsertionMark> m_mark;
    QPointer<PoseEffect> m_scaleEffect;
    // Asks again for the drop's scale once another effect (the entrance) has left the card:
    // held on that effect's end, so nothing polls while it lasts.
    QMetaObject::Connection m_scaleRetry;
    // Where the parent's layout put the card; the card-drop offset moves it from there.
    QPoint m_home;
    int m_appliedOffset = 0;
    bool m_movingSelf = false;

    // The face, keyed by the part of the card it holds when the card is too tall to keep whole.
    mutable CachedPicture m_face;
};
