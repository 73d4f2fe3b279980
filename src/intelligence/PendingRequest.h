/*
 * Ties a promise to the model reply working on it, and makes futures that are finished from the
 * start. makePendingRequest() starts the promise and watches its future; deliver() ends the
 * request with its value.
 */
#pragma once

#include "platform/LanguageModelReply.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <memory>

// A request whose caller holds a future: cancelling that future aborts the request's
// current model reply.
template <typename T> struct PendingRequest {
    QPromise<T> promise;
    // Becomes null when the reply is deleted, so a late cancellation does not touch a dead object.
    QPointer<LanguageModelReply> reply;
    std::unique_ptr<QFutureWatcher<T>> watcher;

    void deliver(const T& value)
    {
        // The result must be added before finish(), since a finished promise takes no more.
        promise.addResult(value);
        promise.finish();
    }
    bool isCancelled() const { return promise.future().isCanceled(); }
};

template <typename T> std::shared_ptr<PendingRequest<T>> makePendingRequest(QObject* context)
{
    auto pending = std::make_shared<PendingRequest<T>>();
    pending->promise.start();
    pending->watcher = std::make_unique<QFutureWatcher<T>>();
    // Captures a weak pointer because the request owns the watcher; a shared one would keep the
    // request alive through its own callback. Cancelling stops aborting replies once `context` is
    // destroyed.
    QObject::connect(pending->watcher.get(), &QFutureWatcherBase::canceled, context,
        [weak = std::weak_ptr<PendingRequest<T>>(pending)] {
            if (auto pending = weak.lock()) {
                if (LanguageModelReply* reply = pending->reply)
                    reply->abort();
            }
        });
    // Set after connecting, so that no signal from the watcher is missed.
    pending->watcher->setFuture(pending->promise.future());
    return pending;
}

template <typename T> QFuture<T> readyFuture(const T& value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(value);
    // Finished before the local promise goes away, as destroying an unfinished QPromise cancels
    // its future.
    promise.finish();
    return promise.future();
}
