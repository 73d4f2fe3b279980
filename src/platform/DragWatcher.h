#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// Notices a drag under way anywhere on the X11 desktop without being its target, and tells
// when it comes to rest on a rectangle of the screen (the tray icon's).
//
// A drag source takes the XdndSelection selection when a drag starts: XFixes tells of each
// new owner, on a connection of our own, so that nothing runs while no drag is under way.
// While one is, the pointer is read a few times a second: its position for the rest, its
// buttons for the end (some sources keep the selection after the drop, so the released
// button is what ends the drag here).
//
// What the drag carries is asked of its source as a drop target would: its text/uri-list. A
// source that has none (a drag of text) answers without it, and such a drag, or one whose
// URIs are no files, never counts as resting; a drag whose source does not answer does. Does
// nothing off X11 or without XFixes. GUI thread only.
class DragWatcher : public QObject {
    Q_OBJECT
public:
    enum class Carries { unknown, files, other };

    static constexpr int restMs = 500;
    static constexpr int pointerIntervalMs = 40;

    explicit DragWatcher(QObject* parent = nullptr);
    ~DragWatcher() override;

    // The rectangle a drag rests on, in logical screen coordinates, read at every look at the
    // pointer; none while there is no such place (the tray gives no geometry).
    void setRestArea(std::function<std::optional<QRect>()> area) { m_restArea = std::move(area); }

    // Starts listening for drags. False where drags cannot be noticed.
    bool start();
    bool isStarted() const { return m_connection != nullptr; }

    bool isDragging() const { return m_dragging; }
    // Whether the pointer is being read now (only while a drag is under way).
    bool isReadingPointer() const { return m_pointerTimer.isActive(); }
    Carries carries() const { return m_carries; }

signals:
    void dragStarted();
    void dragEnded();
    // The drag has stayed restMs within the rest area since it came into it; once per stay.
    void rested();

private:
    void readEvents();
    void beginDrag(uint32_t timestamp);
    void endDrag();
    void readPointer();
    void askForURIs(uint32_t timestamp);
    Carries readAnswer(uint32_t property);

    std::function<std::optional<QRect>()> m_restArea;
    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    uint32_t m_root = 0;
    uint32_t m_window = 0; // ours: it receives the answer to a TARGETS request
    uint8_t m_firstXfixesEvent = 0;
    uint32_t m_selectionAtom = 0;
    uint32_t m_uriListAtom = 0;
    uint32_t m_incrAtom = 0;
    uint32_t m_answerAtom = 0;
    QTimer m_pointerTimer;
    bool m_dragging = false;
    Carries m_carries = Carries::unknown;
    // When the pointer came into the rest area, while it stays there.
    std::optional<qint64> m_inAreaSince;
    bool m_restedThisStay = false;
};
