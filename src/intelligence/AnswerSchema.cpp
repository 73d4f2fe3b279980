/*
 * Builds the JSON schemas that tell the language model what form to answer in, then reads its
 * answers and holds them to those schemas. The builders return plain JSON objects that nest in one
 * another, so a structure can hold lists, texts and word lists. An answer goes through parse(),
 * which gives a value or undefined, and then through check(), which walks value and schema
 * together. The first mismatch ends the walk with a LanguageModelError. Builders and walk share
 * the key constants below, so a renamed key stays the same on both sides.
 */
#include "intelligence/AnswerSchema.h"

#include "platform/LanguageModel.h"
#include "platform/LanguageModelError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace {

const QString kTitle = QStringLiteral("title");
const QString kType = QStringLiteral("type");
const QString kEnum = QStringLiteral("enum");
const QString kDescription = QStringLiteral("description");
const QString kProperties = QStringLiteral("properties");
const QString kRequired = QStringLiteral("required");
const QString kItems = QStringLiteral("items");
const QString kMinItems = QStringLiteral("minItems");
const QString kMaxItems = QStringLiteral("maxItems");

[[noreturn]] void fail(const QString& description)
{
    throw LanguageModelError(description);
}

// Recurses through objects and arrays. `where` names the value in messages when its schema has no
// title: a property passes its own name down, an array passes its name to its elements. A schema
// with neither "enum" nor a type handled below accepts any value, as does the empty one used when
// a required property has no entry in "properties".
void checkValue(const QJsonValue& value, const QJsonObject& schema, const QString& where)
{
    const QString title = schema.value(kTitle).toString();
    const QString name = title.isEmpty() ? where : title;

    // Word lists also carry the type "string", so the list has to be looked at before the type;
    // the string branch would let any text through.
    if (schema.contains(kEnum)) {
        if (!value.isString())
            fail(QStringLiteral("Expected a word for %1").arg(name));
        const QString word = value.toString();
        const QJsonArray words = schema.value(kEnum).toArray();
        for (const QJsonValue& allowed : words) {
            if (allowed.toString() == word)
                return;
        }
        fail(QStringLiteral("Unexpected rawValue \"%1\" for %2").arg(LanguageModel::excerpt(word), name));
    }

    const QString type = schema.value(kType).toString();
    if (type == QLatin1String("object")) {
        if (!value.isObject())
            fail(QStringLiteral("Expected an object for %1").arg(name));
        const QJsonObject object = value.toObject();
        const QJsonObject properties = schema.value(kProperties).toObject();
        for (const QJsonValue& required : schema.value(kRequired).toArray()) {
            const QString property = required.toString();
            // Asks for the key, not for a usable value: a property that is present but null gets
            // past this line and is refused by the type check of its own schema.
            if (!object.contains(property))
                fail(QStringLiteral("Missing property \"%1\" in %2").arg(property, name));
            checkValue(object.value(property), properties.value(property).toObject(), property);
        }
    } else if (type == QLatin1String("array")) {
        if (!value.isArray())
            fail(QStringLiteral("Expected a list for %1").arg(name));
        const QJsonArray elements = value.toArray();
        const qsizetype count = elements.size();
        const qsizetype minimum = schema.value(kMinItems).toInteger(0);
        // A bound the schema lacks does not restrict. With bounds 1 and 3, four elements fail as
        // "Expected 1 to 3 elements for ..., got 4".
        const qsizetype maximum = schema.value(kMaxItems).toInteger(std::numeric_limits<qsizetype>::max());
        if (count < minimum || count > maximum)
            fail(QStringLiteral("Expected %1 to %2 elements for %3, got %4")
                     .arg(minimum)
                     .arg(maximum)
                     .arg(name)
                     .arg(count));
        const QJsonObject items = schema.value(kItems).toObject();
        for (const QJsonValue& element : elements)
            checkValue(element, items, name);
    } else if (type == QLatin1String("string")) {
        if (!value.isString())
            fail(QStringLiteral("Expected a text for %1").arg(name));
    } else if (type == QLatin1String("number") || type == QLatin1String("integer")) {
        // QJsonValue reports whole numbers as doubles too, so both number types share this test.
        if (!value.isDouble())
            fail(QStringLiteral("Expected a number for %1").arg(name));
    } else if (type == QLatin1String("boolean")) {
        if (!value.isBool())
            fail(QStringLiteral("Expected true or false for %1").arg(name));
    }
}

} // namespace

namespace AnswerSchema {

QJsonObject wordList(const QString& title, const QStringList& words)
{
    return { { kTitle, title }, { kType, QStringLiteral("string") }, { kEnum, QJsonArray::fromStringList(words) } };
}

// Works on its own copy, so a schema shared between fields keeps its description; one already in
// the copy is replaced.
QJsonObject described(QJsonObject schema, const QString& description)
{
    schema.insert(kDescription, description);
    return schema;
}

QJsonObject text(const QString& description)
{
    return { { kType, QStringLiteral("string") }, { kDescription, description } };
}

QJsonObject list(const QString& description, const QJsonObject& items, int minimum, int maximum)
{
    return { { kType, QStringLiteral("array") }, { kDescription, description }, { kItems, items },
        { kMinItems, minimum }, { kMaxItems, maximum } };
}

QJsonObject structure(const QString& title, const QList<Property>& properties)
{
    // A QJsonObject sorts its keys, so the field order survives in the "required" array alone. The
    // check follows that array, and so reports the first bad field in field order.
    QJsonObject byName;
    QJsonArray required;
    for (const auto& [name, schema] : properties) {
        byName.insert(name, schema);
        required.append(name);
    }
    return { { kTitle, title }, { kType, QStringLiteral("object") }, { kProperties, byName }, { kRequired, required },
        { QStringLiteral("additionalProperties"), false } };
}

QJsonValue parse(const QString& content)
{
    QJsonParseError error;
    // The brackets make any single JSON value a valid document: "Photos" in quotes is read as a
    // list of one text. Empty content becomes an empty list and `1, 2` a list of two, and the size
    // test turns both into undefined.
    const QJsonDocument document = QJsonDocument::fromJson("[" + content.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

void check(const QJsonValue& answer, const QJsonObject& schema)
{
    checkValue(answer, schema, QStringLiteral("the answer"));
}

} // namespace AnswerSchema
