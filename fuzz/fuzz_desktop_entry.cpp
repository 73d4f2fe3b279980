// Desktop entries: installed applications (the terminal to open folders with), and the
// autostart entry, which a person or another program may have edited.

#include "FuzzSupport.h"

#include "platform/Autostart.h"
#include "platform/DesktopEntries.h"
#include "platform/Thumbnails.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    QDir().mkpath(Fuzz::workDirectory() + QStringLiteral("/.local/share/applications"));
    QDir().mkpath(QFileInfo(Autostart::entryPath()).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString path = Fuzz::writeFile(QStringLiteral(".local/share/applications/fuzz.desktop"), bytes);
    const QHash<QString, QString> keys = DesktopEntries::readMainGroup(path);

    // The reader of installed entries and the terminal's name.
    if (const auto entry = DesktopEntries::find(QStringLiteral("fuzz.desktop")))
        Fuzz::check(entry->path == path, "an entry was found in another file", path, entry->path);

    // The same bytes as our autostart entry.
    Fuzz::writeFile(QStringLiteral(".config/autostart/com.vantorel.Cubbyhold.desktop"), bytes);
    (void)Autostart::isEnabled();

    // Every value, written with the escapes of the format, reads back the same.
    QByteArray written = "[Desktop Entry]\n";
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString& value = it.value();
        Fuzz::check(DesktopEntries::unescapeValue(DesktopEntries::escapeValue(value)) == value,
            "a value does not unescape to what was escaped", value,
            DesktopEntries::unescapeValue(DesktopEntries::escapeValue(value)));
        written += it.key().toUtf8() + '=' + DesktopEntries::escapeValue(value).toUtf8() + '\n';
    }
    if (!keys.isEmpty()) {
        const QString again = Fuzz::writeFile(QStringLiteral("written.desktop"), written);
        const QHash<QString, QString> reread = DesktopEntries::readMainGroup(again);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            Fuzz::check(reread.value(it.key()) == it.value(), "a value written does not read back", it.value(),
                reread.value(it.key()));
    }

    // The Exec line as a thumbnailer's: split into words, never into a word with no program.
    const QString exec = keys.value(QStringLiteral("Exec"));
    if (const auto words = Thumbnails::expandExec(
            exec, QStringLiteral("/tmp/in \"put\" $HOME %u.png"), QStringLiteral("/tmp/out put.png"), 256))
        Fuzz::check(!words->isEmpty() && !words->first().isEmpty(), "an Exec line gave no program", exec);
    return 0;
}
