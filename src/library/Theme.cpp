/*
 * Defines the set of theme colours with their stored text, screen colour and title, and turns
 * themes into JSON and back. A tint is written through toString and read through fromString, which
 * tries the entries of allCases, so these three must agree for a saved theme to load. The inbox is
 * built in code with a fixed id and a translated name. Reading is strict about the fields a theme
 * cannot do without and throws on the first one that does not fit.
 */
#include "library/Theme.h"

#include "platform/Json.h"
#include "platform/JsonWriter.h"

#include <QCoreApplication>
#include <QHash>
#include <limits>

namespace ThemeTints {

// Each tint has to be listed here: fromString knows only these, and addNewTheme draws its colours
// from them. One that is left out could be written but not read back.
const QList<ThemeTint>& allCases()
{
    static const QList<ThemeTint> cases = {
        ThemeTint::Blue, ThemeTint::Indigo, ThemeTint::Purple, ThemeTint::Pink,  ThemeTint::Red,
        ThemeTint::Orange, ThemeTint::Yellow, ThemeTint::Green, ThemeTint::Mint, ThemeTint::Teal,
        ThemeTint::Cyan, ThemeTint::Brown, ThemeTint::Graphite,
    };
    return cases;
}

// These texts end up in saved data, so changing one makes themes stored with the old text fail to
// load. They are not for display; title gives the translated name.
QString toString(ThemeTint tint)
{
    switch (tint) {
    case ThemeTint::Blue: return QStringLiteral("blue");
    case ThemeTint::Indigo: return QStringLiteral("indigo");
    case ThemeTint::Purple: return QStringLiteral("purple");
    case ThemeTint::Pink: return QStringLiteral("pink");
    case ThemeTint::Red: return QStringLiteral("red");
    case ThemeTint::Orange: return QStringLiteral("orange");
    case ThemeTint::Yellow: return QStringLiteral("yellow");
    case ThemeTint::Green: return QStringLiteral("green");
    case ThemeTint::Mint: return QStringLiteral("mint");
    case ThemeTint::Teal: return QStringLiteral("teal");
    case ThemeTint::Cyan: return QStringLiteral("cyan");
    case ThemeTint::Brown: return QStringLiteral("brown");
    case ThemeTint::Graphite: return QStringLiteral("graphite");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new tint is not handled.
    return QString();
}

std::optional<ThemeTint> fromString(const QString& raw)
{
    for (ThemeTint tint : allCases()) {
        if (toString(tint) == raw)
            return tint;
    }
    return std::nullopt;
}

QColor color(ThemeTint tint)
{
    // The desktop's usual system colours (light appearance).
    switch (tint) {
    case ThemeTint::Blue: return QColor(0, 122, 255);
    case ThemeTint::Indigo: return QColor(88, 86, 214);
    case ThemeTint::Purple: return QColor(175, 82, 222);
    case ThemeTint::Pink: return QColor(255, 45, 85);
    case ThemeTint::Red: return QColor(255, 59, 48);
    case ThemeTint::Orange: return QColor(255, 149, 0);
    case ThemeTint::Yellow: return QColor(255, 204, 0);
    case ThemeTint::Green: return QColor(40, 205, 65);
    case ThemeTint::Mint: return QColor(0, 199, 190);
    case ThemeTint::Teal: return QColor(48, 176, 199);
    case ThemeTint::Cyan: return QColor(50, 173, 230);
    case ThemeTint::Brown: return QColor(162, 132, 94);
    case ThemeTint::Graphite: return QColor(142, 142, 147);
    }
    return QColor();
}

// Each name is spelled out as a literal in its own call, because Qt's translation tools collect
// strings from the source and cannot see computed ones.
QString title(ThemeTint tint)
{
    switch (tint) {
    case ThemeTint::Blue: return QCoreApplication::translate("ThemeTint", "Blue");
    case ThemeTint::Indigo: return QCoreApplication::translate("ThemeTint", "Indigo");
    case ThemeTint::Purple: return QCoreApplication::translate("ThemeTint", "Purple");
    case ThemeTint::Pink: return QCoreApplication::translate("ThemeTint", "Pink");
    case ThemeTint::Red: return QCoreApplication::translate("ThemeTint", "Red");
    case ThemeTint::Orange: return QCoreApplication::translate("ThemeTint", "Orange");
    case ThemeTint::Yellow: return QCoreApplication::translate("ThemeTint", "Yellow");
    case ThemeTint::Green: return QCoreApplication::translate("ThemeTint", "Green");
    case ThemeTint::Mint: return QCoreApplication::translate("ThemeTint", "Mint");
    case ThemeTint::Teal: return QCoreApplication::translate("ThemeTint", "Teal");
    case ThemeTint::Cyan: return QCoreApplication::translate("ThemeTint", "Cyan");
    case ThemeTint::Brown: return QCoreApplication::translate("ThemeTint", "Brown");
    case ThemeTint::Graphite: return QCoreApplication::translate("ThemeTint", "Graphite");
    }
    return QString();
}

} // namespace ThemeTints

// Folders and views recognise the inbox by this id, so it must stay the same between runs.
const QUuid& Theme::inboxID()
{
    static const QUuid id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000F01D"));
    return id;
}

Theme Theme::inbox()
{
    Theme theme;
    theme.id = inboxID();
    // Translated on each call, so the name follows the translation installed at that time.
    theme.name = QCoreApplication::translate("Theme", "To sort");
    theme.symbol = QStringLiteral("tray.fill");
    theme.tint = ThemeTint::Graphite;
    // No stored order can be larger, so the inbox never sorts ahead of a theme by order.
    theme.order = std::numeric_limits<qint64>::max();
    return theme;
}

// The keys are written by hand in alphabetical order, so a new field has to be put in at its
// sorted place. A missing column is left out altogether, which keeps "not placed" distinct from
// column 0.
void Theme::write(JsonWriter& w) const
{
    w.beginObject();
    if (column) {
        w.key(QLatin1String("column"));
        w.integer(*column);
    }
    w.key(QLatin1String("id"));
    w.string(Json::uuidText(id));
    w.key(QLatin1String("isLocked"));
    w.boolean(isLocked);
    w.key(QLatin1String("isPlaceholder"));
    w.boolean(isPlaceholder);
    w.key(QLatin1String("name"));
    w.string(name);
    w.key(QLatin1String("order"));
    w.integer(order);
    w.key(QLatin1String("symbol"));
    w.string(symbol);
    w.key(QLatin1String("tint"));
    w.string(ThemeTints::toString(tint));
    w.endObject();
}

QJsonObject Theme::toJson() const
{
    return jsonObjectOf(*this);
}

// The id, name, symbol, tint and order are required; the flags default to false and the column may
// be absent.
Theme Theme::fromJson(const QJsonObject& o)
{
    static constexpr const char* what = "theme";
    Theme theme;
    theme.id = Json::requireUuid(o, QLatin1String("id"), what);
    theme.name = Json::requireString(o, QLatin1String("name"), what);
    theme.symbol = Json::requireString(o, QLatin1String("symbol"), what);
    const QString tint = Json::requireString(o, QLatin1String("tint"), what);
    const auto parsedTint = ThemeTints::fromString(tint);
    // An unknown tint is an error rather than a fallback to blue, so the stored colour is not
    // silently replaced.
    if (!parsedTint)
        throw Json::Error(QStringLiteral("Unexpected tint \"%1\" in a theme.").arg(tint));
    theme.tint = *parsedTint;
    theme.order = Json::requireInt64(o, QLatin1String("order"), what);
    theme.isLocked = Json::optionalBool(o, QLatin1String("isLocked"), what).value_or(false);
    // Taken as stored, even if negative or too large; FolderStore::clampedColumn brings it into
    // range when it is used.
    theme.column = Json::optionalInt64(o, QLatin1String("column"), what);
    theme.isPlaceholder = Json::optionalBool(o, QLatin1String("isPlaceholder"), what).value_or(false);
    return theme;
}

size_t qHash(const Theme& t, size_t seed)
{
    // The separate has_value term tells a missing column from a stored -1, which value_or alone
    // would hash alike.
    return qHashMulti(seed, t.id, t.name, t.symbol, int(t.tint), t.order, t.isLocked, t.column.value_or(-1),
                      t.column.has_value(), t.isPlaceholder);
}
