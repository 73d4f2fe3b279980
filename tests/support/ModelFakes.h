/*
 * Turns the model's desktop calls into data a test can read, and lets the test choose the answers.
 * The workspace, feedback and sound fakes append to public lists or bump a counter as they are
 * called, and the input fake returns whatever its public fields hold. The choosers and the folder
 * finder answer nothing themselves: they store a callback or a promise that the test completes
 * later. ModelFixture hands these objects to the model by shared pointer, so both sides see the
 * same fields. Nothing here locks, so the model's calls and the test's reads must not overlap on
 * different threads.
 */
#pragma once

// Recording stand-ins for the desktop seams of the application model. Header only, so
// that the shared test library does not depend on the model; tests that use them link
// the model themselves.

#include "model/ModelEnvironment.h"
#include "support/FakeScheduler.h"

#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class RecordingWorkspace : public Workspace {
public:
    struct Call {
        enum class Kind { open, reveal, openWithApplication } kind;
        QStringList paths;
        QString applicationID;

        // Compares kind, paths and application together, so a test can check a whole list of
        // calls, order included, in one comparison.
        bool operator==(const Call&) const = default;
    };

    void open(const QString& path) override { calls.append({ Call::Kind::open, { path }, {} }); }
    void reveal(const QStringList& paths) override { calls.append({ Call::Kind::reveal, paths, {} }); }
    bool openWithApplication(const QString& applicationID, const QString& path) override
    {
        // A refused application leaves no entry in `calls`. The set starts empty, so each ID has
        // to be added before opening with it succeeds.
        if (!installedApplications.contains(applicationID))
            return false;
        calls.append({ Call::Kind::openWithApplication, { path }, applicationID });
        return true;
    }
    // Asks the real disk, not a preset list, so a test has to create the files it wants found;
    // folders count too.
    bool fileExists(const QString& path) const override { return QFileInfo::exists(path); }

    QSet<QString> installedApplications;
    QList<Call> calls;
};

class RecordingFeedback : public Feedback {
public:
    void beep() override { ++beeps; }
    void haptic(HapticPattern pattern) override { haptics.append(pattern); }

    int beeps = 0;
    QList<HapticPattern> haptics;
};

class FakeInputState : public InputState {
public:
    Qt::KeyboardModifiers modifiers() const override { return heldModifiers; }
    std::optional<bool> isLeftButtonDown() const override { return leftButtonDown; }

    Qt::KeyboardModifiers heldModifiers = Qt::NoModifier;
    // Starts as a known "not pressed"; an empty optional is a different answer, one that gives no
    // button state.
    std::optional<bool> leftButtonDown = false;
};

// Keeps each request until the test answers it.
class FakeChoosers : public Choosers {
public:
    struct FolderRequest {
        QString prompt;
        QString message;
        // Runs when the test calls it. Answering does not take the request off the list, so a
        // later request is found behind the earlier ones.
        std::function<void(const QStringList&)> done;
    };
    struct PictureRequest {
        QString directory;
        QString prompt;
        QString message;
        std::function<void(const std::optional<QString>&)> done;
    };

    void chooseFolders(
        const QString& prompt, const QString& message, std::function<void(const QStringList& paths)> done) override
    {
        folderRequests.append({ prompt, message, std::move(done) });
    }
    void choosePicture(const QString& directory, const QString& prompt, const QString& message,
        std::function<void(const std::optional<QString>& path)> done) override
    {
        pictureRequests.append({ directory, prompt, message, std::move(done) });
    }

    QList<FolderRequest> folderRequests;
    QList<PictureRequest> pictureRequests;
};

class RecordingSounds : public Sounds {
public:
    void play(SoundEffects::Effect effect) override { played.append(effect); }

    QList<SoundEffects::Effect> played;
};

// Every request waits for the test's answer, so tests decide when and in which order
// results arrive.
class FakeFolderFinder : public FolderFinder {
public:
    // QPromise can be moved but not copied; holding it by shared pointer lets requests be copied
    // into a QList while every copy still answers the same future.
    template <typename T> struct Request {
        std::shared_ptr<QPromise<T>> promise;
        // The result goes in before finish(), because a finished future takes no more results; a
        // second call therefore changes nothing. If the last copy of a request goes away
        // unanswered, QPromise cancels its future.
        void finish(const T& value)
        {
            promise->addResult(value);
            promise->finish();
        }
        bool isFinished() const { return promise->future().isFinished(); }
    };
    struct DiscoveryRequest : Request<QList<FolderDiscovery::Candidate>> {
        QSet<QString> excluding;
        int limit = 0;
    };
    struct SubfolderRequest : Request<QList<QUrl>> {
        QList<QUrl> roots;
        int maxDepth = 0;
        int limit = 0;
        // Kept as it was passed and not acted on: a cancelled request still waits for finish().
        CancelFlag cancelled;
    };
    struct SearchRequest : Request<QList<QUrl>> {
        QString query;
        QList<QUrl> known;
        QSet<QString> excluding;
        int limit = 0;
        CancelFlag cancelled;
    };

    QFuture<QList<FolderDiscovery::Candidate>> discoverCandidates(const QSet<QString>& excluding, int limit) override
    {
        DiscoveryRequest request;
        request.promise = std::make_shared<QPromise<QList<FolderDiscovery::Candidate>>>();
        // Started before the future is handed out, so the caller sees work under way until the
        // test answers.
        request.promise->start();
        request.excluding = excluding;
        request.limit = limit;
        // The list gets a copy sharing this promise, so finish() on the list's entry completes the
        // future returned below. `excluding` and `limit` are recorded, not applied: the test's
        // answer arrives unfiltered.
        discoveries.append(request);
        return request.promise->future();
    }
    QFuture<QList<QUrl>> subfolders(const QList<QUrl>& roots, int maxDepth, int limit, CancelFlag cancelled) override
    {
        SubfolderRequest request;
        request.promise = std::make_shared<QPromise<QList<QUrl>>>();
        request.promise->start();
        request.roots = roots;
        request.maxDepth = maxDepth;
        request.limit = limit;
        request.cancelled = cancelled;
        subfolderRequests.append(request);
        return request.promise->future();
    }
    QFuture<QList<QUrl>> searchFolders(const QString& query, const QList<QUrl>& known, const QSet<QString>& excluding,
        int limit, CancelFlag cancelled) override
    {
        SearchRequest request;
        request.promise = std::make_shared<QPromise<QList<QUrl>>>();
        request.promise->start();
        request.query = query;
        request.known = known;
        request.excluding = excluding;
        request.limit = limit;
        request.cancelled = cancelled;
        searches.append(request);
        return request.promise->future();
    }

    QList<DiscoveryRequest> discoveries;
    QList<SubfolderRequest> subfolderRequests;
    QList<SearchRequest> searches;
};
