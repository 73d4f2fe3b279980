#include "library/FolderStore.h"

#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "platform/Logging.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/StandardLocations.h"
#include "platform/WorkerPools.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>

namespace {

// Far more than any library: a hundred thousand folders with long histories fit in a tenth.
constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

} // namespace

QString FolderStore::defaultFileURL()
{
    return StandardLocations::libraryFile();
}

FolderStore::FolderStore(const QString& fileURL, QObject* parent, std::chrono::milliseconds saveDelay,
    std::shared_ptr<Scheduler> scheduler)
    : QObject(parent)
    , m_fileURL(fileURL)
    , m_saveDelay(saveDelay)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerScheduler>())
{
    load();
}

FolderStore::~FolderStore()
{
    if (m_writer) {
        m_writer->waitForDone();
        WorkerPools::remove(m_writer.get());
    }
}

void FolderStore::load()
{
    QFile file;
    if (!QFileInfo::exists(m_fileURL))
        return; // a first start: an empty library, silently

    QByteArray bytes;
    QString openError;
    const bool opened = RegularFile::openForReading(file, m_fileURL, &openError);
    if (opened) {
        // One byte more than a library may hold tells a file too long to be one, without
        // reading gigabytes of something else into memory. The file's size says how much to
        // make room for, so that a small file costs no more than it holds; a file that holds
        // more than its size says (as those under /proc do) is read on after it.
        const qint64 first = std::clamp<qint64>(file.size(), 0, maxFileBytes) + 1;
        bytes = file.read(first);
        if (bytes.size() == first && first <= maxFileBytes && file.error() == QFileDevice::NoError)
            bytes += file.read(maxFileBytes + 1 - first);
    }
    if (!opened || file.error() != QFileDevice::NoError) {
        // The file is there but unreadable (permissions, I/O, not a file at all): start
        // empty, and keep it from being overwritten by an empty library for the rest of this run.
        const QString reason = file.isOpen() ? file.errorString() : openError;
        qCCritical(lcStore, "Could not read library: %s", qUtf8Printable(reason));
        m_loadedCleanly = false;
        m_saveBlocked = true;
        m_saveBlockedReason = QStringLiteral("The library file “%1” could not be read (%2); it is left as it is.")
                                  .arg(m_fileURL, reason);
        return;
    }
    file.close();

    QList<FolderItem> folders;
    QList<Theme> themes;
    QSet<QString> dismissed;
    bool onboarding = false;
    try {
        if (bytes.size() > maxFileBytes)
            throw Json::Error(QStringLiteral("it is larger than %1 bytes").arg(maxFileBytes));
        const QJsonObject root = Json::parseObject(bytes);
        static constexpr const char* what = "library";
        Json::requireInt64(root, QLatin1String("version"), what); // any version is read alike
        for (const QJsonValue& value : Json::requireArray(root, QLatin1String("folders"), what))
            folders.append(FolderItem::fromJson(Json::requireObject(value, "folder")));
        for (const QJsonValue& value : Json::requireArray(root, QLatin1String("themes"), what))
            themes.append(Theme::fromJson(Json::requireObject(value, "theme")));
        for (const QJsonValue& value : Json::requireArray(root, QLatin1String("dismissedSuggestionPaths"), what))
            dismissed.insert(Json::stringFromValue(value, "dismissed path"));
        onboarding = Json::requireBool(root, QLatin1String("hasCompletedOnboarding"), what);
    } catch (const Json::Error& error) {
        qCCritical(lcStore, "Could not read library: %s", error.what());
        m_loadedCleanly = false;
        const QString aside = m_fileURL + QStringLiteral(".corrupt-")
            + QString::number(QDateTime::currentSecsSinceEpoch());
        QString moveError;
        if (!SafeFile::renameWithoutReplacing(m_fileURL, aside, &moveError)) {
            // The bad file could not be set aside: it stays, and must not be replaced.
            m_saveBlocked = true;
            m_saveBlockedReason = QStringLiteral("The unreadable library file “%1” could not be set aside (%2).")
                                      .arg(m_fileURL, moveError);
        }
        return;
    }

    setFolders(folders);
    setThemes(themes);
    setDismissedSuggestionPaths(dismissed);
    setHasCompletedOnboarding(onboarding);
}

void FolderStore::save()
{
    m_saveTask.cancel();
    if (m_saveBlocked) {
        qCCritical(lcStore, "Could not save library: %s", qUtf8Printable(m_saveBlockedReason));
        return;
    }
    // A write still under way on the worker holds older contents: it lands first.
    if (m_writer)
        m_writer->waitForDone();
    if (write({ m_folders, m_themes, m_dismissedSuggestionPaths, m_hasCompletedOnboarding }, m_fileURL,
            m_lastSaveSize))
        emit saved();
}

void FolderStore::saveWhenDue()
{
    if (m_saveBlocked || m_folders.size() <= foldersWrittenAtOnce) {
        save();
        return;
    }
    if (!m_writer) {
        m_writer = std::make_unique<QThreadPool>();
        m_writer->setMaxThreadCount(1);
        m_writer->setObjectName(QStringLiteral("Library writer"));
        WorkerPools::add(m_writer.get());
    }
    // The store waits for its writer before it goes (see the destructor), so `this` is
    // alive when the worker posts back; the posted call is dropped if the store goes first.
    m_writer->start([this, contents = Contents { m_folders, m_themes, m_dismissedSuggestionPaths,
                                   m_hasCompletedOnboarding },
                        file = m_fileURL] {
        if (write(contents, file, m_lastSaveSize))
            QMetaObject::invokeMethod(this, [this] { emit saved(); }, Qt::QueuedConnection);
    });
}

bool FolderStore::write(const Contents& contents, const QString& file, std::atomic<std::size_t>& lastSize)
{
    QStringList dismissed(contents.dismissedSuggestionPaths.cbegin(), contents.dismissedSuggestionPaths.cend());
    dismissed.sort(); // a set: any order is right, a stable one keeps the file quiet

    // Keys in sorted order, as the file has always had them.
    JsonWriter w(JsonWriter::Indented);
    const std::size_t last = lastSize.load();
    w.reserve(last + last / 8);
    w.beginObject();
    w.key(QLatin1String("dismissedSuggestionPaths"));
    w.beginArray();
    for (const QString& path : dismissed)
        w.string(path);
    w.endArray();
    w.key(QLatin1String("folders"));
    w.beginArray();
    for (const FolderItem& folder : contents.folders)
        folder.write(w);
    w.endArray();
    w.key(QLatin1String("hasCompletedOnboarding"));
    w.boolean(contents.hasCompletedOnboarding);
    w.key(QLatin1String("themes"));
    w.beginArray();
    for (const Theme& theme : contents.themes)
        theme.write(w);
    w.endArray();
    w.key(QLatin1String("version"));
    w.integer(1);
    w.endObject();

    QString error;
    const QByteArrayView document = w.finishInPlace();
    lastSize = std::size_t(document.size());
    if (!SafeFile::writeAtomically(file, document, &error)) {
        qCCritical(lcStore, "Could not save library: %s", qUtf8Printable(error));
        return false;
    }
    return true;
}

void FolderStore::scheduleSave()
{
    // In place of a save already asked for.
    m_saveTask.cancel();
    m_saveTask = m_scheduler->after(m_saveDelay, this, [this] { saveWhenDue(); });
    emit saveScheduled();
}

std::optional<FolderItem> FolderStore::folder(const QUuid& id) const
{
    for (const FolderItem& item : m_folders) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

void FolderStore::setFolders(const QList<FolderItem>& folders)
{
    if (m_folders == folders)
        return;
    m_folders = folders;
    emit foldersChanged();
}

void FolderStore::setThemes(const QList<Theme>& themes)
{
    if (m_themes == themes)
        return;
    m_themes = themes;
    emit themesChanged();
}

void FolderStore::setDismissedSuggestionPaths(const QSet<QString>& paths)
{
    if (m_dismissedSuggestionPaths == paths)
        return;
    m_dismissedSuggestionPaths = paths;
    emit dismissedSuggestionPathsChanged();
}

void FolderStore::setHasCompletedOnboarding(bool done)
{
    if (m_hasCompletedOnboarding == done)
        return;
    m_hasCompletedOnboarding = done;
    emit hasCompletedOnboardingChanged();
}

void FolderStore::setDisconnectedDisks(const QSet<QString>& disks)
{
    if (m_disconnectedDisks == disks)
        return;
    m_disconnectedDisks = disks;
    emit disconnectedDisksChanged();
}

void FolderStore::setMissingFolderIDs(const QSet<QUuid>& ids)
{
    if (m_missingFolderIDs == ids)
        return;
    m_missingFolderIDs = ids;
    emit missingFolderIDsChanged();
}

void FolderStore::setColumnCount(qint64 count)
{
    count = std::max<qint64>(1, count);
    if (m_columnCount == count)
        return;
    m_columnCount = count;
    emit columnCountChanged();
    placeThemesInColumns();
}

void FolderStore::bumpArrangementVersion()
{
    ++m_arrangementVersion;
    emit arrangementVersionChanged();
}
