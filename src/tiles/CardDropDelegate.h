#pragma once

#include "library/Theme.h"
#include "model/DropDelegate.h"

#include <QPointer>
#include <functional>
#include <optional>

class AppModel;

// What is being dragged over a theme card: another theme card, or folders.
enum class CardDropKind { card, folders };

// The drop rules of a theme card. A dragged theme card lands before this card (never on
// itself, never on the inbox card); a kept folder dragged from another card moves into this
// theme; folders from outside are added to it (with no theme on the inbox card, so that
// sorting files them). Plain files from outside are refused unless the drag holds at least one
// folder.
class CardDropDelegate : public DropDelegate {
public:
    using KindSetter = std::function<void(std::optional<CardDropKind>)>;

    CardDropDelegate(AppModel* model, const Theme& theme, KindSetter setKind);

    const Theme& theme() const { return m_theme; }
    void setTheme(const Theme& theme) { m_theme = theme; }

    bool validate(const DropInfo& info) const override;
    // Sets the drop kind when the drag is valid.
    bool entered(const DropInfo& info) override;
    // A copy: folders dropped on a card join the library where they are, nothing on disk moves.
    // (Our own drags keep the action they proposed, DragSupport::acceptedAction.)
    Qt::DropAction updated(const DropInfo& info) override;
    void left() override;
    bool dropped(const DropInfo& info) override;

private:
    QPointer<AppModel> m_model;
    Theme m_theme;
    KindSetter m_setKind;
};
