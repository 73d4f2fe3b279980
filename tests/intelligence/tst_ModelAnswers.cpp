/*
 * Checks that the word lists, JSON schemas and readers for a language model's theme and alias
 * answers agree with each other. Small builders make valid content, the tests spoil one part of
 * it, and failureReading turns the LanguageModelError thrown by fromContent into text that can be
 * compared. One table of symbol words drives both the lookup test and the check of the order in
 * the schema. Schema descriptions and failure messages are compared literally, so rewording either
 * in the program means changing the expected text here too.
 */
#include "intelligence/AnswerSchema.h"
#include "intelligence/GeneratedAlias.h"
#include "intelligence/GeneratedSymbol.h"
#include "intelligence/GeneratedTint.h"
#include "intelligence/IntelligenceTexts.h"
#include "intelligence/NewThemeIdeas.h"
#include "intelligence/ThemeIdea.h"
#include "intelligence/ThemeIdeas.h"
#include "platform/LanguageModel.h"
#include "platform/LanguageModelError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Wrapping the text in brackets lets a bare value such as "Tax" in quotes be parsed, where a
// document would otherwise need an object or array at its top. For "[]" the parser sees "[[]]",
// and the first element is the empty list itself. Malformed text gives an empty array, whose
// first() is an undefined value rather than an error.
QJsonValue parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

// The description of the failure that reading `content` as T gives, or "" when it reads.
template <typename T> QString failureReading(const QJsonValue& content)
{
    // The value that was read is dropped, since the caller wants the outcome alone. Exceptions
    // other than LanguageModelError are not caught here and reach the test.
    try {
        T::fromContent(content);
    } catch (const LanguageModelError& error) {
        return error.description();
    }
    // An empty string stands for success, so an error whose description were empty would look the
    // same as a clean read.
    return {};
}

// The defaults form an answer that ThemeIdea accepts, so a test that changes one field knows which
// field caused the failure.
QJsonObject idea(const QString& symbol = "work", const QString& tint = "blue")
{
    return { { "name", "Work" }, { "purpose", "jobs" }, { "symbol", symbol }, { "tint", tint } };
}

// Repeats the same idea count times, so the themes are all equal and the count is the one thing
// that varies. For 0 the "themes" key is still there with an empty array, which tests the lower
// limit and not a missing property.
QJsonObject ideas(int count)
{
    QJsonArray themes;
    for (int i = 0; i < count; ++i)
        themes.append(idea());
    return { { "themes", themes } };
}

// The symbol table in its order.
const std::pair<const char*, const char*> kSymbolRows[] = {
    { "work", "briefcase.fill" },
    { "clients", "person.2.fill" },
    { "company", "building.2.fill" },
    { "money", "eurosign.circle.fill" },
    { "documents", "doc.text.fill" },
    { "design", "paintpalette.fill" },
    { "fonts", "textformat" },
    { "photos", "photo.fill" },
    { "video", "film.fill" },
    { "music", "music.note" },
    { "code", "chevron.left.forwardslash.chevron.right" },
    { "tools", "hammer.fill" },
    { "school", "graduationcap.fill" },
    { "home", "house.fill" },
    { "health", "heart.fill" },
    { "travel", "airplane" },
    { "shopping", "cart.fill" },
    { "books", "book.fill" },
    { "games", "gamecontroller.fill" },
    { "nature", "leaf.fill" },
    { "archive", "archivebox.fill" },
    { "cloud", "icloud.fill" },
    { "ideas", "lightbulb.fill" },
    { "admin", "tray.full.fill" },
    { "family", "person.3.fill" },
    { "downloads", "arrow.down.circle.fill" },
    { "favorites", "star.fill" },
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data is not a test: it fills the table for its namesake, which then
// runs once per row.
class tst_ModelAnswers : public QObject {
    Q_OBJECT

private slots:
    void tintsAreTheThemeColours();
    void symbolTable_data();
    void symbolTable();
    void wordsAreMatchedExactly();

    void wordListSchemas();
    void structureSchemas();

    void outOfListWordsAreRefused_data();
    void outOfListWordsAreRefused();
    void themeCounts_data();
    void themeCounts();
    void missingOrWrongFields_data();
    void missingOrWrongFields();
    void themeIdeaRoundTrip();
    void aliasReadsItsName();
    void otherSchemasAreCheckedTheSameWay();
};

void tst_ModelAnswers::tintsAreTheThemeColours()
{
    // The order counts as well as the content, because the final comparison is between whole
    // lists. A new, removed or moved tint has to be matched here.
    const QStringList expected { "blue", "indigo", "purple", "pink", "red", "orange", "yellow", "green", "mint", "teal",
        "cyan", "brown", "graphite" };
    QStringList words;
    for (GeneratedTint tint : GeneratedTints::allCases()) {
        words.append(GeneratedTints::toString(tint));
        // A generated tint becomes a theme tint through its word.
        QCOMPARE(ThemeTints::toString(GeneratedTints::themeTint(tint)), GeneratedTints::toString(tint));
    }
    QCOMPARE(words, expected);
}

void tst_ModelAnswers::symbolTable_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("systemImage");
    // The word is also the row's tag, so a failure names the symbol concerned.
    for (const auto& [word, image] : kSymbolRows)
        QTest::newRow(word) << QString::fromLatin1(word) << QString::fromLatin1(image);
}

void tst_ModelAnswers::symbolTable()
{
    QFETCH(QString, word);
    QFETCH(QString, systemImage);
    const std::optional<GeneratedSymbol> symbol = GeneratedSymbols::fromString(word);
    // QVERIFY leaves the slot when the word is unknown, so the optional is not dereferenced while
    // empty below.
    QVERIFY(symbol);
    QCOMPARE(GeneratedSymbols::systemImageName(*symbol), systemImage);
    QCOMPARE(GeneratedSymbols::toString(*symbol), word);
}

void tst_ModelAnswers::wordsAreMatchedExactly()
{
    // The table test proves that each listed word is known, but would not notice an additional
    // symbol. This count does: the table has 27 rows too.
    QCOMPARE(GeneratedSymbols::allCases().size(), 27);
    QCOMPARE(GeneratedTints::fromString("blue"), GeneratedTint::Blue);
    // Matching neither folds case nor trims spaces, and a system image name is not accepted in
    // place of its word.
    QCOMPARE(GeneratedTints::fromString("Blue"), std::nullopt);
    QCOMPARE(GeneratedTints::fromString(" blue"), std::nullopt);
    QCOMPARE(GeneratedSymbols::fromString("Work"), std::nullopt);
    QCOMPARE(GeneratedSymbols::fromString("briefcase.fill"), std::nullopt);
}

void tst_ModelAnswers::wordListSchemas()
{
    const QJsonObject tint = GeneratedTints::generationSchema();
    QCOMPARE(tint.value("title").toString(), QStringLiteral("GeneratedTint"));
    QCOMPARE(tint.value("type").toString(), QStringLiteral("string"));
    QCOMPARE(tint.value("enum").toArray().size(), 13);
    QCOMPARE(tint.value("enum").toArray().first().toString(), QStringLiteral("blue"));
    QCOMPARE(tint.value("enum").toArray().last().toString(), QStringLiteral("graphite"));
    // The bare word list carries no description; the field that uses it adds its own, as the
    // ThemeIdea schema does for symbol and tint.
    QVERIFY(!tint.contains("description"));

    const QJsonObject symbol = GeneratedSymbols::generationSchema();
    QCOMPARE(symbol.value("title").toString(), QStringLiteral("GeneratedSymbol"));
    // The words are offered in the order of the table.
    QJsonArray words;
    for (const auto& [word, image] : kSymbolRows)
        words.append(QString::fromLatin1(word));
    QCOMPARE(symbol.value("enum").toArray(), words);
    QVERIFY(!symbol.contains("description"));
}

// Objects compare by key whatever the order they were written in, but arrays compare by position.
// The order of "required" is therefore part of what is checked, while that of "properties" is not.
void tst_ModelAnswers::structureSchemas()
{
    const QJsonObject idea = ThemeIdea::generationSchema();
    QCOMPARE(idea.value("title").toString(), QStringLiteral("ThemeIdea"));
    QCOMPARE(idea.value("type").toString(), QStringLiteral("object"));
    QVERIFY(!idea.contains("description"));
    QCOMPARE(idea.value("required").toArray(), (QJsonArray { "name", "purpose", "symbol", "tint" }));
    const QJsonObject fields = idea.value("properties").toObject();
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields.value("name").toObject(),
        (QJsonObject { { "type", "string" },
            { "description",
                "Short theme name in the requested language, one or two words, saying what the folders are "
                "for. Never a place on the computer like Documents or Downloads, never a vague word like "
                "Files or Other." } }));
    QCOMPARE(fields.value("purpose").toObject(),
        (QJsonObject { { "type", "string" },
            { "description", "What kind of folders go in this theme, in a few words, in the requested language." } }));
    // The field's expected schema is the full word list with a description added, so a change to
    // the list must show up inside ThemeIdea as well.
    QJsonObject symbol = GeneratedSymbols::generationSchema();
    symbol.insert("description", "The icon that best illustrates the theme.");
    QCOMPARE(fields.value("symbol").toObject(), symbol);
    QJsonObject tint = GeneratedTints::generationSchema();
    tint.insert("description", "A color that suits the theme, different for each theme.");
    QCOMPARE(fields.value("tint").toObject(), tint);

    const QJsonObject all = ThemeIdeas::generationSchema();
    QCOMPARE(all.value("title").toString(), QStringLiteral("ThemeIdeas"));
    QCOMPARE(all.value("required").toArray(), QJsonArray { "themes" });
    // The whole ThemeIdea schema is embedded under "items", not referred to by name. The limits 1
    // and 8 are the ones themeCounts tries out when reading.
    QCOMPARE(all.value("properties").toObject().value("themes").toObject(),
        (QJsonObject { { "type", "array" },
            { "description", "The themes, broad enough that each one gathers several folders." }, { "items", idea },
            { "minItems", 1 }, { "maxItems", 8 } }));

    const QJsonObject fresh = NewThemeIdeas::generationSchema();
    QCOMPARE(fresh.value("title").toString(), QStringLiteral("NewThemeIdeas"));
    // Same items as ThemeIdeas but at most 3 themes, so an answer with 4 reads as ThemeIdeas and
    // fails as NewThemeIdeas.
    QCOMPARE(fresh.value("properties").toObject().value("themes").toObject(),
        (QJsonObject { { "type", "array" },
            { "description", "New themes for folders that fit none of the person's themes, as few as possible." },
            { "items", idea }, { "minItems", 1 }, { "maxItems", 3 } }));

    const QJsonObject alias = GeneratedAlias::generationSchema();
    QCOMPARE(alias.value("title").toString(), QStringLiteral("GeneratedAlias"));
    QCOMPARE(alias.value("required").toArray(), QJsonArray { "name" });
    QCOMPARE(alias.value("properties").toObject().value("name").toObject().value("description").toString(),
        QStringLiteral("A clear, human-friendly name for the folder, 1 to 4 words, in the requested language, "
                       "without file-system clutter like underscores or version numbers."));
}

void tst_ModelAnswers::outOfListWordsAreRefused_data()
{
    QTest::addColumn<QJsonObject>("content");
    QTest::addColumn<QString>("failure");
    QTest::newRow("lower-case words") << idea("work", "blue") << "";
    // The symbol is valid here, so the message must come from the tint. It quotes the refused word
    // as received and names the word list, not the field.
    QTest::newRow("capital tint") << idea("work", "Blue") << "Unexpected rawValue \"Blue\" for GeneratedTint";
    QTest::newRow("system symbol name") << idea("briefcase.fill", "blue")
                                        << "Unexpected rawValue \"briefcase.fill\" for GeneratedSymbol";
    // The inner quote appears in the message as it is, without a backslash; the backslashes here
    // belong to the C++ literal.
    QTest::newRow("quote in word") << idea("work", "bl\"ue") << "Unexpected rawValue \"bl\"ue\" for GeneratedTint";
}

void tst_ModelAnswers::outOfListWordsAreRefused()
{
    QFETCH(QJsonObject, content);
    QFETCH(QString, failure);
    // The valid row expects an empty failure, which shows that the default idea is accepted before
    // the other rows rely on it.
    QCOMPARE(failureReading<ThemeIdea>(content), failure);
    // Inside a list of themes the same word fails the whole answer.
    QCOMPARE(failureReading<ThemeIdeas>(QJsonObject { { "themes", QJsonArray { idea(), content } } }), failure);
}

void tst_ModelAnswers::themeCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ideasRead");
    QTest::addColumn<bool>("newIdeasRead");
    // The rows sit on both sides of each limit: 0 and 1 for the minimum, 3 and 4 for
    // NewThemeIdeas, 8 and 9 for ThemeIdeas.
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("one") << 1 << true << true;
    QTest::newRow("three") << 3 << true << true;
    QTest::newRow("four") << 4 << true << false;
    QTest::newRow("eight") << 8 << true << false;
    QTest::newRow("nine") << 9 << false << false;
}

void tst_ModelAnswers::themeCounts()
{
    QFETCH(int, count);
    QFETCH(bool, ideasRead);
    QFETCH(bool, newIdeasRead);
    QCOMPARE(failureReading<ThemeIdeas>(ideas(count)).isEmpty(), ideasRead);
    QCOMPARE(failureReading<NewThemeIdeas>(ideas(count)).isEmpty(), newIdeasRead);
    // Reading a refused count would throw out of the slot, so the size is compared just for counts
    // that are expected to read.
    if (ideasRead)
        QCOMPARE(ThemeIdeas::fromContent(ideas(count)).themes.size(), count);
}

void tst_ModelAnswers::missingOrWrongFields_data()
{
    // The column holds QJsonValue rather than QJsonObject so that rows can also pass a list or a
    // text. Objects are wrapped explicitly because the type streamed into a row has to match its
    // column.
    QTest::addColumn<QJsonValue>("content");
    QTest::addColumn<QString>("failure");
    QJsonObject noPurpose = idea();
    noPurpose.remove("purpose");
    QTest::newRow("missing purpose") << QJsonValue(noPurpose) << "Missing property \"purpose\" in ThemeIdea";
    QJsonObject numberName = idea();
    // insert replaces the value already under the key, so the idea still has its four fields and
    // one has the wrong type.
    numberName.insert("name", 3);
    QTest::newRow("number as name") << QJsonValue(numberName) << "Expected a text for name";
    QJsonObject nullTint = idea();
    // A null is present but is not a word, so it gives a different message from a removed key, as
    // with purpose above.
    nullTint.insert("tint", QJsonValue::Null);
    QTest::newRow("null tint") << QJsonValue(nullTint) << "Expected a word for GeneratedTint";
    QTest::newRow("a list") << parse("[]") << "Expected an object for ThemeIdea";
    QTest::newRow("a text") << parse("\"Work\"") << "Expected an object for ThemeIdea";
    // Fields beyond the four are of no interest.
    QJsonObject extra = idea();
    extra.insert("emoji", "x");
    QTest::newRow("extra field") << QJsonValue(extra) << "";
}

void tst_ModelAnswers::missingOrWrongFields()
{
    QFETCH(QJsonValue, content);
    QFETCH(QString, failure);
    QCOMPARE(failureReading<ThemeIdea>(content), failure);
}

void tst_ModelAnswers::themeIdeaRoundTrip()
{
    // The accents and inner quotes must survive both directions unchanged. The content stays in
    // JSON values throughout and is not turned into text.
    const ThemeIdea original { "Côté \"clients\"", "invoices, contracts", GeneratedSymbol::Money,
        GeneratedTint::Graphite };
    const QJsonObject content = original.toContent();
    QCOMPARE(content,
        (QJsonObject { { "name", "Côté \"clients\"" }, { "purpose", "invoices, contracts" }, { "symbol", "money" },
            { "tint", "graphite" } }));
    QCOMPARE(ThemeIdea::fromContent(content), original);

    // The second idea has an empty purpose, which reads back as valid: the field must be present
    // but may be empty.
    const ThemeIdeas list { { original, ThemeIdea { "Home", "", GeneratedSymbol::Home, GeneratedTint::Mint } } };
    QCOMPARE(ThemeIdeas::fromContent(list.toContent()), list);
    QCOMPARE(GeneratedTints::fromContent(GeneratedTints::toContent(GeneratedTint::Teal)), GeneratedTint::Teal);
}

void tst_ModelAnswers::aliasReadsItsName()
{
    // The spaces around the name are kept, so code that wants a trimmed name has to do that after
    // reading.
    QCOMPARE(GeneratedAlias::fromContent(parse("{\"name\": \" Tax papers \"}")).name, QStringLiteral(" Tax papers "));
    QCOMPARE(failureReading<GeneratedAlias>(parse("{\"title\": \"Tax\"}")),
        QStringLiteral("Missing property \"name\" in GeneratedAlias"));
    QCOMPARE(failureReading<GeneratedAlias>(parse("\"Tax\"")), QStringLiteral("Expected an object for GeneratedAlias"));
}

// Applies AnswerSchema::check to a schema built at run time, with no matching C++ type. The
// messages take their names from the "title" entries, so they have the same form as those for the
// built-in types.
void tst_ModelAnswers::otherSchemasAreCheckedTheSameWay()
{
    // A form made on the fly: each folder gets one of the offered theme names.
    const QJsonObject theme { { "title", "Theme" }, { "type", "string" },
        { "enum", QJsonArray { "Work", "None of these" } } };
    const QJsonObject filing { { "title", "Filing" }, { "type", "object" },
        { "properties", QJsonObject { { "folder1", theme }, { "folder2", theme } } },
        { "required", QJsonArray { "folder1", "folder2" } } };
    // This call stands outside a try block because it must pass; an exception would leave the slot
    // and fail the test.
    AnswerSchema::check(parse("{\"folder1\": \"Work\", \"folder2\": \"None of these\"}"), filing);
    try {
        AnswerSchema::check(parse("{\"folder1\": \"Work\", \"folder2\": \"work\"}"), filing);
        // Reached if check returns without throwing. Without this line, a check that accepted
        // everything would pass the test.
        QFAIL("a word outside the list was read");
    } catch (const LanguageModelError& error) {
        // The name in the message is the title of the word list, Theme, and not the property
        // folder2 that held the word.
        QCOMPARE(error.description(), QStringLiteral("Unexpected rawValue \"work\" for Theme"));
    }
    try {
        AnswerSchema::check(parse("{\"folder1\": \"Work\"}"), filing);
        QFAIL("a missing folder was read");
    } catch (const LanguageModelError& error) {
        // For a missing property the name is that of the enclosing object, Filing. folder1 is
        // present and valid, so the message can concern folder2 alone.
        QCOMPARE(error.description(), QStringLiteral("Missing property \"folder2\" in Filing"));
    }
}

// Supplies a main that runs the class with a QCoreApplication, so no display is needed. The moc
// include after it is required because a class with Q_OBJECT is declared in a source file rather
// than a header.
QTEST_GUILESS_MAIN(tst_ModelAnswers)
#include "tst_ModelAnswers.moc"
