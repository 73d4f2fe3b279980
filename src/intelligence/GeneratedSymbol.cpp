/*
 * Ties each icon choice to the word used in JSON and to a symbol name for display, all from one
 * constant table. Lookups by enumerator index the table directly, while lookups by word scan it.
 * The schema offers the table's words, and reading content checks against that schema before
 * turning the word back into an enumerator.
 */
#include "intelligence/GeneratedSymbol.h"

#include "intelligence/AnswerSchema.h"

namespace GeneratedSymbols {

namespace {
struct Entry {
    GeneratedSymbol symbol;
    const char* word;
    const char* systemImage;
};

// Row order must equal the enumerator order, because entry() uses the enumerator's value as the
// row index: Clients is 1 and so reads the second row. A row inserted out of step would give wrong
// words and icons without any error.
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

const Entry& entry(GeneratedSymbol symbol)
{
    return kTable[static_cast<int>(symbol)];
}
} // namespace

const QList<GeneratedSymbol>& allCases()
{
    // Built from the table on first use and kept, so the returned reference stays valid for later
    // callers.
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
    return AnswerSchema::wordList(QStringLiteral("GeneratedSymbol"), AnswerSchema::wordsOf(allCases(), &toString));
}

QJsonValue toContent(GeneratedSymbol symbol)
{
    return toString(symbol);
}

GeneratedSymbol fromContent(const QJsonValue& content)
{
    AnswerSchema::check(content, generationSchema());
    // The dereference has no fallback. It relies on the check above to stop a word outside the
    // list, and the schema is made from the same table that fromString searches.
    return *fromString(content.toString());
}

} // namespace GeneratedSymbols
