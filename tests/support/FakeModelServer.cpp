/*
 * Plays an HTTP chat model service on the loopback address, so that a client can be run against
 * prepared answers. accept() hooks up each connection, readFrom() gathers bytes until they make a
 * whole request, handle() picks the answer, and send() writes it and hangs up, so a connection
 * carries one request. Answers queued for the path go first; once they are used up,
 * defaultAnswer() replies from the names given to setModels(). listen() must succeed before url()
 * is asked for, since the port is known only then.
 */
#include "support/FakeModelServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// State kept on the socket itself, so it goes away with the connection: the bytes of a request
// still incomplete, and whether its answer has begun. The second is unset until a whole request is
// in, false while the answer is pending and true from send() on.
const char* const kBufferProperty = "fakeModelServerBuffer";
const char* const kAnsweredProperty = "fakeModelServerAnswered";

// A fixed time, so that the same answer has the same bytes in every run.
QString timestamp()
{
    return QStringLiteral("2026-01-01T00:00:00.000000000Z");
}

} // namespace

QJsonObject FakeModelServer::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QString FakeModelServer::Request::message(const QString& role) const
{
    // The first message with that role wins; a body that is not a JSON object gives an empty
    // string.
    for (const QJsonValue& message : json().value(QLatin1String("messages")).toArray()) {
        if (message.toObject().value(QLatin1String("role")).toString() == role)
            return message.toObject().value(QLatin1String("content")).toString();
    }
    return {};
}

FakeModelServer::FakeModelServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeModelServer::accept);
}

FakeModelServer::~FakeModelServer() = default;

bool FakeModelServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

void FakeModelServer::close()
{
    // Only stops listening: connections already accepted still get their answers.
    m_server->close();
}

QUrl FakeModelServer::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    return url;
}

QUrl FakeModelServer::unusedUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Port 0 let the system choose a free port; it must be read before close(), after which
    // serverPort() is 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void FakeModelServer::setModels(const QStringList& names)
{
    m_models = names;
}

void FakeModelServer::enqueue(const QString& path, const Answer& answer)
{
    // Queued by path alone, whatever the method; each answer serves one request, in the order
    // queued.
    m_script[path].enqueue(answer);
}

FakeModelServer::Answer FakeModelServer::jsonAnswer(const QJsonObject& object, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return answer;
}

FakeModelServer::Answer FakeModelServer::chatAnswer(const QString& content, const QString& model)
{
    return jsonAnswer({
        { QStringLiteral("model"), model },
        { QStringLiteral("created_at"), timestamp() },
        { QStringLiteral("message"),
            QJsonObject {
                { QStringLiteral("role"), QStringLiteral("assistant") }, { QStringLiteral("content"), content } } },
        { QStringLiteral("done_reason"), QStringLiteral("stop") },
        { QStringLiteral("done"), true },
        { QStringLiteral("total_duration"), 1000000 },
        { QStringLiteral("eval_count"), 12 },
    });
}

FakeModelServer::Answer FakeModelServer::chatJson(const QJsonValue& content)
{
    // Wrapped in an array to write any value, then unwrapped.
    QByteArray text = QJsonDocument(QJsonArray { content }).toJson(QJsonDocument::Compact);
    // Drops the outer brackets: [{"a":1}] is 9 bytes, and the 7 from index 1 are {"a":1}. This
    // needs the compact form, which puts no white space inside the brackets.
    text = text.mid(1, text.size() - 2);
    return chatAnswer(QString::fromUtf8(text));
}

FakeModelServer::Answer FakeModelServer::modelNotFound(const QString& model)
{
    return jsonAnswer(
        { { QStringLiteral("error"), QStringLiteral("model \"%1\" not found, try pulling it first").arg(model) } },
        404);
}

FakeModelServer::Answer FakeModelServer::serverError(const QString& message)
{
    return jsonAnswer({ { QStringLiteral("error"), message } }, 500);
}

QList<FakeModelServer::Request> FakeModelServer::requests(const QString& path) const
{
    QList<Request> result;
    for (const Request& request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

void FakeModelServer::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The client hung up early if part of a request is still buffered, or if a whole one
            // was read and send() has not run. A connection that never sent a byte has neither
            // property and is not counted.
            if (socket->property(kBufferProperty).toByteArray().size() > 0
                || (socket->property(kAnsweredProperty).isValid() && !socket->property(kAnsweredProperty).toBool())) {
                ++m_dropped;
                emit connectionDropped();
            }
            socket->deleteLater();
        });
    }
}

void FakeModelServer::readFrom(QTcpSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const std::optional<HttpRequest> parsed = takeHttpRequest(buffer);
    if (!parsed) {
        // Kept for the next readyRead, as a request may arrive in several pieces.
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    const Request request { *parsed };
    socket->setProperty(kBufferProperty, QByteArray());
    socket->setProperty(kAnsweredProperty, false);
    m_requests.append(request);
    // Sent after the request is recorded and before its answer is chosen, so a directly connected
    // slot can still enqueue() the answer to this very request.
    emit requestReceived();
    handle(socket, request);
}

FakeModelServer::Answer FakeModelServer::defaultAnswer(const Request& request) const
{
    if (request.path == QLatin1String("/api/tags") && request.method == "GET") {
        QJsonArray models;
        for (const QString& name : m_models) {
            models.append(QJsonObject {
                { QStringLiteral("name"), name },
                { QStringLiteral("model"), name },
                { QStringLiteral("modified_at"), timestamp() },
                { QStringLiteral("size"), 2019393189 },
                { QStringLiteral("digest"), QStringLiteral("a80c4f17acd5") },
                { QStringLiteral("details"),
                    QJsonObject { { QStringLiteral("format"), QStringLiteral("gguf") },
                        { QStringLiteral("parameter_size"), QStringLiteral("3.2B") } } },
            });
        }
        return jsonAnswer({ { QStringLiteral("models"), models } });
    }
    if ((request.path == QLatin1String("/api/chat") || request.path == QLatin1String("/api/generate"))
        && request.method == "POST") {
        const QString model = request.json().value(QLatin1String("model")).toString();
        // An unknown model is refused before the path matters, so a chat gets the 500 below only
        // if its model is listed but nothing was queued.
        if (!m_models.contains(model))
            return modelNotFound(model);
        if (request.path == QLatin1String("/api/generate")) {
            return jsonAnswer({ { QStringLiteral("model"), model }, { QStringLiteral("created_at"), timestamp() },
                { QStringLiteral("response"), QString() }, { QStringLiteral("done"), true },
                { QStringLiteral("done_reason"), QStringLiteral("load") } });
        }
        return serverError(QStringLiteral("no answer scripted"));
    }
    Answer notFound;
    notFound.status = 404;
    notFound.contentType = "text/plain";
    notFound.body = "404 page not found";
    return notFound;
}

void FakeModelServer::handle(QTcpSocket* socket, const Request& request)
{
    Answer answer;
    QQueue<Answer>& script = m_script[request.path];
    if (!script.isEmpty())
        answer = script.dequeue();
    else
        answer = defaultAnswer(request);

    if (answer.delay.count() > 0) {
        // The client may hang up during the delay, and the socket is then deleted; the guarded
        // pointer turns null instead of dangling.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(answer.delay, this, [this, target, answer] {
            if (target && target->state() == QAbstractSocket::ConnectedState)
                send(target, answer);
        });
    } else {
        send(socket, answer);
    }
}

void FakeModelServer::send(QTcpSocket* socket, const Answer& answer)
{
    // Set before hanging up, so that the server's own disconnect, even one without an answer, is
    // not counted as a dropped connection.
    socket->setProperty(kAnsweredProperty, true);
    if (answer.closeWithoutAnswer) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(httpResponse(answer.status, "Content-Type: " + answer.contentType + "\r\n" + answer.extraHeaders,
        answer.body));
    // Closes only once the bytes waiting to be written have gone out, so the answer is not cut
    // short.
    socket->disconnectFromHost();
}
