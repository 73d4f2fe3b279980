#include "platform/LanguageModelReply.h"

#include "platform/LanguageModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// The "error" text of an Ollama error answer, if there is one.
QString serverErrorText(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonValue error = document.object().value(QLatin1String("error"));
        if (error.isString())
            return error.toString();
    }
    return {};
}

} // namespace

LanguageModelReply::LanguageModelReply(
    LanguageModel* model, QNetworkReply* reply, qint64 maxBytes, std::chrono::milliseconds timeout)
    : QObject(model)
    , m_model(model)
    , m_reply(reply)
    , m_timer(new QTimer(this))
    , m_maxBytes(maxBytes)
{
    if (!reply)
        return;
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        const auto seconds
            = std::chrono::duration_cast<std::chrono::duration<double>>(std::chrono::milliseconds(m_timer->interval()));
        fail(Error::Timeout, QStringLiteral("The model did not answer within %1 seconds.").arg(seconds.count()));
    });
    m_timer->start(timeout);

    auto checkSize = [this] {
        if (!m_reply)
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (m_reply->bytesAvailable() > m_maxBytes || (length.isValid() && length.toLongLong() > m_maxBytes))
            fail(Error::TooLarge, QStringLiteral("The model's answer is larger than %1 bytes.").arg(m_maxBytes));
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, checkSize);
    connect(reply, &QNetworkReply::readyRead, this, checkSize);
    connect(reply, &QNetworkReply::finished, this, &LanguageModelReply::networkFinished);
}

LanguageModelReply::~LanguageModelReply()
{
    if (QNetworkReply* reply = m_reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void LanguageModelReply::abort()
{
    fail(Error::Cancelled, QStringLiteral("The request was cancelled."));
}

void LanguageModelReply::fail(Error error, const QString& description)
{
    if (m_finished)
        return;
    m_error = error;
    m_errorString = description;
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    finish();
}

void LanguageModelReply::networkFinished()
{
    QNetworkReply* reply = m_reply;
    if (m_finished || !reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError networkError = reply->error();
    const QString networkErrorString = reply->errorString();
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (status == 0) {
        if (LanguageModel::isConnectionFailure(networkError)) {
            fail(Error::Connection, QStringLiteral("Could not reach the model server: %1").arg(networkErrorString));
            if (m_model)
                m_model->replyFailedToConnect();
        } else {
            fail(Error::Connection, networkErrorString);
        }
        return;
    }
    if (status != 200) {
        const QString serverText = LanguageModel::excerpt(serverErrorText(body));
        const QString description = serverText.isEmpty()
            ? QStringLiteral("Model server error %1").arg(status)
            : QStringLiteral("Model server error %1: %2").arg(status).arg(serverText);
        if (status == 404) {
            fail(Error::ModelMissing, description);
            if (m_model)
                m_model->replyFoundNoModel();
        } else {
            fail(Error::Server, description);
        }
        return;
    }

    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue content
        = document.object().value(QLatin1String("message")).toObject().value(QLatin1String("content"));
    if (!document.isObject() || !content.isString()) {
        fail(Error::Protocol, QStringLiteral("The model server's answer could not be read."));
        return;
    }
    m_content = content.toString();
    finish();
}

void LanguageModelReply::finish()
{
    m_timer->stop();
    m_finished = true;
    emit finished();
}
