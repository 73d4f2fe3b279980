#pragma once

#include "library/FolderItem.h"
#include "model/DragState.h"
#include "model/DropInfo.h"
#include "model/ModelEnvironment.h"
#include "platform/DropWorker.h"
#include "platform/FileOperations.h"
#include "platform/Scheduler.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FolderStore;

// What a drag over a folder's tile would do: move or copy files into the folder, or put a
// dragged kept folder before this one.
enum class TileDropKind { files, reorder };
// What is being dragged over a theme card: another theme card, or folders.
enum class CardDropKind { card, folders };

// Where a drag is, as the view under the pointer says it: a kept folder's tile (the folder as
// the tile has it; the library's own record wins while it keeps the folder), a theme's card,
// or the panel around them, over the end of a column or not.
struct DropPlace {
    enum class Kind { tile, card, panel };

    static DropPlace tile(const FolderItem& folder) { return { Kind::tile, folder, {}, {} }; }
    static DropPlace card(const QUuid& themeID) { return { Kind::card, {}, themeID, {} }; }
    static DropPlace panel(const std::optional<qint64>& columnEnd) { return { Kind::panel, {}, {}, columnEnd }; }

    Kind kind;
    FolderItem folder; // tile
    QUuid themeID; // card
    std::optional<qint64> columnEnd; // panel
};

// What a drag over a place shows there while it is over it.
struct DropLook {
    // The tile's or the card's highlight; none on the panel.
    std::optional<TileDropKind> tile;
    std::optional<CardDropKind> card;
    // The panel: a drag from outside that it would take (the whole panel lights up).
    bool panelTargeted = false;

    bool operator==(const DropLook&) const = default;
};

// Drags inside the panel and drops on it, its cards and its tiles. Every drop rule lives
// here, apart from any widget: the views say where the pointer is (a DropPlace) and what the
// drag carries (its DragReading), and show what they are told. Dropped files are moved or
// copied by the drop worker, off the GUI thread; the result comes back here, where the tile
// swallows them or the beep says nothing happened. Folders from outside over the panel light
// it up until the button is let go. It alone writes the drag state (state()): the views
// report the drags they start (startFolderDrag and the others).
//
// Adding folders and making themes are the model's, shared with every other way in
// (ModelSide). The model also hears when files landed (filesDropped) and which tile swallows
// them (swallowChanged).
class DropController : public QObject {
    Q_OBJECT

public:
    // Timings and limits.
    static constexpr Scheduler::Duration receivingPollInterval { 120 };
    static constexpr Scheduler::Duration receivingEndDelay { 600 };
    // The receiving-folders state ends at the latest this long after it began, even when the
    // button still reads as held (a pointer state that never changes must not keep it on).
    static constexpr Scheduler::Duration receivingLimit { 30000 };
    static constexpr Scheduler::Duration swallowDuration { 380 };

    // What the drops ask of the rest of the model.
    struct ModelSide {
        // Adds folders to the library, into the theme given if any.
        std::function<void(const QList<QUrl>& urls, const std::optional<QUuid>& toTheme)> addFolders;
        // A new theme in a column holding the kept folder, opened in the editor.
        std::function<void(qint64 column, const QUuid& moving)> createTheme;
        // A new theme in a column holding the folders, opened in the editor.
        std::function<void(const QList<QUrl>& urls, qint64 column)> addFoldersOnNewTheme;
        // A theme is open in the editor: the panel takes no drop.
        std::function<bool()> isEditingTheme;
        // The drag comes out of the spread: it lands on no column's end.
        std::function<bool()> isDraggingFromSpread;
    };

    // The services are the model's and outlive the controller.
    DropController(
        FolderStore* store, const ModelEnvironment& environment, ModelSide model, QObject* parent = nullptr);
    ~DropController() override;

    const DragState& state() const { return *m_state; }
    DragState& state() { return *m_state; }

    // ---- Our own drags, as their sources start them (one at a time) ----
    void startFolderDrag(const QUuid& folderID);
    void startThemeDrag(const QUuid& themeID);
    // A folder found on disk (a search result), not kept.
    void startFoundFolderDrag(const QUrl& url);

    // ---- The drop rules ----
    // Whether the drag may be let go at `place`.
    bool accepts(const DropPlace& place, const DragReading& reading) const;
    // What `place` shows while the drag is over it (nothing where it is not accepted).
    DropLook look(const DropPlace& place, const DragReading& reading) const;
    // The operation the drag shows over `place` now (move or copy), IgnoreAction where it may
    // not land at this very point. Over a tile, files show the copy while Alt is held and the
    // move otherwise (Ctrl asks for it also across file systems); what the drop really does is
    // dropFiles' choice, from the keys held when the files are let go.
    Qt::DropAction operation(const DropPlace& place, const DragReading& reading, Qt::KeyboardModifiers keys) const;
    // The drag came over `place`: whether it is accepted there. Over the panel, folders from
    // outside light it up, and the column whose end is under the drag is noted.
    bool dragEntered(const DropPlace& place, const DragReading& reading);
    // The drag moved over `place`: the panel notes the column whose end is under it.
    void dragMoved(const DropPlace& place);
    // The drag left the panel without dropping.
    void dragLeftPanel();
    // The drag was let go at `place`: whether it was taken. What it does to the library happens
    // once the drop event is over (DragSupport::afterDrop), on what the drag records said at
    // the drop, so that no view is rebuilt in the middle of its own event.
    bool drop(const DropPlace& place, const DragReading& reading);
    // Our own theme card (its name, no file URL) or our own folder tile (its file URL).
    bool isInternalDrag(const DragReading& reading) const;

    // Folders from outside are being dragged over the panel.
    void flashReceivingFolders();
    // Our own drag has ended (QDrag::exec returned): nothing is dragged any more. A drag out
    // of the spread (`fromSpread`) ends here as well.
    void endDrag(bool fromSpread);
    // Folders found on disk dropped on a kept folder's tile: added next to it.
    void dropFolders(const QList<QUrl>& urls, const QUuid& onto);
    // Files dropped on a kept folder's tile: moved or copied into it. The future tells
    // whether anything was moved or copied.
    QFuture<bool> dropFiles(const QList<QUrl>& urls, const QUuid& onto);
    // The panel has closed: no drag of ours goes on.
    void panelDidClose();

signals:
    // Dropped files landed in a kept folder.
    void filesDropped();
    // The tile of `folderID` swallows what was dropped on it; none once the swallow is over.
    void swallowChanged(const std::optional<QUuid>& folderID);

private:
    // Writes only what differs.
    void setColumnDropTarget(const std::optional<qint64>& column);
    // A column's end counts only for drags that do not come out of the spread.
    std::optional<qint64> columnEnd(const DropPlace& place) const;
    // The folder under a tile as the library has it now, else as the tile was given it.
    FolderItem current(const FolderItem& folder) const;
    // A theme card let go at `place`, carrying `text`.
    void dropTheme(const DropPlace& place, const QUuid& draggedID, const QString& text);
    // File URLs let go at `place`.
    bool dropURLs(const DropPlace& place, const DragReading& reading);
    // The worker that moves and copies dropped files, made on the first drop.
    DropWorker& dropWorker();
    // One look at the left button while folders from outside are over the panel.
    void pollReceivingFolders(Scheduler::TimePoint started);
    // Applies a finished drop on the GUI thread; whether anything landed.
    bool finishDrop(const QUuid& onto, const FileOperations::DropResult& result);

    FolderStore* m_store;
    ModelEnvironment m_environment;
    ModelSide m_model;
    DragState* m_state;

    std::unique_ptr<DropWorker> m_dropWorker;
    ScheduledTask m_receivingTask;
};
