// Another program that drags folders, as a file manager would: a small window that starts a
// drag of the paths it was given (as file:// URLs, offering copy, move and link) as soon as
// the left button goes down on it. Tests move the pointer with xdotool while the button is
// held, so that the drag reaches its target through the X server (XDND), not through Qt's
// own shortcut inside one process.
//
//   drag-source [--at X,Y] <path>…
//   drag-source [--at X,Y] --text <text>     (plain text only, no URLs)
//
// Prints "ready" once its window is shown, "action <action>" each time the target changes
// the operation it shows (copy, move, link or ignore), and "finished <action>" when the drag
// ends, then quits.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {

const char* actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return "copy";
    case Qt::MoveAction:
        return "move";
    case Qt::LinkAction:
        return "link";
    default:
        return "ignore";
    }
}

class Source : public QLabel {
public:
    Source(QList<QUrl> urls, QString text)
        : QLabel(QStringLiteral("Drag source"))
        , m_urls(std::move(urls))
        , m_text(std::move(text))
    {
        setAlignment(Qt::AlignCenter);
        setWindowTitle(QStringLiteral("Drag source"));
        setAutoFillBackground(true);
        resize(160, 100);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || m_dragging)
            return;
        m_dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        if (m_urls.isEmpty())
            data->setText(m_text);
        else
            data->setUrls(m_urls);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this,
            [](Qt::DropAction action) { QTextStream(stdout) << "action " << actionName(action) << Qt::endl; });
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        QTextStream(stdout) << "finished " << actionName(result) << Qt::endl;
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
    QString m_text;
    bool m_dragging = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QPoint at(40, 40);
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--at")) {
        const QStringList xy = arguments.at(1).split(QLatin1Char(','));
        if (xy.size() == 2)
            at = QPoint(xy.at(0).toInt(), xy.at(1).toInt());
        arguments = arguments.mid(2);
    }
    if (arguments.isEmpty()) {
        QTextStream(stderr) << "usage: drag-source [--at X,Y] <path>…" << Qt::endl;
        return 1;
    }
    QList<QUrl> urls;
    QString text;
    if (arguments.size() == 2 && arguments.first() == QLatin1String("--text"))
        text = arguments.at(1);
    else
        for (const QString& path : arguments)
            urls.append(QUrl::fromLocalFile(path));
    Source source(urls, text);
    source.move(at);
    source.show();
    QTimer::singleShot(0, &source, [] { QTextStream(stdout) << "ready" << Qt::endl; });
    return app.exec();
}
