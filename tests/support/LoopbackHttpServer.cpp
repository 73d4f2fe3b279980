#include "support/LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

bool LoopbackHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::setResponse(const QString& path, const Response& response)
{
    m_responses.insert(path, response);
}

void LoopbackHttpServer::setRedirect(const QString& path, const QUrl& target)
{
    setResponse(path, { 302, {}, { { "Location", target.toEncoded() } }, 0, true });
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
            m_requests.append(path);
            emit requested(path);

            Response response = m_responses.value(path, { 404, "not found", {}, 0, true });
            const QByteArray reason = response.status == 200 ? "OK"
                : response.status == 302                     ? "Found"
                : response.status == 404                     ? "Not Found"
                                                             : "Error";
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason + "\r\n";
            bool hasLength = false;
            for (const auto& [name, value] : response.headers) {
                answer += name + ": " + value + "\r\n";
                hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
            }
            if (!hasLength && response.sendsLength)
                answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            answer += "Connection: close\r\n\r\n" + response.body;

            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(response.delayMs, this, [guard, answer] {
                if (!guard)
                    return;
                guard->write(answer);
                guard->disconnectFromHost();
            });
        });
    }
}
