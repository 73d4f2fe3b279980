#pragma once

#include "insights/SpreadContents.h"

#include <QPointer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

// Loads spread contents off the GUI thread, one request at a time: a new request replaces
// the one before, whose result is then never delivered (and whose work stops early). The
// result is handed to `done` on the thread of `context`, and only while `context` lives
// (none: the application object).
// Used from one thread (the GUI thread); results of a destroyed loader are dropped.
class SpreadContentsLoader {
public:
    using Done = std::function<void(const QUrl& folder, const SpreadContents& contents)>;

    // `pool`: where the loads run; none for a pool shared by every spread loader.
    explicit SpreadContentsLoader(QThreadPool* pool = nullptr);
    ~SpreadContentsLoader();
    SpreadContentsLoader(const SpreadContentsLoader&) = delete;
    SpreadContentsLoader& operator=(const SpreadContentsLoader&) = delete;

    void load(const QUrl& folder, QObject* context, Done done);
    // Drops the pending request, if any.
    void cancel();
    // A request is pending: started and not yet delivered, replaced or cancelled (a request
    // whose context was destroyed stays pending until then).
    bool isLoading() const;
    // The folder of the pending request (empty when none).
    QUrl pendingFolder() const;

private:
    struct Shared {
        std::atomic<quint64> generation { 0 };
        quint64 delivered = 0; // GUI-thread side only
    };

    QThreadPool* m_pool;
    std::shared_ptr<Shared> m_shared;
    QUrl m_pendingFolder;
};
