#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from a table of
// canned responses by path (404 for anything else), one request per connection, and
// remembers what was asked.
class LoopbackHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // wait before answering
        bool sendsLength = true; // false: the body simply runs until the connection closes
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& path) const;

    void setResponse(const QString& path, const Response& response);
    void setBody(const QString& path, const QByteArray& body) { setResponse(path, { 200, body, {}, 0, true }); }
    // A 302 to the given address.
    void setRedirect(const QString& path, const QUrl& target);

    // Paths asked for, in order.
    QStringList requests() const { return m_requests; }
    int requestCount(const QString& path) const { return m_requests.count(path); }
    void clearRequests() { m_requests.clear(); }

signals:
    void requested(const QString& path);

private:
    void onConnection();

    QTcpServer m_server;
    QHash<QString, Response> m_responses;
    QStringList m_requests;
};
