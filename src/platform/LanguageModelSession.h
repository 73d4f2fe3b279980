#pragma once

#include "platform/GenerationOptions.h"
#include "platform/LanguageModel.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <chrono>

class LanguageModelReply;

// A conversation context with fixed instructions, as requests to the model are made.
// The server keeps no state between requests, so a session is the instructions and
// the model they go to; sessions are told apart by identity.
class LanguageModelSession {
public:
    LanguageModelSession(LanguageModel* model, const QString& instructions);

    const QString& instructions() const { return m_instructions; }
    // How many prewarm requests this session made.
    int prewarmCount() const { return m_prewarmCount; }
    // How many requests were sent on this session.
    int requestCount() const { return m_requestCount; }

    void prewarm();

    // Sends `prompt` with the schema as the answer's form. With `includeSchemaInPrompt`,
    // the schema's text follows the prompt, so its names and descriptions reach the model.
    // Null when the model is gone.
    LanguageModelReply* respond(const QString& prompt, const QJsonObject& schema, bool includeSchemaInPrompt,
        const GenerationOptions& options, std::chrono::milliseconds timeout);

    // The text that carries the schema into the prompt.
    static QString promptWithSchema(const QString& prompt, const QJsonObject& schema);

private:
    QPointer<LanguageModel> m_model;
    QString m_instructions;
    int m_prewarmCount = 0;
    int m_requestCount = 0;
};
