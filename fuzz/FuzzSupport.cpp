/*
 * Gives a fuzzing process a throwaway home and an offscreen Qt application, then lets targets
 * write input files there and report broken properties. The initialize function must run first,
 * because the folder it stores is the base for the other paths. A normal exit removes that folder;
 * an abort runs no exit handlers and leaves it in place.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace Fuzz {

namespace {

QString s_home;
// Never destroyed: Qt's own statics may be gone by the time static destructors run.
QGuiApplication* s_app = nullptr;

void removeHome()
{
    // The error code overload reports a failed removal without throwing during exit.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(s_home).toStdString(), ignored);
}

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

void initialize(int* argc, char*** argv)
{
    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/cubbyhold-fuzz-XXXXXX"));
    if (!made.isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder: %s\n", qPrintable(made.errorString()));
        std::abort();
    }
    // The local object would otherwise delete the folder when this function returns.
    made.setAutoRemove(false);
    s_home = made.path();
    std::atexit(removeHome);
    const QByteArray home = QFile::encodeName(s_home);
    const std::pair<const char*, const char*> folders[] = {
        { "HOME", "" },
        { "XDG_CONFIG_HOME", "/.config" },
        { "XDG_DATA_HOME", "/.local/share" },
        { "XDG_CACHE_HOME", "/.cache" },
        { "XDG_STATE_HOME", "/.local/state" },
        { "XDG_RUNTIME_DIR", "/runtime" },
        { "XDG_CONFIG_DIRS", "/etc/xdg" },
    };
    // Runs before the application is made, so Qt starts with these paths. The suffix is appended
    // to the home: an empty one gives the home itself.
    for (const auto& [variable, folder] : folders) {
        const QByteArray path = home + folder;
        QDir().mkpath(QFile::decodeName(path));
        qputenv(variable, path);
    }
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(s_home + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("CUBBYHOLD_FUZZ_LOG"))
        qInstallMessageHandler(dropMessage);
    // Qt keeps the reference to argc: a static one outlives the application.
    static int qtArgc = 1;
    // Passes on just the program's name, so Qt does not parse the fuzzer's own options.
    static char* qtArgv[] = { argc && *argc > 0 ? (*argv)[0] : const_cast<char*>("fuzz"), nullptr };
    s_app = new QGuiApplication(qtArgc, qtArgv);
}

QString workDirectory()
{
    return s_home;
}

QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = workDirectory() + QLatin1Char('/') + name;
    QFile file(path);
    // A short write counts as a failure too. Opening creates no folders, so any subfolder in the
    // name must already exist.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: could not write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
    return path;
}

void fail(const char* what, const QString& expected, const QString& actual)
{
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what);
    // Tests for null, not empty: an empty string that was passed in is still printed.
    if (!expected.isNull() || !actual.isNull()) {
        std::fprintf(stderr, "*** expected: %s\n", qPrintable(expected));
        std::fprintf(stderr, "*** actual:   %s\n", qPrintable(actual));
    }
    std::fflush(stderr);
    std::abort();
}

} // namespace Fuzz
