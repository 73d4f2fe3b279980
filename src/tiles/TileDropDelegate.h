#pragma once

#include "library/FolderItem.h"
#include "model/DropDelegate.h"

#include <QPointer>
#include <functional>
#include <optional>

class AppModel;

// What a drag over a tile would do: move or copy files into the folder, or put a dragged kept
// folder before this one. Set on the tile by its drop handling.
enum class TileDropKind { files, reorder };

// What a folder tile does with a drag over it: a dragged theme card is moved before the
// folder's theme, a kept folder dragged inside the panel is put before this folder, a folder
// found on disk is added next to it, and files from anywhere else are moved or copied into it.
class TileDropDelegate : public DropDelegate {
public:
    using KindChanged = std::function<void(const std::optional<TileDropKind>&)>;

    // `kindChanged` is told each time the drop feedback changes (the tile's dropKind).
    TileDropDelegate(AppModel* model, const FolderItem& folder, KindChanged kindChanged = {});

    const FolderItem& folder() const { return m_folder; }
    void setFolder(const FolderItem& folder) { m_folder = folder; }

    bool validate(const DropInfo& info) const override;
    bool entered(const DropInfo& info) override;
    // Files show the copy while Alt is held and the move otherwise (Ctrl asks for it also
    // across file systems); a reorder or a theme is a move. What the drop really does is the
    // model's choice, from the keys held when the files are let go.
    Qt::DropAction updated(const DropInfo& info) override;
    void left() override;
    bool dropped(const DropInfo& info) override;

private:
    void setKind(const std::optional<TileDropKind>& kind);
    bool isMissing() const;
    void dropTheme(const DropInfo& info);
    void dropURLs(const DropInfo& info);
    // The folder as the library has it now, else as the tile was given it.
    FolderItem current() const;

    QPointer<AppModel> m_model;
    FolderItem m_folder;
    KindChanged m_kindChanged;
    std::optional<TileDropKind> m_kind;
};
