#pragma once

#include "intelligence/FolderIntelligence.h"
#include "library/FolderItem.h"
#include "library/Theme.h"
#include "model/AppModel.h"
#include "model/Spring.h"
#include "model/Springs.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class DiskFolderTile;
class FolderTileView;
class IntelligenceText;
class LayoutGlide;
class TileFlowLayout;

// What a kept folder's result tile is made from: the tile's own arguments.
struct ResultTileArgs {
    FolderItem folder;
    ThemeTint tint = ThemeTint::Graphite;
    QList<int> highlightedIndices;
    int index = 0;
    bool showsParent = true;

    bool operator==(const ResultTileArgs&) const = default;
};

// The panel's main area while a search is active: "No folder found" when nothing at all was
// found, the kept folders whose names match (at most 40 tiles, the first nine carrying their
// Ctrl+number badge), the folders the on-device model proposes, and folders found on disk.
// Everything comes from the model; the view holds no list of its own beyond its tiles.
class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsView(AppModel* model, QWidget* parent = nullptr);
    ~SearchResultsView() override;

    // The badge of the n-th local result ("Ctrl+1"); empty beyond 9.
    static QString badgeText(int number);
    // Where a badge of `size` lies on a tile whose folder glyph is at `glyph`.
    static QRectF badgeRect(const QRectF& tile, const QRectF& glyph, const QSizeF& size);
    // The hint under "No folder found" for the intelligence status.
    static QString noResultHint(FolderIntelligence::Status status);
    static QString modelTitle(bool searching);

    static constexpr int kLocalLimit = 40;

    // What is on screen, for tests and pictures.
    bool isNoResultShown() const;
    QString noResultHintShown() const;
    QList<FolderTileView*> localTiles() const;
    // The badge number of each local tile, in order (0 for none).
    QList<int> badgeNumbers() const;
    // The badges drawn, in the local grid's coordinates.
    QList<QRectF> badgeRects() const;
    bool isModelSectionShown() const;
    QString modelTitleShown() const;
    QList<FolderTileView*> modelTiles() const;
    bool isDiskSectionShown() const;
    QList<DiskFolderTile*> diskTiles() const;
    // Local tiles moving to their new places after the ranking changed.
    bool isGliding() const;
    // Local tiles put aside for the next results.
    int pooledTileCount() const;

    // The local tiles glide to their new places on this spring; the model's and the disk's
    // tiles and sections come and go on the spring of the change (these when there is none).
    static constexpr int kPoolLimit = 80;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The view finished a rebuild after the model changed.
    void rebuilt();

private:
    struct Placed {
        QPointer<FolderTileView> tile;
        ResultTileArgs args;
        int number = 0;
    };
    class NoResult;
    class Badges;
    class ModelHeader;

    void rebuildLocal();
    void rebuildModel(bool animated = false);
    void rebuildDisk(bool animated = false);
    void updateSections();
    // Sections that are about to go leave as a picture of what they showed, before their tiles go.
    void letSectionsLeave();
    void setSectionShown(QWidget* section, bool shown, const Spring& spring);
    bool wantsModelSection() const;
    bool wantsDiskSection() const;
    void pool(FolderTileView* tile);
    FolderTileView* tileFor(
        QHash<QUuid, Placed>& placed, QHash<QUuid, Placed>& kept, const ResultTileArgs& args, QWidget* parent);
    ThemeTint tintOf(const FolderItem& folder) const;
    static void retire(QWidget* tile);
    static void clearLayout(TileFlowLayout* layout);

    QPointer<AppModel> m_model;
    NoResult* m_noResult;
    QWidget* m_local;
    TileFlowLayout* m_localLayout;
    Badges* m_badges;
    QWidget* m_modelSection;
    ModelHeader* m_modelHeader;
    QWidget* m_modelGrid;
    TileFlowLayout* m_modelLayout;
    QWidget* m_diskSection;
    QWidget* m_diskGrid;
    TileFlowLayout* m_diskLayout;
    QHash<QUuid, Placed> m_localTiles;
    QList<QUuid> m_localOrder;
    QHash<QUuid, Placed> m_modelTiles;
    QList<QUuid> m_modelOrder;
    QHash<QUuid, DiskFolderTile*> m_diskTiles;
    QList<QUuid> m_diskOrder;
    LayoutGlide* m_glide;
    QList<QUuid> m_rankedIDs;
    QList<QPointer<FolderTileView>> m_pool;
};
