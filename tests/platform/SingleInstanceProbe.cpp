// A program start as the single-instance tests need it:
//   single_instance_probe <runtime folder> <ms to stay when first>
// Prints "primary" and every wish received, or "secondary" and whether its wish was
// delivered (exit 0) or not (exit 1).
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    auto say = [](const QByteArray& line) {
        std::fputs((line + '\n').constData(), stdout);
        std::fflush(stdout);
    };
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.claim()) {
        say("secondary");
        // As the program does: the launcher's startup id goes along.
        const bool delivered
            = instance.sendWish(SingleInstance::showPanelWishFor(qgetenv("DESKTOP_STARTUP_ID")), 5000);
        say(delivered ? "delivered" : "undelivered");
        return delivered ? 0 : 1;
    }
    say("primary");
    QObject::connect(&instance, &SingleInstance::wishReceived, [&](const QByteArray& wish) { say("wish " + wish); });
    QTimer::singleShot(QByteArray(argv[2]).toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
