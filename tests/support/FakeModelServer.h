#pragma once

#include "support/HttpWire.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>

class QTcpServer;
class QTcpSocket;

// A small model server on 127.0.0.1 that answers as Ollama does, for tests.
//
// GET /api/tags lists the models set with setModels(); POST /api/chat and /api/generate
// answer 404 "model not found" for a model that is not listed, as the real server does.
// Chat answers are scripted per request with enqueue(); a chat request with nothing
// scripted gets a 500. Every request is recorded.
class FakeModelServer : public QObject {
    Q_OBJECT

public:
    struct Request : HttpRequest {
        QJsonObject json() const;
        // For chat requests: the content of the message with that role ("system", "user").
        QString message(const QString& role) const;
    };

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=utf-8";
        QByteArray extraHeaders; // more header lines, each ending in "\r\n"
        std::chrono::milliseconds delay { 0 }; // a slow answer
        bool closeWithoutAnswer = false; // the connection just drops
    };

    explicit FakeModelServer(QObject* parent = nullptr);
    ~FakeModelServer() override;

    // Listens on 127.0.0.1 on a free port, or on `port` (a server that starts late).
    bool listen(quint16 port = 0);
    void close();
    QUrl url() const;

    // A loopback address where nothing listens.
    static QUrl unusedUrl();

    void setModels(const QStringList& names);
    QStringList models() const { return m_models; }

    // The next request to `path` ("/api/chat") gets `answer`; scripted answers go out in order.
    void enqueue(const QString& path, const Answer& answer);
    void enqueueChat(const Answer& answer) { enqueue(QStringLiteral("/api/chat"), answer); }

    // Answers as the server gives them.
    static Answer chatAnswer(const QString& content, const QString& model = QStringLiteral("test-model:latest"));
    static Answer chatJson(const QJsonValue& content); // content written as compact JSON text
    static Answer modelNotFound(const QString& model);
    static Answer serverError(const QString& message);
    static Answer jsonAnswer(const QJsonObject& object, int status = 200);

    QList<Request> requests() const { return m_requests; }
    QList<Request> requests(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections that the client closed before their answer was sent.
    int droppedConnections() const { return m_dropped; }

signals:
    void requestReceived();
    void connectionDropped();

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const Request& request);
    Answer defaultAnswer(const Request& request) const;
    void send(QTcpSocket* socket, const Answer& answer);

    QTcpServer* m_server = nullptr;
    QStringList m_models { QStringLiteral("test-model:latest") };
    QHash<QString, QQueue<Answer>> m_script;
    QList<Request> m_requests;
    int m_dropped = 0;
};

Q_DECLARE_METATYPE(FakeModelServer::Answer)
