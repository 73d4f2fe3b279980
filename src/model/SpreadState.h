#pragma once

#include "insights/SpreadContents.h"
#include "model/ModelState.h"

#include <QList>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

// The spread on screen: which folder's, whether it is out, where the pointer and the
// keyboard are in it. SpreadController decides when it opens and closes; the spread view
// reports its items and the drags that start from it.
class SpreadState : public ModelState {
    Q_OBJECT
    Q_PROPERTY(std::optional<SpreadState::Spread> spread READ spread NOTIFY spreadChanged)
    Q_PROPERTY(bool isSpreadOut READ isSpreadOut NOTIFY isSpreadOutChanged)
    Q_PROPERTY(bool isPointerOnSpread READ isPointerOnSpread NOTIFY isPointerOnSpreadChanged)
    Q_PROPERTY(bool isDraggingFromSpread READ isDraggingFromSpread WRITE setIsDraggingFromSpread NOTIFY
            isDraggingFromSpreadChanged)
    Q_PROPERTY(std::optional<QUrl> spreadFocus READ spreadFocus NOTIFY spreadFocusChanged)

public:
    // The spread on screen (or being put back into its folder).
    struct Spread {
        QUuid folderID;
        // The tile view that opened it; none when opened from the keyboard.
        std::optional<QUuid> tile;
        // Loaded once and shared; the same contents are the same load.
        std::shared_ptr<const SpreadContents> contents;
        // A held spread stays out until another folder is hovered or it is closed.
        bool isHeld = false;

        bool operator==(const Spread&) const = default;
    };

    using ModelState::ModelState;

    const std::optional<Spread>& spread() const { return m_spread; }
    bool hasSpread() const { return m_spread.has_value(); }
    bool isSpreadOut() const { return m_isSpreadOut; }
    // Set through SpreadController::setIsPointerOnSpread, which re-evaluates the hover spread.
    bool isPointerOnSpread() const { return m_isPointerOnSpread; }
    bool isDraggingFromSpread() const { return m_isDraggingFromSpread; }
    void setIsDraggingFromSpread(bool dragging)
    {
        assign(m_isDraggingFromSpread, dragging, &SpreadState::isDraggingFromSpreadChanged);
    }
    // The item with the keyboard focus; moved by SpreadController::moveFocus.
    const std::optional<QUrl>& spreadFocus() const { return m_spreadFocus; }

    // The items that can take the keyboard focus, as the spread view lays them out (not
    // published).
    const QList<SpreadTarget>& spreadTargets() const { return m_spreadTargets; }
    void setSpreadTargets(const QList<SpreadTarget>& targets) { m_spreadTargets = targets; }

signals:
    void spreadChanged();
    void isSpreadOutChanged();
    void isPointerOnSpreadChanged();
    void isDraggingFromSpreadChanged();
    void spreadFocusChanged();

private:
    friend class SpreadController;
    // Tests stage states only the model writes through it (tests/support/ModelStaging.h).
    friend struct ModelStaging;
    void setSpread(const std::optional<Spread>& spread) { assign(m_spread, spread, &SpreadState::spreadChanged); }
    void setIsSpreadOut(bool out) { assign(m_isSpreadOut, out, &SpreadState::isSpreadOutChanged); }
    bool setIsPointerOnSpread(bool onSpread)
    {
        return assign(m_isPointerOnSpread, onSpread, &SpreadState::isPointerOnSpreadChanged);
    }
    void setSpreadFocus(const std::optional<QUrl>& url)
    {
        assign(m_spreadFocus, url, &SpreadState::spreadFocusChanged);
    }

    std::optional<Spread> m_spread;
    bool m_isSpreadOut = false;
    bool m_isPointerOnSpread = false;
    bool m_isDraggingFromSpread = false;
    std::optional<QUrl> m_spreadFocus;
    QList<SpreadTarget> m_spreadTargets;
};

Q_DECLARE_METATYPE(SpreadState::Spread)
