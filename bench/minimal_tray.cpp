// The yardstick of bench_startup: the least a Qt 6 program does to show a tray icon (an
// application object, an icon of one colour, the tray icon shown, the event loop).

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MinimalTray"));
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGray);
    const QIcon icon(pixmap);
    QSystemTrayIcon tray(icon);
    tray.show();
    return QApplication::exec();
}
