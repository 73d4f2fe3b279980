#include "library/FolderStore.h"
#include "platform/Logging.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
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

    // Start-up order: the store reads the library file at once.
    FolderStore store(FolderStore::defaultFileURL());

    TerminationSignals terminationSignals;
    QObject::connect(
        &terminationSignals, &TerminationSignals::terminationRequested, &app, [] { QApplication::quit(); });
    // Changes of the last moments are written at once when the program ends.
    QObject::connect(&app, &QApplication::aboutToQuit, &store, &FolderStore::save);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &store, [&store](QSessionManager&) { store.save(); });

    return QApplication::exec();
}
