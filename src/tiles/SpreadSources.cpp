/*
 * Keeps tiles in the order they first published and announces changes to the list through
 * changed(). Destroyed tiles are skipped when reading and removed at the next withdraw().
 */
#include "tiles/SpreadSources.h"

#include "tiles/FolderTileView.h"

SpreadSources* SpreadSources::instance()
{
    static SpreadSources* sources = new SpreadSources;
    return sources;
}

std::optional<SpreadSources::Source> SpreadSources::current() const
{
    for (const Source& source : m_sources) {
        if (source.tile)
            return source;
    }
    return std::nullopt;
}

void SpreadSources::publish(FolderTileView* tile, ThemeTint tint)
{
    // Publishing again updates the tint in place, so the tile keeps its rank, and an unchanged
    // tint emits nothing.
    for (Source& source : m_sources) {
        if (source.tile == tile) {
            if (source.tint == tint)
                return;
            source.tint = tint;
            emit changed();
            return;
        }
    }
    m_sources.append({ tile, tint });
    emit changed();
}

void SpreadSources::withdraw(FolderTileView* tile)
{
    const qsizetype before = m_sources.size();
    m_sources.removeIf([tile](const Source& s) { return !s.tile || s.tile == tile; });
    if (m_sources.size() != before)
        emit changed();
}
