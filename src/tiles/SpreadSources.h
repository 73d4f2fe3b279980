#pragma once

#include "library/Theme.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class FolderTileView;

// Where the spread of a folder belongs: the tile that owns the spread and its tint. Tiles
// register here while they own the spread; the panel's spread host reads current() and maps
// the tile's rect (and mouth) into its own coordinates. The first registered tile wins.
class SpreadSources : public QObject {
    Q_OBJECT
public:
    static SpreadSources* instance();

    struct Source {
        QPointer<FolderTileView> tile;
        ThemeTint tint = ThemeTint::Blue;
    };
    // The first registered source whose tile still exists; none otherwise.
    std::optional<Source> current() const;

    void publish(FolderTileView* tile, ThemeTint tint);
    void withdraw(FolderTileView* tile);

signals:
    void changed();

private:
    SpreadSources() = default;
    QList<Source> m_sources;
};
