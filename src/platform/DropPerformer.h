#pragma once

#include "platform/FileDescriptor.h"
#include "platform/FileOperations.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace FileOperations {

// Carries out one drop (performDrop): opens the destination once and holds it, then moves or
// copies the items one by one, each copy built under a hidden name and published whole.
// Blocks on the disk; one performer serves one drop.
class DropPerformer {
public:
    explicit DropPerformer(const Options& options)
        : m_options(options)
    {
    }

    DropResult run(const DropRequest& request);

    struct Destination {
        QString path;
        FileDescriptor fd; // O_PATH: a drop box, which cannot be read, is held all the same
        struct stat st = {};
        int nameMax = nameMaxBytes; // the longest name its file system takes, in bytes
    };
    static QString openDestination(const QString& path, Destination* destination);

private:
    // What was copied of a moved item, so that exactly that, and only while unchanged, is
    // removed from the source afterwards.
    struct Node {
        QByteArray name;
        struct stat st = {};
        std::vector<Node> children;
    };

    struct Failure {
        int code = 0;
        QString path; // where it happened
        QString message; // set when errno alone would not say it
        bool intoItself = false; // the copy would have gone on inside itself
    };

    // The path of an entry of a copy, spelled out only when asked for: a folder's name and
    // each of its entries' names, not a string of its own for every file copied.
    class PathText {
    public:
        PathText(const QString& text)
            : m_text(text)
        {
        }
        // `parent` and `name` must outlive it.
        PathText(const PathText& parent, const QByteArray& name)
            : m_parent(&parent)
            , m_name(&name)
        {
        }
        const QString& text() const;

    private:
        mutable const PathText* m_parent = nullptr;
        const QByteArray* m_name = nullptr;
        mutable QString m_text;
    };

    bool cancelled() const { return m_options.cancel && m_options.cancel->load(); }
    int fault(Step step, const QString& path, qint64 bytes = 0) const
    {
        if (cancelled())
            return ECANCELED;
        return m_options.fault ? m_options.fault(step, path, bytes) : 0;
    }
    int fault(Step step, const PathText& path, qint64 bytes = 0) const
    {
        if (cancelled())
            return ECANCELED;
        return m_options.fault ? m_options.fault(step, path.text(), bytes) : 0;
    }

    ItemResult dropItem(const QString& item, const Destination& destination, Qt::KeyboardModifiers modifiers);
    bool holdsDestination(const QString& itemPath, const struct stat& item, const Destination& destination) const;

    int renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to, bool isDirectory,
        Step step, const QString& hookPath) const;
    // Renames into the first free unique name; the name used, or none with `error`.
    // A name that cannot be looked at stops it with that error.
    std::optional<QString> renameToUniqueName(int fromDir, const QByteArray& from, const QString& name,
        const Destination& destination, bool isDirectory, Step step, const QString& hookPath, int* error) const;

    ItemResult transfer(const QString& sourcePath, int sourceDir, const QByteArray& name, const struct stat& st,
        const Destination& destination, bool move);
    // `looked`: what a look at the entry found, or none when the folder's listing alone said
    // it is a regular file.
    bool copyEntry(int sourceDir, const QByteArray& name, const struct stat* looked, int targetDir,
        const QByteArray& targetName, const PathText& sourcePath, const PathText& targetPath, Node* node,
        Failure* failure);
    // `st`: what a look at the file found before it was opened, or none when the folder's
    // listing alone said it is a file; the file opened must be that very one.
    bool copyFile(int sourceDir, const QByteArray& name, const struct stat* st, int targetDir,
        const QByteArray& targetName, const PathText& sourcePath, const PathText& targetPath, Node* node,
        Failure* failure);
    // Copies the bytes of `in` (`st`, its fstat: its size, blocks and device) to `out`, a new
    // file, its data only where it has holes; `copied` is the length the copy was given.
    bool copyData(int in, const struct stat& st, int out, const PathText& targetPath, qint64* copied, Failure* failure);
    // Copies the bytes of `in` from `start` to `end` (-1: to its end) to the same place in
    // `out`, counting them in `done`. Where it stopped (before `end` when the file ended
    // first), or none on failure.
    std::optional<qint64> copyRange(int in, dev_t from, qint64 start, qint64 end, int out,
        const PathText& targetPath, qint64* done, Failure* failure);
    void removeSource(int parentDir, const Node& node, const QString& path, QStringList* kept) const;
    // Takes the extended attributes and ACLs along to a finished copy (noting what it refused),
    // then the permissions of `mode` and the access and modification times of `times`.
    // `modeSet`: the copy was made with its permissions; they are set again only when an ACL
    // taken along changed them.
    void copyMetadataOf(int from, int to, bool isDirectory, mode_t mode, const struct stat& times,
        const PathText& targetPath, bool modeSet = false);
    // The umask a new file in the destination gets its permissions through, or none when its
    // file system or a default ACL there may decide otherwise.
    static std::optional<mode_t> creationMask(int destinationFd);
    // Whether a copy of a file of `mode` comes out with its permissions when made with them.
    bool createsWithMode(mode_t mode) const;

    const Options& m_options;
    bool m_syncing = false; // a move across file systems: every copied byte reaches the disk first
    struct stat m_partialRoot = {};
    bool m_haveRoot = false;
    // The hidden entry the copy of the current item is built under, and whether this copy
    // made it (only then is it ours to remove).
    int m_topDir = -1;
    QByteArray m_topName;
    bool m_topCreated = false;
    void noteCreated(int dir, const QByteArray& name)
    {
        if (dir == m_topDir && name == m_topName)
            m_topCreated = true;
    }
    // Where the file being written stands for sendfile, which writes there; -1 when not known.
    qint64 m_outOffset = -1;
    std::optional<mode_t> m_createMask;
    // The folder the last item lay in, held open for the next items from it.
    struct ParentFolder {
        QString path;
        FileDescriptor fd;
        struct stat st = {};
    };
    ParentFolder m_parent;
    dev_t m_destinationDev = 0;
    ino_t m_destinationIno = 0;
    // Source devices the kernel cannot copy from onto the destination's (EXDEV and the
    // like), and those it cannot send from either: asked once, not again for every file.
    std::vector<dev_t> m_noKernelCopyFrom;
    std::vector<dev_t> m_noSendFrom;
    // Entries of the current copy (by their path under the hidden name) whose extended
    // attributes the destination refused, with the names refused; the first refusal's error.
    QList<std::pair<QString, QString>> m_unkept;
    int m_unkeptReason = 0;
};

} // namespace FileOperations
