#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The form of an answer asked of the language model, as a JSON schema: each answer type
// describes itself with these (sent as the answer's required form and shown to the model) and
// is checked against it when read back, since the server may not enforce the form.
//
// check() knows the forms the program writes: objects with required properties, arrays with
// element counts, texts, and closed word lists. A word outside its list fails with
// "Unexpected rawValue "<word>" for <title>"; other properties than the required ones are
// ignored.
namespace AnswerSchema {

// The answer's text read as any JSON value, also a bare text or number at the top;
// undefined when it is none.
QJsonValue parse(const QString& content);
void check(const QJsonValue& answer, const QJsonObject& schema); // throws LanguageModelError

using Property = std::pair<QString, QJsonObject>;

// A closed list of words, named `title`.
QJsonObject wordList(const QString& title, const QStringList& words);
QJsonObject described(QJsonObject schema, const QString& description);
QJsonObject text(const QString& description);
QJsonObject list(const QString& description, const QJsonObject& items, int minimum, int maximum);
// A structure: its fields are required, in field order, and nothing else is allowed.
QJsonObject structure(const QString& title, const QList<Property>& properties);

// The words of every case of a word list, in order.
template <typename Enum> QStringList wordsOf(const QList<Enum>& cases, QString (*toString)(Enum))
{
    QStringList words;
    for (Enum value : cases)
        words.append(toString(value));
    return words;
}

} // namespace AnswerSchema
