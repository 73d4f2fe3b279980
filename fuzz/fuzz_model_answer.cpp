// The language model's answers: the assistant's text read as JSON, checked against the
// schema it was asked to follow, and read into the program's types. A local server need
// not hold to the schema, and a model writes whatever it likes.

#include "FuzzSupport.h"

#include "intelligence/AnswerSchema.h"
#include "intelligence/GeneratedAlias.h"
#include "intelligence/NewThemeIdeas.h"
#include "intelligence/ThemeIdea.h"
#include "intelligence/ThemeIdeas.h"
#include "platform/LanguageModelError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString text(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
}

// An answer the schema takes is read into its type, and that value written as an answer
// passes the schema again and reads back the same.
template <typename T> void readAs(const QJsonValue& answer, const char* what)
{
    const QJsonObject schema = T::generationSchema();
    bool passes = true;
    try {
        AnswerSchema::check(answer, schema);
    } catch (const LanguageModelError&) {
        passes = false;
    }
    std::optional<T> value;
    try {
        value = T::fromContent(answer);
    } catch (const LanguageModelError& error) {
        // The type reads no less than its schema lets through.
        Fuzz::check(!passes, what, QStringLiteral("an answer its schema takes is read"), error.description());
        return;
    }

    const QJsonValue written = value->toContent();
    try {
        AnswerSchema::check(written, schema);
        Fuzz::check(T::fromContent(written) == *value, what, text(answer), text(written));
    } catch (const LanguageModelError& error) {
        Fuzz::fail(what, text(written), error.description());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonValue answer = AnswerSchema::parse(QString::fromUtf8(Fuzz::bytes(data, size)));
    if (answer.isUndefined())
        return 0;
    readAs<ThemeIdeas>(answer, "theme ideas do not read back as they were written");
    readAs<NewThemeIdeas>(answer, "new theme ideas do not read back as they were written");
    readAs<GeneratedAlias>(answer, "a name suggestion does not read back as it was written");
    readAs<ThemeIdea>(answer, "a theme idea does not read back as it was written");
    return 0;
}
