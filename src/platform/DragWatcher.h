#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// Notices a drag under way anywhere on the X11 desktop without being its target, tells when
// it comes to rest on a rectangle of the screen (the tray icon's), and reads what it carries.
//
// A drag source takes the XdndSelection selection when a drag starts: XFixes tells of each
// new owner, on a connection of our own, so that nothing runs while no drag is under way.
// While one is, the pointer is read a few times a second: its position for the rest, its
// buttons for the end (some sources keep the selection after the drop, so the released
// button is what ends the drag here).
//
// What the drag carries is asked of its source once, as a drop target would, on that same
// connection: its text/uri-list. The answer comes as an event, so a source that never answers
// costs nothing but the answer. A source that has no list (a drag of text) answers without
// it, and such a drag, or one whose URIs are no files, never counts as resting; a drag whose
// source does not answer does. The list stays readable after the button is let go, for the
// drop that follows, until another drag takes the selection or its source goes. Does nothing
// off X11 or without XFixes. GUI thread only.
class DragWatcher : public QObject {
    Q_OBJECT
public:
    enum class Carries { unknown, files, other };

    static constexpr Scheduler::Duration restTime { 500 };
    static constexpr Scheduler::Duration pointerInterval { 40 };

    // Times the rest and paces the looks at the pointer on `scheduler` (the real clock when
    // none is given).
    explicit DragWatcher(std::shared_ptr<Scheduler> scheduler = {}, QObject* parent = nullptr);
    ~DragWatcher() override;

    // The rectangle a drag rests on, in logical screen coordinates, read at every look at the
    // pointer; none while there is no such place (the tray gives no geometry).
    void setRestArea(std::function<std::optional<QRect>()> area) { m_restArea = std::move(area); }

    // Starts listening for drags. False where drags cannot be noticed.
    bool start();
    bool isStarted() const { return m_connection != nullptr; }

    // The drag whose source holds the selection now (also after its button was let go).
    // A new one at every change of the selection's owner; 0 before any drag.
    quint64 drag() const { return m_drag; }
    Carries carries() const { return m_carries; }
    // Whether that drag's source has answered (with a list or without one).
    bool isAnswered() const { return m_answered; }
    // Its URIs as the source gave them, in order, of any scheme; empty until it answered.
    const QList<QUrl>& uris() const { return m_uris; }

    // Brings what is known of the current drag up to now: one round trip to the X server,
    // after which every change of the selection's owner it made before is seen. A drop target
    // calls it before trusting uris(), as the drop's own source may have taken the
    // selection a moment ago.
    void catchUp();
    // Waits at most `timeout` for the current drag's source to answer, reading only this
    // connection. True when it has answered.
    bool waitForAnswer(std::chrono::milliseconds timeout);

signals:
    void dragStarted();
    // The drag has stayed restTime within the rest area since it came into it; once per stay.
    void rested();
    // The current drag's source answered the question of what it carries.
    void answered();

private:
    void readEvents();
    // One event of our connection (an xcb_generic_event_t).
    template <typename Event> void handle(const Event& event);
    void beginDrag(uint32_t timestamp);
    void endDrag();
    void forgetDrag();
    void lookAtPointer();
    void readPointer();
    void askForURIs(uint32_t timestamp);
    // The bytes of a property of our window, read whole and deleted; none when it holds no
    // bytes. A list announced to come in pieces sets `incremental` (when given) and is none.
    std::optional<QByteArray> takeProperty(uint32_t property, bool* incremental = nullptr);
    void readAnswer(uint32_t property);
    void readChunk();
    void finishAnswer(std::optional<QByteArray> list);
    void disconnectFromServer();

    std::shared_ptr<Scheduler> m_scheduler;
    std::function<std::optional<QRect>()> m_restArea;
    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    uint32_t m_root = 0;
    uint32_t m_window = 0; // ours: it receives the answer
    uint8_t m_firstXfixesEvent = 0;
    uint32_t m_selectionAtom = 0;
    uint32_t m_uriListAtom = 0;
    uint32_t m_incrAtom = 0;
    uint32_t m_answerAtom = 0;
    ScheduledTask m_pointerTask;
    bool m_dragging = false;
    quint64 m_drag = 0;
    // The time the question was asked with; the answer carries it back.
    uint32_t m_askedAt = 0;
    Carries m_carries = Carries::unknown;
    bool m_answered = false;
    QList<QUrl> m_uris;
    // A list that comes in pieces (INCR), while it does.
    std::optional<QByteArray> m_pieces;
    // When the pointer came into the rest area, while it stays there.
    std::optional<Scheduler::TimePoint> m_inAreaSince;
    bool m_restedThisStay = false;
};
