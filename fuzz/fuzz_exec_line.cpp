// Exec lines: a thumbnailer's command line (split into words, field codes filled in, never
// through a shell), and the line of our autostart entry, which must start exactly the
// program it names whatever its path holds.

#include "FuzzSupport.h"

#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "platform/Thumbnails.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    QDir().mkpath(QFileInfo(Autostart::entryPath()).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));

    // As a thumbnailer's line: the input and output paths stay one word each.
    const QString input = QStringLiteral("/tmp/a b/\"it's\" $(x) %o.png");
    const QString output = QStringLiteral("/tmp/out %i.png");
    if (const auto words = Thumbnails::expandExec(text, input, output, 128)) {
        Fuzz::check(!words->isEmpty() && !words->first().isEmpty(), "an Exec line gave no program", text);
        if (text.trimmed() == QLatin1String("prog %i %o"))
            Fuzz::check(*words == QStringList { QStringLiteral("prog"), input, output },
                "the field codes did not become one word each", QString(), words->join(QLatin1Char('|')));
    }

    // As the path of the program to start at login.
    const QString program = text;
    if (program.isEmpty() || program.contains(QChar(0)))
        return 0;
    QFile::remove(Autostart::entryPath());
    const bool written = Autostart::setEnabled(true, program);
    const bool enabled = Autostart::isEnabled();
    // Desktops refuse a "%" inside a quoted argument: such an entry starts nothing.
    if (program.contains(QLatin1Char('%')))
        Fuzz::check(!enabled, "an autostart entry desktops refuse to load is reported as enabled", QString(), program);
    if (!written || !enabled)
        return 0;
    const QString exec = DesktopEntries::readMainGroup(Autostart::entryPath()).value(QStringLiteral("Exec"));
    const auto words = Thumbnails::expandExec(exec, QString(), QString(), 0);
    Fuzz::check(words && *words == QStringList { program }, "the autostart entry does not start exactly its program",
        program, words ? words->join(QLatin1Char('|')) : QStringLiteral("(no words)"));
    return 0;
}
