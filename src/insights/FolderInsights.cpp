#include "insights/FolderInsights.h"

#include "insights/InsightDate.h"
#include "platform/Json.h"
#include "platform/Logging.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/StandardLocations.h"
#include "platform/WorkerPools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Far more than thousands of records take; a larger file is not ours to read.
constexpr qint64 maxFileBytes = 512 * 1024 * 1024;
// How long destruction waits for work under way to end.
constexpr std::chrono::milliseconds quitWait { 1000 };

} // namespace

// One refresh run: its request, the generation it began under, whether it stored or
// dropped anything, and the next folder to handle.
struct FolderInsights::Run {
    Request request;
    qint64 generation = 0;
    bool changed = false;
    qsizetype index = 0;
};

QString FolderInsights::defaultFileURL()
{
    return StandardLocations::insightsFile();
}

QString FolderInsights::defaultThumbnailsDirectory()
{
    return StandardLocations::thumbnailsDirectory();
}

QString FolderInsights::defaultCoversDirectory()
{
    return StandardLocations::coversDirectory();
}

FolderInsights::FolderInsights(const std::optional<QString>& fileURL, const std::optional<QString>& thumbnailsDirectory,
    const QString& coversDirectory, QObject* parent, Scanner scanner)
    : QObject(parent)
    , m_fileURL(fileURL)
    , m_thumbnailsDirectory(thumbnailsDirectory)
    , m_coversDirectory(coversDirectory)
    , m_scanner(scanner ? std::move(scanner) : Scanner([](const QString& path) { return FolderInsight::scan(path); }))
    , m_pool(new QThreadPool)
{
    m_pool->setMaxThreadCount(4);
    WorkerPools::add(m_pool);
    if (!m_fileURL)
        return;
    const auto bytes = RegularFile::read(*m_fileURL, maxFileBytes);
    if (!bytes)
        return;
    try {
        m_byPath = decodeFile(*bytes);
    } catch (const Json::Error&) {
        // A file that does not decode is left alone until the next save replaces it.
    }
}

FolderInsights::~FolderInsights()
{
    // Work still on the pool only touches files; its results find no store to go to.
    // Work not yet begun is dropped; work that does not end soon is stuck in the file
    // system (a dead network disk), and quitting must not wait for it: its threads are
    // left to end whenever the call returns.
    WorkerPools::remove(m_pool);
    m_pool->clear();
    if (m_pool->waitForDone(int(std::chrono::milliseconds(quitWait).count()))) {
        delete m_pool;
        return;
    }
    qCWarning(lcStore, "Folder insights: background work is stuck in the file system and is left behind");
}

QByteArray FolderInsights::encodeFile(const QHash<QString, FolderInsight>& records)
{
    QJsonObject object;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    return Json::writeCompact(object);
}

QHash<QString, FolderInsight> FolderInsights::decodeFile(const QByteArray& bytes)
{
    const QJsonObject object = Json::parseObject(bytes);
    QHash<QString, FolderInsight> records;
    records.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        records.insert(it.key(), FolderInsight::fromJson(Json::requireObject(it.value(), "insight")));
    return records;
}

void FolderInsights::save()
{
    if (!m_fileURL)
        return;
    // Failures are not reported: the records stay in memory and the next run writes again.
    SafeFile::writeAtomically(*m_fileURL, encodeFile(m_byPath));
}

std::optional<FolderInsight> FolderInsights::insight(const FolderItem& folder) const
{
    const auto it = m_byPath.constFind(folder.path);
    if (it == m_byPath.constEnd())
        return std::nullopt;
    return *it;
}

qint64 FolderInsights::newItemCount(const FolderItem& folder) const
{
    return newItemCount(folder, InsightDate::now());
}

qint64 FolderInsights::newItemCount(const FolderItem& folder, double now) const
{
    const auto it = m_byPath.constFind(folder.path);
    if (it == m_byPath.constEnd())
        return 0;
    const double lastVisit
        = folder.visits.isEmpty() ? InsightDate::distantPast : InsightDate::fromDateTime(folder.visits.last());
    const double added = InsightDate::fromDateTime(folder.addedAt);
    const double since = added >= lastVisit ? added : lastVisit;
    return it->arrivalCount(since, now);
}

// ---- Refresh ----

void FolderInsights::refresh(const QList<FolderItem>& folders, const QSet<QUuid>& missing, bool libraryLoadedCleanly)
{
    Request request { folders, missing, libraryLoadedCleanly };
    if (m_isRefreshing) {
        m_pending = std::move(request);
        return;
    }
    m_isRefreshing = true;
    auto run = std::make_shared<Run>();
    run->request = std::move(request);
    run->generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, run] { nextFolder(run); }, Qt::QueuedConnection);
}

void FolderInsights::nextFolder(const std::shared_ptr<Run>& run)
{
    const QList<FolderItem>& folders = run->request.folders;
    while (run->index < folders.size() && run->request.missing.contains(folders.at(run->index).id))
        ++run->index;
    if (run->index >= folders.size()) {
        finishRun(run);
        return;
    }
    const FolderItem folder = folders.at(run->index);
    QtConcurrent::run(m_pool, [path = folder.path] {
        return InsightDate::modificationDate(path);
    }).then(this, [this, run, folder](std::optional<double> date) { handleDate(run, folder, date); });
}

void FolderInsights::handleDate(const std::shared_ptr<Run>& run, const FolderItem& folder, std::optional<double> date)
{
    const auto stored = insight(folder);
    const bool fresh
        = stored && stored->version == FolderInsight::currentVersion && date && stored->folderModified == date;
    if (fresh) {
        loadPicturesThen(folder, [this, run] { afterPictures(run); });
        return;
    }
    QtConcurrent::run(m_pool, [scanner = m_scanner, path = folder.path] {
        return scanner(path);
    }).then(this, [this, run, folder](std::optional<FolderInsight> record) { handleScan(run, folder, record); });
}

void FolderInsights::handleScan(
    const std::shared_ptr<Run>& run, const FolderItem& folder, std::optional<FolderInsight> record)
{
    if (record && insight(folder) != record) {
        if (m_generation != run->generation) {
            endRun(); // cleared meanwhile: store nothing, prune nothing, save nothing
            return;
        }
        m_byPath.insert(folder.path, *record);
        run->changed = true;
        emit byPathChanged();
    }
    loadPicturesThen(folder, [this, run] { afterPictures(run); });
}

void FolderInsights::afterPictures(const std::shared_ptr<Run>& run)
{
    if (m_generation != run->generation) {
        endRun();
        return;
    }
    ++run->index;
    // Through the event loop, not at once: a step whose work has already ended when it is
    // attached runs inside the call that attached it, so over a long run of unchanged
    // folders each folder would be handled inside the call for the one before, until the
    // stack ran out.
    QMetaObject::invokeMethod(
        this, [this, run] { nextFolder(run); }, Qt::QueuedConnection);
}

void FolderInsights::finishRun(const std::shared_ptr<Run>& run)
{
    const Request& request = run->request;
    if (request.libraryLoadedCleanly) {
        QSet<QString> keptPaths;
        QSet<QUuid> keptIDs;
        for (const FolderItem& folder : request.folders) {
            keptPaths.insert(folder.path);
            keptIDs.insert(folder.id);
        }
        bool dropsRecords = false;
        for (auto it = m_byPath.cbegin(); it != m_byPath.cend() && !dropsRecords; ++it)
            dropsRecords = !keptPaths.contains(it.key());
        if (dropsRecords) {
            m_byPath.removeIf([&](const auto& entry) { return !keptPaths.contains(entry.key()); });
            run->changed = true;
            emit byPathChanged();
        }
        removeOrphanCovers(keptIDs);
    }
    dropPicturesNotShown(request.folders);
    if (run->changed)
        save();
    endRun();
}

void FolderInsights::endRun()
{
    m_isRefreshing = false;
    if (m_pending) {
        Request next = std::move(*m_pending);
        m_pending.reset();
        refresh(next.folders, next.missing, next.libraryLoadedCleanly);
    }
}

void FolderInsights::clearAll()
{
    ++m_generation;
    m_pending.reset();
    if (!m_byPath.isEmpty()) {
        m_byPath.clear();
        emit byPathChanged();
    }
    m_images.clear();
    emit imagesChanged();
    if (m_fileURL)
        QFile::remove(*m_fileURL);
    if (m_thumbnailsDirectory)
        QDir(*m_thumbnailsDirectory).removeRecursively();
}
