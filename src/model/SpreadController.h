#pragma once

#include "insights/SpreadContents.h"
#include "model/ModelEnvironment.h"
#include "model/SpreadState.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class FolderStore;

// The hover spread and its keyboard focus. One spread exists at a time; its one pending
// timer (the grace before an unheld spread closes, or the clearing after it was put back)
// is called off by every newer decision. It alone writes the spread's published state
// (state()).
//
// Whether a spread may be shown at all, the selection Space spreads, and what opening an
// item does to the panel belong to the panel as a whole and stay with the model; the
// controller asks it which folder the pointer is over and announces when a spread comes
// out (spreadShown).
class SpreadController : public QObject {
    Q_OBJECT

public:
    // Moves of the keyboard focus inside a spread.
    enum class Move { next, previous, up, down, left, right };
    Q_ENUM(Move)

    // Timings and limits.
    static constexpr Scheduler::Duration graceDelay { 180 };
    static constexpr Scheduler::Duration clearDelay { 320 };
    static constexpr double focusMinimumDistance = 4;

    // The folder the pointer is over, as the panel publishes it.
    using HoveredFolder = std::function<std::optional<QUuid>()>;

    // The services are the model's and outlive the controller.
    SpreadController(FolderStore* store, AppSettings* settings, const ModelEnvironment& environment,
        HoveredFolder hoveredFolder, QObject* parent = nullptr);

    const SpreadState& state() const { return *m_state; }
    SpreadState& state() { return *m_state; }

    // Shows the spread of a folder that is kept and found and has anything to show.
    void show(const QUuid& folderID, const std::optional<QUuid>& tile, std::shared_ptr<const SpreadContents> contents,
        bool held);
    // Puts the spread back: its record cleared at once, or kept until the views have put its
    // items back.
    enum class Close { atOnce, afterItemsReturn };
    void close(Close when);
    // Every real change re-evaluates the hover spread.
    void setIsPointerOnSpread(bool onSpread);
    // The hovered folder changed: an unheld spread closes after a grace, a held one when
    // another folder is hovered.
    void hoverChanged();
    void moveFocus(Move move);
    // The focused item, when the spread has one.
    std::optional<SpreadTarget> focusedTarget() const;
    // Opens an item of the spread on screen; false when there is none or the item is gone.
    bool openItem(const QUrl& url, bool isFolder, Qt::KeyboardModifiers modifiers);
    // Our own drag has ended: a drag out of the spread puts it back.
    void endDrag();
    // The panel has closed: the spread goes at once, and a drag out of it with it.
    void panelDidClose();

signals:
    // A spread came out (or was shown again).
    void spreadShown();

private:
    // Drops the spread record and its keyboard targets.
    void clear();
    static bool hasItems(const SpreadContents& contents);

    FolderStore* m_store;
    AppSettings* m_settings;
    ModelEnvironment m_environment;
    HoveredFolder m_hoveredFolder;
    SpreadState* m_state;

    ScheduledTask m_task;
};
