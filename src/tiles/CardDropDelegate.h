#pragma once

#include "library/Theme.h"

#include <QPointF>
#include <QPointer>
#include <Qt>
#include <functional>
#include <optional>

class AppModel;
class QMimeData;

// What is being dragged over a theme card: another theme card, or folders.
enum class CardDropKind { card, folders };

// The drop rules of a theme card, apart from any widget so that tests can drive them with
// plain data. A dragged theme card lands before this card (never on itself, never on the inbox
// card); a kept folder dragged from another card moves into this theme; folders from outside
// are added to it (with no theme on the inbox card, so that sorting files them). Plain files
// from outside are refused unless the drag holds at least one folder.
class CardDropDelegate {
public:
    using KindSetter = std::function<void(std::optional<CardDropKind>)>;

    CardDropDelegate(AppModel* model, const Theme& theme, KindSetter setKind);

    const Theme& theme() const { return m_theme; }
    void setTheme(const Theme& theme) { m_theme = theme; }

    bool validateDrop(const QMimeData* data) const;
    // Sets the drop kind when the drag is valid; returns whether it is.
    bool dropEntered(const QMimeData* data, const QPointF& position = {});
    // The operation proposed while the drag moves over the card: always a move. What the source
    // is told is DragSupport::acceptedAction's: a copy for drags from other programs.
    Qt::DropAction dropUpdated(const QMimeData* data, const QPointF& position = {}) const;
    void dropExited();
    // Carries the drop out; always true.
    bool performDrop(const QMimeData* data, const QPointF& position = {});

private:
    QPointer<AppModel> m_model;
    Theme m_theme;
    KindSetter m_setKind;
};
