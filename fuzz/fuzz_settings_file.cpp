// The settings file (Cubbyhold.json, hand-editable JSON) and the reading rules of every
// setting stored in it.

#include "FuzzSupport.h"

#include "model/AppSettings.h"
#include "platform/JsonSettingsFormat.h"

#include <QDir>
#include <QFile>

namespace {

QString describe(const QVariant& value)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(value.typeName()), value.toString());
}

QVariantMap contents(QSettings& settings)
{
    QVariantMap map;
    for (const QString& key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An unreadable file is set aside next to it: a folder of its own, emptied each run.
    QDir folder(Fuzz::workDirectory() + QStringLiteral("/settings"));
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
    // QSettings keeps every file it read in a cache of the process and trusts it while the
    // file's size and time look unchanged: each file here gets a name never used before, so
    // that what is read back is what the file holds, as at the next start of the program.
    static quint64 run = 0;
    ++run;
    const auto fresh = [&folder](const QString& from, const char* name) {
        const QString to = folder.filePath(QStringLiteral("%1-%2.json").arg(QLatin1String(name)).arg(run));
        QFile::copy(from, to);
        return to;
    };
    const QString path
        = Fuzz::writeFile(QStringLiteral("settings/Cubbyhold-%1.json").arg(run), Fuzz::bytes(data, size));

    // The file as a whole: whatever it holds is kept when any key is written.
    QVariantMap read;
    bool written = false;
    {
        auto settings = JsonSettingsFormat::open(path);
        read = contents(*settings);
        if (!read.isEmpty()) {
            // Any write rewrites the whole file.
            settings->setValue(read.firstKey(), read.first());
            settings->sync();
            written = settings->status() == QSettings::NoError;
        }
    }
    if (written) {
        auto settings = JsonSettingsFormat::open(fresh(path, "written"));
        const QVariantMap again = contents(*settings);
        Fuzz::check(again.keys() == read.keys(), "keys were lost or made up when the settings were written",
            read.keys().join(QLatin1Char(' ')), again.keys().join(QLatin1Char(' ')));
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            Fuzz::check(again.value(it.key()) == it.value(), "a setting changed when the settings were written",
                describe(it.value()), describe(again.value(it.key())));
    }

    // Every setting read by its rule, then given another value: the new value lasts,
    // whatever was stored under its key before.
    AppSettings::PanelPlacement placement;
    bool intelligence, sounds, folderContents, dismissed, hint;
    KeyCombo hotKey { 0, 0x40000 }; // Ctrl+A
    const QSizeF panelSize(777, 555);
    const QSet<QString> tourDone { QStringLiteral("fuzz"), QStringLiteral("seeds") };
    {
        AppSettings settings(JsonSettingsFormat::open(path));
        if (settings.hotKey()) {
            (void)settings.hotKey()->displayString();
            if (*settings.hotKey() == hotKey)
                hotKey.keyCode = 1;
        }
        placement = settings.placement() == AppSettings::PanelPlacement::center ? AppSettings::PanelPlacement::menuBar
                                                                               : AppSettings::PanelPlacement::center;
        intelligence = !settings.intelligenceEnabled();
        sounds = !settings.soundsEnabled();
        folderContents = !settings.showsFolderContents();
        dismissed = !settings.tourDismissed();
        hint = !settings.menuBarHintShown();

        settings.setHotKey(hotKey);
        settings.setPlacement(placement);
        settings.setIntelligenceEnabled(intelligence);
        settings.setTerminalBundleID(QStringLiteral("fuzz.terminal.desktop"));
        settings.setSoundsEnabled(sounds);
        settings.setShowsFolderContents(folderContents);
        settings.setPanelSize(panelSize);
        settings.setTourDone(tourDone);
        settings.setTourDismissed(dismissed);
        settings.setMenuBarHintShown(hint);
        settings.defaults().sync();
        if (settings.defaults().status() != QSettings::NoError)
            return 0;
    }
    AppSettings again(JsonSettingsFormat::open(fresh(path, "assigned")));
    Fuzz::check(again.hotKey() == hotKey, "the hot key written did not last", QString::fromUtf8(hotKey.toJson()),
        again.hotKey() ? QString::fromUtf8(again.hotKey()->toJson()) : QStringLiteral("none"));
    Fuzz::check(again.placement() == placement, "the placement written did not last");
    Fuzz::check(again.intelligenceEnabled() == intelligence, "intelligenceEnabled written did not last");
    Fuzz::check(again.terminalBundleID() == QLatin1String("fuzz.terminal.desktop"), "the terminal written did not last",
        QStringLiteral("fuzz.terminal.desktop"), again.terminalBundleID());
    Fuzz::check(again.soundsEnabled() == sounds, "soundsEnabled written did not last");
    Fuzz::check(again.showsFolderContents() == folderContents, "showsFolderContents written did not last");
    Fuzz::check(again.panelSize() == panelSize, "the panel size written did not last",
        AppSettings::sizeToString(panelSize), AppSettings::sizeToString(again.panelSize()));
    Fuzz::check(again.tourDone() == tourDone, "the tour steps written did not last");
    Fuzz::check(again.tourDismissed() == dismissed, "tourDismissed written did not last");
    Fuzz::check(again.menuBarHintShown() == hint, "menuBarHintShown written did not last");
    return 0;
}
