#pragma once

#include "library/FolderItem.h"
#include "model/DropController.h"
#include "model/DropDelegate.h"

#include <QPointer>
#include <functional>
#include <optional>

class AppModel;

// A folder tile as a drop target: it tells the model's drop rules (DropController) that the
// drag is over its folder, and shows the feedback they give (the tile's dropKind).
class TileDropDelegate : public DropDelegate {
public:
    using KindChanged = std::function<void(const std::optional<TileDropKind>&)>;

    // `kindChanged` is told each time the drop feedback changes (the tile's dropKind).
    TileDropDelegate(AppModel* model, const FolderItem& folder, KindChanged kindChanged = {});

    const FolderItem& folder() const { return m_folder; }
    void setFolder(const FolderItem& folder) { m_folder = folder; }

    bool validate(const DropInfo& info) const override;
    bool entered(const DropInfo& info) override;
    Qt::DropAction updated(const DropInfo& info) override;
    void left() override;
    bool dropped(const DropInfo& info) override;

private:
    void setKind(const std::optional<TileDropKind>& kind);

    QPointer<AppModel> m_model;
    FolderItem m_folder;
    KindChanged m_kindChanged;
    std::optional<TileDropKind> m_kind;
};
