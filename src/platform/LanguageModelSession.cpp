#include "platform/LanguageModelSession.h"

#include "platform/LanguageModelReply.h"

LanguageModelSession::LanguageModelSession(LanguageModel* model, const QString& instructions)
    : m_model(model)
    , m_instructions(instructions)
{
}

void LanguageModelSession::prewarm()
{
    ++m_prewarmCount;
    if (m_model)
        m_model->prewarm();
}

QString LanguageModelSession::promptWithSchema(const QString& prompt, const QJsonObject& schema)
{
    return prompt + QLatin1String("\n\nAnswer with JSON that matches this schema:\n")
        + QString::fromUtf8(LanguageModel::schemaText(schema));
}

LanguageModelReply* LanguageModelSession::respond(const QString& prompt, const QJsonObject& schema,
    bool includeSchemaInPrompt, const GenerationOptions& options, std::chrono::milliseconds timeout)
{
    if (!m_model)
        return nullptr;
    ++m_requestCount;
    return m_model->chat(
        m_instructions, includeSchemaInPrompt ? promptWithSchema(prompt, schema) : prompt, schema, options, timeout);
}
