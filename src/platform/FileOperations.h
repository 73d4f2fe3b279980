#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <atomic>
#include <functional>
#include <optional>

// Moving and copying dropped files into a folder. This is the one place where the program
// moves the person's own files, so it never replaces an existing entry (no-replace renames,
// exclusive creation), never leaves a half-copied item under a real name (copies are built
// under a hidden name and renamed into place), and deletes a moved item's source only once
// its copy is complete and on disk.
//
// Everything here except the pure helpers blocks on the disk: call it from a worker thread
// (DropWorker), never from the GUI thread.
namespace FileOperations {

// ---- Pure rules ----

// The longest name most file systems take, in bytes (NAME_MAX).
inline constexpr int nameMaxBytes = 255;
// The highest number a numbered name is given; past it no name is found.
inline constexpr int lastNumber = 9999;

// The n-th name (n ≥ 2) of an item: the name without its extension, a space, n, and the
// extension: "Report.pdf" → "Report 2.pdf", "Photos" → "Photos 2", "archive.tar.gz" →
// "archive.tar 2.gz". A leading dot starts no extension (".notes" → ".notes 2"). A name
// that would be longer than `maxBytes` bytes (as the file system stores it) is cut short
// before the number, by whole characters; when the extension leaves no room, the whole
// name is cut.
QString numberedName(const QString& name, int n, int maxBytes = nameMaxBytes);

// The first of name, "name 2", "name 3" … "name 9999" that `taken` reports free (false).
// `taken` answers none when it cannot tell (a folder that cannot be searched): the search
// stops there. Empty when no name was found.
QString uniqueName(const QString& name, const std::function<std::optional<bool>(const QString& name)>& taken,
    int maxBytes = nameMaxBytes);

// The path under which the item at `itemPath` is stored in `folder`: the folder with the
// item's name, numbered while `exists` reports the candidate path as taken. Empty when
// every number is taken.
QString uniqueDestination(
    const QString& itemPath, const QString& folder, const std::function<bool(const QString& path)>& exists);

enum class Operation { Move, Copy };

// Alt copies; otherwise Ctrl moves (also to another file system); otherwise an item moves
// within its file system and is copied to another one. A file system that could not be
// read counts as another one.
Operation decideOperation(Qt::KeyboardModifiers modifiers, std::optional<bool> sameFileSystem);

// ---- Performing a drop ----

// The steps at which a drop can be made to fail in tests.
enum class Step {
    Rename, // the no-replace rename of a move within a file system
    CreateFile, // creating a file of a copy
    CreateFolder, // creating a folder of a copy
    CreateLink, // creating a symbolic link of a copy
    FindHoles, // looking for the holes of a file whose blocks cover less than its size
    WriteData, // before each chunk of a file's bytes
    Sync, // flushing a copied file, a copied folder or the destination to the disk
    Publish, // the no-replace rename of a finished copy from its hidden name to its real one
    RemoveSource, // removing one entry of a moved item's source once its copy is in place
};

// Asked before each step with the path it works on (and, for WriteData, the bytes of the
// file written so far). A non-zero errno value makes the step fail with that error as
// if the system had returned it; zero lets the step run.
using FaultHook = std::function<int(Step step, const QString& path, qint64 bytesDone)>;

struct Options {
    FaultHook fault;
    // When it becomes true the drop stops at its next step: the copy being made is removed
    // again, its source kept, and the items not yet started are left alone.
    const std::atomic_bool* cancel = nullptr;
};

struct DropRequest {
    QStringList items; // absolute paths of the dropped files and folders, in order
    QString destination; // the folder that receives them
    Qt::KeyboardModifiers modifiers; // held when the items were dropped, read once

    bool operator==(const DropRequest&) const = default;
};

struct ItemResult {
    enum class Outcome {
        Moved, // now at `destination`, gone from its source
        Copied, // now at `destination` too, its source untouched
        AlreadyThere, // it already lay in the folder: nothing done
        IntoItself, // a folder dropped onto itself or a folder inside it: nothing done
        Failed, // nothing done (any partial copy was removed, the source kept)
    };

    QString source;
    Outcome outcome = Outcome::Failed;
    QString destination; // where it landed (Moved, Copied)
    // Why it failed or was skipped; for an item that landed, what of the source had to be
    // kept and which extended attributes the destination would not take.
    QString message;

    bool landed() const { return outcome == Outcome::Moved || outcome == Outcome::Copied; }
    bool operator==(const ItemResult&) const = default;
};

struct DropResult {
    QString destination;
    // Why the destination could not take anything (missing, not a folder, on a disk that
    // is not connected); nothing was written then and `items` is empty.
    QString refusal;
    QList<ItemResult> items; // one per dropped item, in the order dropped (fewer only when cancelled)

    int landedCount() const;
    // Whether at least one item was moved or copied.
    bool anythingDone() const { return landedCount() > 0; }
    bool operator==(const DropResult&) const = default;
};

// Why `folder` cannot take dropped items, or an empty text when it can: it must exist, be
// a folder and, when it lies on an external volume, that volume must be mounted now (an
// empty mount point left behind is a folder of the system disk). A folder that may be
// written and searched but not read (a drop box) takes items.
QString checkDestination(const QString& folder);

// Carries out a drop item by item in the order given and logs each failure as
// "Drop failed: %s" (category app). Copies keep the user's extended attributes
// (user.*) and the POSIX ACLs wherever the destination takes them; where it does not, the
// item lands all the same and the log names what was not kept. Blocks.
DropResult performDrop(const DropRequest& request, const Options& options = {});

// The prefix of the hidden names copies are built under.
inline constexpr char partialPrefix[] = ".cubbyhold-partial-";

} // namespace FileOperations
