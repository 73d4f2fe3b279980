#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>

class LanguageModel;
class QNetworkReply;
class QTimer;

// The answer to one chat request, delivered once through finished().
class LanguageModelReply : public QObject {
    Q_OBJECT

public:
    enum class Error { None, Connection, Server, ModelMissing, Timeout, TooLarge, Cancelled, Protocol };
    Q_ENUM(Error)

    ~LanguageModelReply() override;

    bool isFinished() const { return m_finished; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // The assistant message's text: the JSON of the answer when the server kept to the schema.
    QString content() const { return m_content; }

    // Stops the request; the reply then finishes with Cancelled (unless it already finished).
    void abort();

signals:
    void finished();

private:
    friend class LanguageModel;
    LanguageModelReply(LanguageModel* model, QNetworkReply* reply, qint64 maxBytes, std::chrono::milliseconds timeout);

    void fail(Error error, const QString& description);
    void networkFinished();
    void finish();

    QPointer<LanguageModel> m_model;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    QByteArray m_body;
    qint64 m_maxBytes = 0;
    bool m_finished = false;
    Error m_error = Error::None;
    QString m_errorString;
    QString m_content;
};
