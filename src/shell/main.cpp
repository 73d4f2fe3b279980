#include "insights/FolderInsights.h"
#include "intelligence/FolderIntelligence.h"
#include "library/FolderStore.h"
#include "model/AppSettings.h"
#include "model/AppUpdater.h"
#include "platform/JsonSettingsFormat.h"
#include "platform/Logging.h"
#include "platform/MountWatcher.h"
#include "platform/SingleInstance.h"
#include "platform/StandardLocations.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    // Native Wayland lets no window place itself under the tray icon: run through XWayland
    // unless the person chose a platform.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("vantorel"));
    QApplication::setApplicationName(QStringLiteral("Cubbyhold"));
    QApplication::setDesktopFileName(QStringLiteral("com.vantorel.Cubbyhold"));
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance per user: a later start asks the running one to show its panel and ends.
    SingleInstance instance;
    if (!instance.claim()) {
        if (instance.sendWish(SingleInstance::showPanelWish))
            return 0;
        qCCritical(lcApp) << "Could not reach the running instance";
        return 1;
    }
    // Until the panel exists, the wish is only noted.
    QObject::connect(&instance, &SingleInstance::showPanelRequested, &app,
        [] { qCInfo(lcApp) << "Another start asked to show the panel"; });

    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("cubbyhold"), QStringLiteral("_"), QStringLiteral(":/translations")))
        QApplication::installTranslator(&translator);

    // Start-up order: settings, the library (read at once), the intelligence service, the
    // updater, the insights store.
    AppSettings settings(JsonSettingsFormat::openStandard());
    FolderStore store(FolderStore::defaultFileURL());
    FolderIntelligence intelligence;
    intelligence.setIsEnabled(settings.intelligenceEnabled());
    QObject::connect(&settings, &AppSettings::intelligenceEnabledChanged, &intelligence,
        [&] { intelligence.setIsEnabled(settings.intelligenceEnabled()); });
    AppUpdater updater(true);
    FolderInsights insights(StandardLocations::insightsFile(), StandardLocations::thumbnailsDirectory(),
        StandardLocations::coversDirectory());

    // Every mount, unmount or moved mount point re-checks which folders can be reached.
    MountWatcher mounts;
    QObject::connect(&mounts, &MountWatcher::mountsChanged, &store, [&store] { store.refreshDiskStatus(); });

    TerminationSignals terminationSignals;
    QObject::connect(
        &terminationSignals, &TerminationSignals::terminationRequested, &app, [] { QApplication::quit(); });
    // Changes of the last moments are written at once when the program ends.
    QObject::connect(&app, &QApplication::aboutToQuit, &store, &FolderStore::save);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &store, [&store](QSessionManager&) { store.save(); });

    return QApplication::exec();
}
