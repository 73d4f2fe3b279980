#pragma once

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QUrl>
#include <Qt>
#include <optional>

class QMimeData;

// What a drag carries, read once when it comes over a drop target: on X11 every look at a
// foreign drag's data is a round trip to its source, and the data must not change under a
// drag that is already answered.
struct DragReading {
    bool hasURLs = false; // any URL at all, local or not
    QList<QUrl> fileURLs; // the local files, in order (without host, bytes as they came)
    QSet<QString> paths; // their standardized paths
    QList<QUrl> folders; // those that are folders (not packages), in order
    std::optional<QString> text; // plain text, when the drag has some

    bool hasFileURLs() const { return !fileURLs.isEmpty(); }
    bool hasFolder() const { return !folders.isEmpty(); }

    static DragReading of(const QMimeData* data);
    // A drag of another program as the desktop's drag watcher has it: its URIs, no text.
    static DragReading ofURIs(const QList<QUrl>& uris);

    bool operator==(const DragReading&) const = default;
};

// One moment of a drag over a drop target, as its drop delegate is told of it.
struct DropInfo {
    DragReading reading;
    // Where the pointer is, in the target's own coordinates.
    QPointF position;
    // The keys held now, read from the desktop (also during another program's drag).
    Qt::KeyboardModifiers modifiers;
};
