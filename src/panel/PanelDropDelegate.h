#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class AppModel;
class QMimeData;

// The drops on the panel that no card or tile takes: a theme card let go at a column's end
// moves there; a folder tile let go at a column's end becomes a new theme there; folders from
// other programs become a new theme at a column's end or join the library in "To sort".
//
// A plain object over the model, fed with the drag's data and its position in the panel root's
// own coordinates, so that every case runs without a real drag. The panel root forwards its
// drag events here. A drag's URLs are read once, when it enters, and that reading serves the
// whole drag: on X11 every read of a foreign drag's data is a round trip to its source.
class PanelDropDelegate {
public:
    // What a drag over the panel would do.
    enum class Proposal { move, forbidden, copy };

    struct DropInfo {
        const QMimeData* data = nullptr;
        QPointF location;
    };

    explicit PanelDropDelegate(AppModel* model);

    // True while a drag from outside the panel that the panel would take is over it.
    bool isTargeted() const { return m_isTargeted; }
    // Told of every change of isTargeted().
    std::function<void(bool)> targetedChanged;

    // Our own theme card (its name, no file URL) or our own folder tile (its file URL).
    bool isInternalDrag(const QMimeData* data) const;
    bool validateDrop(const DropInfo& info) const;
    // The column whose end is under `location` (none for drags from the spread), written to the
    // model when it differs.
    std::optional<qint64> updateDropTarget(const QPointF& location);

    void dropEntered(const DropInfo& info);
    Proposal dropUpdated(const DropInfo& info);
    void dropExited();
    // Whether the drop is taken; what it does happens at once (the data is at hand).
    bool performDrop(const DropInfo& info);

private:
    // What a drag's data says, read once.
    struct Reading {
        const QMimeData* data = nullptr;
        bool hasURLs = false; // any URL at all
        bool hasFileURLs = false; // a local file among them
        bool hasFolder = false; // a local folder among them
        QList<QUrl> fileURLs; // the local files, in order
    };
    Reading read(const QMimeData* data) const;
    void setTargeted(bool targeted);
    std::optional<qint64> target(const QPointF& location) const;

    QPointer<AppModel> m_model;
    bool m_isTargeted = false;
    // The reading of the drag over the panel now; dropped when it leaves or lands.
    std::optional<Reading> m_reading;
};
