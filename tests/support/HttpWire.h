#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The two halves of an HTTP/1.1 exchange that the test servers on 127.0.0.1 speak.

struct HttpRequest {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Takes one whole request (head and Content-Length body) off the front of `buffer`;
// none while it is still incomplete.
std::optional<HttpRequest> takeHttpRequest(QByteArray& buffer);

// A response that closes the connection. `headerLines` are more "Name: value\r\n" lines;
// without `withLength` the body simply runs until the connection closes.
QByteArray httpResponse(int status, const QByteArray& headerLines, const QByteArray& body, bool withLength = true);
