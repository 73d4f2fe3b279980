#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

class FolderTileView;

// A transparent sheet over a view full of tiles (the panel's scroll content) where a tile draws
// what reaches beyond its own rectangle: a hovered tile's grown plate and its shadow, the papers
// that peek out of its folder, its selection glow, the insertion mark beside it. A widget cannot
// paint outside itself; the tile paints its rectangle as always and the layer paints the same
// drawing around it, so the two meet without a seam.
//
// The layer takes no input (WA_TransparentForMouseEvents): pointer, drops and tooltips reach
// the widgets beneath as if it were not there. It covers its host and stays above the host's
// other children. Tiles find it among their ancestors' children (of()) and tell it when they
// start and stop drawing beyond themselves; it follows them when they or their cards move.
class TileLiftLayer : public QWidget {
    Q_OBJECT
public:
    explicit TileLiftLayer(QWidget* host);
    ~TileLiftLayer() override;

    // The layer above `widget`: the nearest ancestor's child that is one; none otherwise.
    static TileLiftLayer* of(const QWidget* widget);

    // `tile` draws beyond its rectangle now: the layer repaints where it drew it before and
    // where it draws it now. Called again on every change of the tile's drawing.
    void lift(FolderTileView* tile);
    // `tile` draws inside its rectangle again.
    void drop(FolderTileView* tile);
    bool isLifted(const FolderTileView* tile) const;
    QList<FolderTileView*> liftedTiles() const;

    // Where the layer draws the tile, in the layer's coordinates: what the tile draws beyond the
    // part of its rectangle that it paints itself. Empty while the tile is not shown.
    QRegion overflow(const FolderTileView* tile) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<FolderTileView> tile;
        QRect painted; // where it was drawn last, in the layer's coordinates
        QList<QPointer<QWidget>> watched; // the tile and its ancestors below the host
    };

    bool shows(const FolderTileView* tile) const;
    // The part of the tile's rectangle that the tile paints itself, in the layer's coordinates.
    QRect ownPart(const FolderTileView* tile) const;
    QPoint offset(const FolderTileView* tile) const;
    void refresh(Entry& entry);
    void unwatch(Entry& entry);
    Entry* find(const FolderTileView* tile);

    QList<Entry> m_entries; // bottom to top: the hovered tile last
};
