/*
 * Answers HTTP requests on a loopback port from a table of responses keyed by path. Each
 * connection collects its bytes in a buffer of its own until takeHttpRequest() finds a whole
 * request. The path is then recorded and signalled, the response looked up, and the answer sent
 * after its delay, which ends the connection.
 */
#include "support/LoopbackHttpServer.h"

#include "support/HttpWire.h"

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
    // The path is filled in last, so a "%20" in it is not taken for a place marker by another
    // arg().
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
            const std::optional<HttpRequest> request = takeHttpRequest(*buffer);
            if (!request)
                return;
            buffer->clear();
            m_requests.append(request->path);
            emit requested(request->path);

            // The lookup comes after the signal, so a directly connected slot can still set the
            // response for this very request.
            Response response = m_responses.value(request->path, { 404, "not found", {}, 0, true });
            QByteArray headerLines;
            bool hasLength = false;
            for (const auto& [name, value] : response.headers) {
                headerLines += name + ": " + value + "\r\n";
                // A length given among the response's own headers wins, whatever its case; no
                // second one is added.
                hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
            }
            const QByteArray answer
                = httpResponse(response.status, headerLines, response.body, !hasLength && response.sendsLength);

            // The client may hang up during the delay, which deletes the socket; the guard is then
            // null and nothing is written.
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
