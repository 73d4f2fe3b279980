/*
 * Turns typed answers into JSON schemas and JSON content, and reads model output back into those
 * types. The small builders in the unnamed namespace assemble the schemas, and checkValue() later
 * walks the same schemas to judge an answer, so what is asked for and what is accepted come from
 * one definition. Raw text goes through AnswerSchema::parse(), then a type's fromContent(), which
 * checks the whole value before reading any field. That order matters: the readers dereference
 * optionals and use default-returning conversions that rely on the check having thrown for bad
 * input.
 */
#include "intelligence/ModelAnswers.h"

#include "intelligence/IntelligenceTexts.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>
#include <utility>

namespace {

using Property = std::pair<QString, QJsonObject>;

// Schema keywords shared by the builders and checkValue(), so that both sides spell them alike.
// They are constructed at program start, so no static initializer in another source file should
// build a schema.
const QString kTitle = QStringLiteral("title");
const QString kType = QStringLiteral("type");
const QString kEnum = QStringLiteral("enum");
const QString kDescription = QStringLiteral("description");
const QString kProperties = QStringLiteral("properties");
const QString kRequired = QStringLiteral("required");
const QString kItems = QStringLiteral("items");
const QString kMinItems = QStringLiteral("minItems");
const QString kMaxItems = QStringLiteral("maxItems");

// A closed list of words. The title is what checkValue() names in its errors; the type is there
// for the schema's reader, since checkValue() goes by the enum first.
QJsonObject wordListSchema(const QString& title, const QStringList& words)
{
    return { { kTitle, title }, { kType, QStringLiteral("string") }, { kEnum, QJsonArray::fromStringList(words) } };
}

// Works on its own copy of the schema, so a word list can be described differently wherever it is
// used. An existing description is replaced.
QJsonObject described(QJsonObject schema, const QString& description)
{
    schema.insert(kDescription, description);
    return schema;
}

QJsonObject textProperty(const QString& description)
{
    return { { kType, QStringLiteral("string") }, { kDescription, description } };
}

// Both bounds are inclusive: with 1 and 8, one or eight elements pass and none or nine fail.
QJsonObject listProperty(const QString& description, const QJsonObject& items, int minimum, int maximum)
{
    return { { kType, QStringLiteral("array") }, { kDescription, description }, { kItems, items },
        { kMinItems, minimum }, { kMaxItems, maximum } };
}

// A structure: its fields are required, in field order, and nothing else is allowed.
QJsonObject structureSchema(const QString& title, const QList<Property>& properties)
{
    QJsonObject byName;
    // QJsonObject sorts its keys, so this array is what carries the field order. It also drives
    // the check: checkValue() visits the names listed here.
    QJsonArray required;
    for (const auto& [name, schema] : properties) {
        byName.insert(name, schema);
        required.append(name);
    }
    return { { kTitle, title }, { kType, QStringLiteral("object") }, { kProperties, byName }, { kRequired, required },
        { QStringLiteral("additionalProperties"), false } };
}

// Marked noreturn because checkValue() relies on each failure ending the check; the code after a
// call assumes the condition held.
[[noreturn]] void fail(const QString& description)
{
    throw LanguageModelError(description);
}

// Checks a value recursively and returns quietly if it fits, or throws at the first mismatch.
// `where` names the value in errors when its schema has no title. An empty theme list, for
// example, fails with "Expected 1 to 8 elements for themes, got 0", because the list schema is
// untitled and takes its property's name, while a bad colour inside an idea is reported under
// "GeneratedTint".
void checkValue(const QJsonValue& value, const QJsonObject& schema, const QString& where)
{
    const QString title = schema.value(kTitle).toString();
    const QString name = title.isEmpty() ? where : title;

    // Must come before the type test: a word list also has type "string", and that branch would
    // accept any text.
    if (schema.contains(kEnum)) {
        if (!value.isString())
            fail(QStringLiteral("Expected a word for %1").arg(name));
        const QString word = value.toString();
        const QJsonArray words = schema.value(kEnum).toArray();
        // The comparison is exact, so a word that differs only in case is refused.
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
        // A property that is present with a null value passes the presence test, but then fails in
        // the recursive call if its schema asks for a text, list or object.
        for (const QJsonValue& required : schema.value(kRequired).toArray()) {
            const QString property = required.toString();
            if (!object.contains(property))
                fail(QStringLiteral("Missing property \"%1\" in %2").arg(property, name));
            checkValue(object.value(property), properties.value(property).toObject(), property);
        }
    } else if (type == QLatin1String("array")) {
        if (!value.isArray())
            fail(QStringLiteral("Expected a list for %1").arg(name));
        const QJsonArray elements = value.toArray();
        const qsizetype count = elements.size();
        // A list schema without bounds falls back to 0 and the largest qsizetype, so any count
        // passes.
        const qsizetype minimum = schema.value(kMinItems).toInteger(0);
        const qsizetype maximum = schema.value(kMaxItems).toInteger(std::numeric_limits<qsizetype>::max());
        if (count < minimum || count > maximum)
            fail(QStringLiteral("Expected %1 to %2 elements for %3, got %4")
                     .arg(minimum)
                     .arg(maximum)
                     .arg(name)
                     .arg(count));
        // Elements without a title of their own are reported under the list's name.
        const QJsonObject items = schema.value(kItems).toObject();
        for (const QJsonValue& element : elements)
            checkValue(element, items, name);
    } else if (type == QLatin1String("string")) {
        if (!value.isString())
            fail(QStringLiteral("Expected a text for %1").arg(name));
    } else if (type == QLatin1String("number") || type == QLatin1String("integer")) {
        if (!value.isDouble())
            fail(QStringLiteral("Expected a number for %1").arg(name));
    } else if (type == QLatin1String("boolean")) {
        if (!value.isBool())
            fail(QStringLiteral("Expected true or false for %1").arg(name));
    }
}

// Keeps the order of `cases`, which becomes the order of the words in the schema.
template <typename Enum> QStringList wordsOf(const QList<Enum>& cases, QString (*toString)(Enum))
{
    QStringList words;
    for (Enum value : cases)
        words.append(toString(value));
    return words;
}

// Expects content that has already passed its schema: a missing "themes" would otherwise read as
// an empty list rather than an error. ThemeIdea::fromContent() checks each element again on its
// own.
QList<ThemeIdea> readThemes(const QJsonObject& content)
{
    QList<ThemeIdea> themes;
    for (const QJsonValue& theme : content.value(QStringLiteral("themes")).toArray())
        themes.append(ThemeIdea::fromContent(theme));
    return themes;
}

QJsonArray themesContent(const QList<ThemeIdea>& themes)
{
    QJsonArray array;
    for (const ThemeIdea& theme : themes)
        array.append(theme.toContent());
    return array;
}

} // namespace

QJsonValue AnswerSchema::parse(const QString& content)
{
    QJsonParseError error;
    // The brackets let a bare value be parsed as a document: the text "work", quotes included,
    // becomes a one-element array holding it. The element is taken out again below.
    const QJsonDocument document = QJsonDocument::fromJson("[" + content.toUtf8() + "]", &error);
    // The size test catches text that is valid only because of the added brackets: empty content
    // gives an array of 0 elements, and "1, 2" gives 2. Both yield undefined.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().first();
}

void AnswerSchema::check(const QJsonValue& answer, const QJsonObject& schema)
{
    checkValue(answer, schema, QStringLiteral("the answer"));
}

// --- GeneratedTint ---

namespace GeneratedTints {

// Feeds both the schema's word list and fromString(), so a tint left out here would be neither
// offered to the model nor recognized in an answer.
const QList<GeneratedTint>& allCases()
{
    static const QList<GeneratedTint> cases {
        GeneratedTint::Blue,
        GeneratedTint::Indigo,
        GeneratedTint::Purple,
        GeneratedTint::Pink,
        GeneratedTint::Red,
        GeneratedTint::Orange,
        GeneratedTint::Yellow,
        GeneratedTint::Green,
        GeneratedTint::Mint,
        GeneratedTint::Teal,
        GeneratedTint::Cyan,
        GeneratedTint::Brown,
        GeneratedTint::Graphite,
    };
    return cases;
}

QString toString(GeneratedTint tint)
{
    // The same words as the theme colours.
    return ThemeTints::toString(themeTint(tint));
}

// Compares against toString() of each case, which keeps the two directions consistent without a
// second table.
std::optional<GeneratedTint> fromString(const QString& raw)
{
    for (GeneratedTint tint : allCases()) {
        if (toString(tint) == raw)
            return tint;
    }
    return std::nullopt;
}

// Converts by position, so both enums must list their colours in the same order. Mint is number 8
// here and becomes whichever ThemeTint has the value 8; inserting or moving a colour in one enum
// alone would shift the others.
ThemeTint themeTint(GeneratedTint tint)
{
    return static_cast<ThemeTint>(static_cast<int>(tint));
}

QJsonObject generationSchema()
{
    return wordListSchema(QStringLiteral("GeneratedTint"), wordsOf(allCases(), &toString));
}

QJsonValue toContent(GeneratedTint tint)
{
    return toString(tint);
}

GeneratedTint fromContent(const QJsonValue& content)
{
    // Guards the dereference below: the accepted words are toString() of allCases(), the same set
    // fromString() searches, so a word that passes is found.
    AnswerSchema::check(content, generationSchema());
    return *fromString(content.toString());
}

} // namespace GeneratedTints

// --- GeneratedSymbol ---

namespace GeneratedSymbols {

namespace {
// One symbol with the word the model uses for it and the icon name shown for it. Both strings are
// read as Latin-1.
struct Entry {
    GeneratedSymbol symbol;
    const char* word;
    const char* systemImage;
};

// Rows must follow the order of GeneratedSymbol, because entry() uses the enum value as the index:
// Money has the value 3 and must be the fourth row. A new symbol needs its row at the matching
// position.
constexpr Entry kTable[] = {
    { GeneratedSymbol::Work, "work", "briefcase.fill" },
    { GeneratedSymbol::Clients, "clients", "person.2.fill" },
    { GeneratedSymbol::Company, "company", "building.2.fill" },
    { GeneratedSymbol::Money, "money", "eurosign.circle.fill" },
    { GeneratedSymbol::Documents, "documents", "doc.text.fill" },
    { GeneratedSymbol::Design, "design", "paintpalette.fill" },
    { GeneratedSymbol::Fonts, "fonts", "textformat" },
    { GeneratedSymbol::Photos, "photos", "photo.fill" },
    { GeneratedSymbol::Video, "video", "film.fill" },
    { GeneratedSymbol::Music, "music", "music.note" },
    { GeneratedSymbol::Code, "code", "chevron.left.forwardslash.chevron.right" },
    { GeneratedSymbol::Tools, "tools", "hammer.fill" },
    { GeneratedSymbol::School, "school", "graduationcap.fill" },
    { GeneratedSymbol::Home, "home", "house.fill" },
    { GeneratedSymbol::Health, "health", "heart.fill" },
    { GeneratedSymbol::Travel, "travel", "airplane" },
    { GeneratedSymbol::Shopping, "shopping", "cart.fill" },
    { GeneratedSymbol::Books, "books", "book.fill" },
    { GeneratedSymbol::Games, "games", "gamecontroller.fill" },
    { GeneratedSymbol::Nature, "nature", "leaf.fill" },
    { GeneratedSymbol::Archive, "archive", "archivebox.fill" },
    { GeneratedSymbol::Cloud, "cloud", "icloud.fill" },
    { GeneratedSymbol::Ideas, "ideas", "lightbulb.fill" },
    { GeneratedSymbol::Admin, "admin", "tray.full.fill" },
    { GeneratedSymbol::Family, "family", "person.3.fill" },
    { GeneratedSymbol::Downloads, "downloads", "arrow.down.circle.fill" },
    { GeneratedSymbol::Favorites, "favorites", "star.fill" },
};

// No bounds check: the symbol must be a declared enumerator that has a row in kTable.
const Entry& entry(GeneratedSymbol symbol)
{
    return kTable[static_cast<int>(symbol)];
}
} // namespace

const QList<GeneratedSymbol>& allCases()
{
    // Built from the table on first use, so the list follows its rows without separate upkeep.
    static const QList<GeneratedSymbol> cases = [] {
        QList<GeneratedSymbol> list;
        for (const Entry& e : kTable)
            list.append(e.symbol);
        return list;
    }();
    return cases;
}

QString toString(GeneratedSymbol symbol)
{
    return QString::fromLatin1(entry(symbol).word);
}

// Searches by word and returns the row's own symbol, whereas toString() goes by position; the two
// are inverses only while rows and enum agree and no word occurs twice.
std::optional<GeneratedSymbol> fromString(const QString& raw)
{
    for (const Entry& e : kTable) {
        if (raw == QLatin1String(e.word))
            return e.symbol;
    }
    return std::nullopt;
}

QString systemImageName(GeneratedSymbol symbol)
{
    return QString::fromLatin1(entry(symbol).systemImage);
}

QJsonObject generationSchema()
{
    return wordListSchema(QStringLiteral("GeneratedSymbol"), wordsOf(allCases(), &toString));
}

QJsonValue toContent(GeneratedSymbol symbol)
{
    return toString(symbol);
}

GeneratedSymbol fromContent(const QJsonValue& content)
{
    // Throws unless the content is one of the table's words, so fromString() below has a value.
    AnswerSchema::check(content, generationSchema());
    return *fromString(content.toString());
}

} // namespace GeneratedSymbols

// --- ThemeIdea ---

QJsonObject ThemeIdea::generationSchema()
{
    // The field names here must match those in toContent() and fromContent(). The symbol and tint
    // keep their own titles, and described() adds what each means within a theme.
    return structureSchema(QStringLiteral("ThemeIdea"),
        {
            { QStringLiteral("name"), textProperty(IntelligenceTexts::themeIdeaNameDescription()) },
            { QStringLiteral("purpose"), textProperty(IntelligenceTexts::themeIdeaPurposeDescription()) },
            { QStringLiteral("symbol"),
                described(GeneratedSymbols::generationSchema(), IntelligenceTexts::themeIdeaSymbolDescription()) },
            { QStringLiteral("tint"),
                described(GeneratedTints::generationSchema(), IntelligenceTexts::themeIdeaTintDescription()) },
        });
}

QJsonObject ThemeIdea::toContent() const
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("purpose"), purpose },
        { QStringLiteral("symbol"), GeneratedSymbols::toContent(symbol) },
        { QStringLiteral("tint"), GeneratedTints::toContent(tint) } };
}

ThemeIdea ThemeIdea::fromContent(const QJsonValue& content)
{
    // Has to precede the reads: it ensures that all four fields exist as texts and that symbol and
    // tint are listed words, which the dereferences below need.
    AnswerSchema::check(content, generationSchema());
    const QJsonObject object = content.toObject();
    ThemeIdea idea;
    idea.name = object.value(QStringLiteral("name")).toString();
    idea.purpose = object.value(QStringLiteral("purpose")).toString();
    idea.symbol = *GeneratedSymbols::fromString(object.value(QStringLiteral("symbol")).toString());
    idea.tint = *GeneratedTints::fromString(object.value(QStringLiteral("tint")).toString());
    return idea;
}

// --- ThemeIdeas / NewThemeIdeas ---

QJsonObject ThemeIdeas::generationSchema()
{
    // The bounds hold for reading: fromContent() refuses an empty list or a ninth theme.
    return structureSchema(QStringLiteral("ThemeIdeas"),
        { { QStringLiteral("themes"),
            listProperty(IntelligenceTexts::themeIdeasDescription(), ThemeIdea::generationSchema(), 1, 8) } });
}

QJsonObject ThemeIdeas::toContent() const
{
    // Does not check the count, so a list outside 1 to 8 is written but would be refused when read
    // back.
    return { { QStringLiteral("themes"), themesContent(themes) } };
}

ThemeIdeas ThemeIdeas::fromContent(const QJsonValue& content)
{
    AnswerSchema::check(content, generationSchema());
    return { readThemes(content.toObject()) };
}

QJsonObject NewThemeIdeas::generationSchema()
{
    // The same form as ThemeIdeas with a lower limit: a fourth theme makes the whole answer fail
    // instead of being cut off.
    return structureSchema(QStringLiteral("NewThemeIdeas"),
        { { QStringLiteral("themes"),
            listProperty(IntelligenceTexts::newThemeIdeasDescription(), ThemeIdea::generationSchema(), 1, 3) } });
}

QJsonObject NewThemeIdeas::toContent() const
{
    return { { QStringLiteral("themes"), themesContent(themes) } };
}

NewThemeIdeas NewThemeIdeas::fromContent(const QJsonValue& content)
{
    // One bad theme rejects the whole answer; no partial list is returned.
    AnswerSchema::check(content, generationSchema());
    return { readThemes(content.toObject()) };
}

// --- GeneratedAlias ---

QJsonObject GeneratedAlias::generationSchema()
{
    // An object with a single field rather than a bare text, so the name can carry its
    // description.
    return structureSchema(QStringLiteral("GeneratedAlias"),
        { { QStringLiteral("name"), textProperty(IntelligenceTexts::generatedAliasNameDescription()) } });
}

QJsonObject GeneratedAlias::toContent() const
{
    return { { QStringLiteral("name"), name } };
}

GeneratedAlias GeneratedAlias::fromContent(const QJsonValue& content)
{
    // Without this, a missing or non-text name would silently become an empty string. An empty
    // text itself passes, since the schema sets no minimum length.
    AnswerSchema::check(content, generationSchema());
    return { content.toObject().value(QStringLiteral("name")).toString() };
}
