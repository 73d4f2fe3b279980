/*
 * Lets a test state its records, start a FolderStore from them and compare what the store then
 * reports. The records travel through a JSON file on disk, so the store meets them by its own
 * loading, not as objects handed over. The spies are attached once the store exists and so count
 * only what the test itself sets off. The id and name helpers turn record lists into plain lists
 * that QCOMPARE can check, order included.
 */
#pragma once

// Small builders for the store tests: records, a library file written the way a person
// might hand-edit it, and counters of arrangement changes and scheduled saves.

#include "library/FolderStore.h"
#include "platform/JsonWriter.h"
#include "support/FakeScheduler.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace StoreFixture {

inline FolderItem folder(const QString& path, std::optional<QUuid> themeID = std::nullopt, bool locked = false)
{
    // A fixed moment, 2023-11-14 22:13:20 UTC, so no result depends on the day of the run and
    // folders cannot be told apart by date.
    FolderItem item = FolderItem::make(path, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    item.themeID = themeID;
    item.isThemeLockedByUser = locked;
    return item;
}

inline Theme theme(const QString& name, qint64 order, std::optional<qint64> column = std::nullopt, bool locked = false)
{
    Theme t;
    // The id is random, so two themes with equal names stay distinct; keep the returned theme to
    // compare ids later.
    t.id = QUuid::createUuid();
    t.name = name;
    t.symbol = QStringLiteral("star.fill");
    t.tint = ThemeTint::Blue;
    t.order = order;
    t.column = column;
    t.isLocked = locked;
    return t;
}

inline void writeLibrary(const QString& file, const QList<FolderItem>& folders, const QList<Theme>& themes)
{
    QJsonArray folderArray;
    for (const FolderItem& item : folders)
        folderArray.append(item.toJson());
    QJsonArray themeArray;
    for (const Theme& t : themes)
        themeArray.append(t.toJson());
    QJsonObject root;
    root.insert(QLatin1String("version"), 1);
    root.insert(QLatin1String("folders"), folderArray);
    root.insert(QLatin1String("themes"), themeArray);
    root.insert(QLatin1String("dismissedSuggestionPaths"), QJsonArray());
    root.insert(QLatin1String("hasCompletedOnboarding"), true);
    QFile out(file);
    // QVERIFY leaves by a plain return, so this function has to return void.
    QVERIFY(out.open(QIODevice::WriteOnly));
    JsonWriter writer(JsonWriter::Indented);
    writer.value(root);
    out.write(writer.finish());
}

// A store in a temporary folder, read from a library file holding the given records,
// with counters attached after loading; its saves wait on `clock`.
struct Library {
    // Members are destroyed from the last to the first: the spies go before the store they watch,
    // and the folder is removed only after the store is gone.
    QTemporaryDir dir;
    std::shared_ptr<FakeScheduler> clock = std::make_shared<FakeScheduler>();
    std::unique_ptr<FolderStore> store;
    std::unique_ptr<QSignalSpy> versions;
    std::unique_ptr<QSignalSpy> saves;

    explicit Library(const QList<FolderItem>& folders = {}, const QList<Theme>& themes = {})
    {
        const QString file = dir.filePath(QStringLiteral("library.json"));
        // With no records at all no file is written, and the store is given a path where nothing
        // exists yet.
        if (!folders.isEmpty() || !themes.isEmpty())
            writeLibrary(file, folders, themes);
        store = std::make_unique<FolderStore>(file, nullptr, FolderStore::defaultSaveDelay, clock);
        versions = std::make_unique<QSignalSpy>(store.get(), &FolderStore::arrangementVersionChanged);
        saves = std::make_unique<QSignalSpy>(store.get(), &FolderStore::saveScheduled);
    }

    FolderStore* operator->() { return store.get(); }
    qsizetype versionSteps() const { return versions->count(); }
    qsizetype savesScheduled() const { return saves->count(); }
    void resetCounts()
    {
        versions->clear();
        saves->clear();
    }
};

inline QList<QUuid> ids(const QList<FolderItem>& items)
{
    QList<QUuid> result;
    for (const FolderItem& item : items)
        result.append(item.id);
    return result;
}

inline QList<QUuid> ids(const QList<Theme>& themes)
{
    QList<QUuid> result;
    for (const Theme& t : themes)
        result.append(t.id);
    return result;
}

inline QStringList names(const QList<Theme>& themes)
{
    QStringList result;
    for (const Theme& t : themes)
        result.append(t.name);
    return result;
}

} // namespace StoreFixture
