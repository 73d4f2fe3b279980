#pragma once

#include "library/FolderItem.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class AppModel;
class QMimeData;

// What a drag over a tile would do: move or copy files into the folder, or put a dragged kept
// folder before this one. Set on the tile by its drop handling.
enum class TileDropKind { files, reorder };

// What a folder tile does with a drag over it: a dragged theme card is moved before the
// folder's theme, a kept folder dragged inside the panel is put before this folder, a folder
// found on disk is added next to it, and files from anywhere else are moved or copied into it.
// The tile forwards its drag events here; nothing here needs a real drag, so tests drive it
// with plain QMimeData.
//
// The drag's file URLs are read once, when it enters, and kept until it leaves or drops.
class TileDropDelegate {
public:
    using KindChanged = std::function<void(const std::optional<TileDropKind>&)>;

    // `kindChanged` is told each time the drop feedback changes (the tile's dropKind).
    TileDropDelegate(AppModel* model, const FolderItem& folder, KindChanged kindChanged = {});

    const FolderItem& folder() const { return m_folder; }
    void setFolder(const FolderItem& folder) { m_folder = folder; }
    const std::optional<TileDropKind>& kind() const { return m_kind; }

    // The drag came over the tile: whether it may drop here. When it may, the feedback is set.
    bool enter(const QMimeData* data);
    // The drag left the tile without dropping.
    void leave();
    // The drag was let go over the tile: true when it was taken (the work itself may still
    // be under way, or find nothing to do).
    bool drop(const QMimeData* data);

    // Whether the drag may drop here; enter() runs it.
    bool validate(const QMimeData* data);

private:
    void setKind(const std::optional<TileDropKind>& kind);
    // Reads the drag's file URLs unless this drag's were read already.
    void load(const QMimeData* data);
    void forget();
    bool isMissing() const;
    void dropTheme(const QMimeData* data);
    void dropURLs();
    // The folder as the library has it now, else as the tile was given it.
    FolderItem current() const;

    QPointer<AppModel> m_model;
    FolderItem m_folder;
    KindChanged m_kindChanged;
    std::optional<TileDropKind> m_kind;

    // The drag whose URLs were read, and what they were.
    const QMimeData* m_loadedFrom = nullptr;
    bool m_loaded = false;
    QList<QUrl> m_urls;
    QSet<QString> m_paths;
};
