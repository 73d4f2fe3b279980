#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <optional>

// Calls `done` once the future is over, with its result, or with none when it was
// cancelled or gave nothing, so that every waiting step ends. `done` runs on `context`'s
// thread and not at all once `context` is gone.
template <typename T, typename Done> void whenFinished(const QFuture<T>& future, QObject* context, Done done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        std::optional<T> value;
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
            value = watcher->result();
        done(value);
    });
    watcher->setFuture(future);
}
