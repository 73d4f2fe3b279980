// Prints every setting as the program reads it from the given settings file at launch,
// one "name=value" line each, for tests that check what was stored.
#include "model/AppSettings.h"
#include "platform/JsonSettingsFormat.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    AppSettings s(JsonSettingsFormat::open(QString::fromLocal8Bit(argv[1])));
    auto yesNo = [](bool b) { return b ? "true" : "false"; };
    QTextStream out(stdout);
    const auto& k = s.hotKey();
    out << "hotKey=" << (k ? QStringLiteral("%1/%2").arg(k->keyCode).arg(k->modifiers) : QStringLiteral("none"))
        << '\n';
    out << "placement=" << AppSettings::toString(s.placement()) << '\n';
    out << "intelligenceEnabled=" << yesNo(s.intelligenceEnabled()) << '\n';
    out << "terminalBundleID=" << s.terminalBundleID() << '\n';
    out << "soundsEnabled=" << yesNo(s.soundsEnabled()) << '\n';
    out << "showsFolderContents=" << yesNo(s.showsFolderContents()) << '\n';
    out << "panelSize=" << s.panelSize().width() << 'x' << s.panelSize().height() << '\n';
    QStringList steps(s.tourDone().begin(), s.tourDone().end());
    steps.sort();
    out << "tourDone=" << steps.join(',') << '\n';
    out << "tourDismissed=" << yesNo(s.tourDismissed()) << '\n';
    out << "menuBarHintShown=" << yesNo(s.menuBarHintShown()) << '\n';
    return 0;
}
