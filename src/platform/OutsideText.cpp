/*
 * Makes foreign names fit for display by sorting their characters by Unicode category into kept,
 * turned into a space, or dropped. clean() walks a name by code point and does the sorting through
 * kindOf(); inSentence() then cuts and isolates the result, while oneLine() returns it whole.
 * breaksAsSpaces() shares only the sorting and keeps the length.
 */
#include "platform/OutsideText.h"

#include <QTextBoundaryFinder>

namespace OutsideText {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;
constexpr char16_t kZeroWidthNonJoiner = 0x200C;
constexpr char16_t kZeroWidthJoiner = 0x200D;

enum class Kind { Kept, Space, Dropped };

Kind kindOf(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control: // tabs, line feeds, returns, NUL, the C1 controls
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return Kind::Space;
    case QChar::Other_Format:
        // The joiners shape emoji sequences and some scripts, and move nothing around.
        return c == kZeroWidthJoiner || c == kZeroWidthNonJoiner ? Kind::Kept : Kind::Dropped;
    // An ordinary space lands here too, so clean() does not merge it with its neighbours: a space
    // and then a tab come out as two spaces.
    default: return Kind::Kept;
    }
}

QString clean(const QString& name)
{
    QString out;
    out.reserve(name.size());
    bool spaced = false;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n;) {
        const QChar unit = name.at(i);
        qsizetype units = 1;
        char32_t c = unit.unicode();
        if (unit.isHighSurrogate() && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, name.at(i + 1));
            units = 2;
        }
        // Half a pair is replaced before kindOf() sees it, since its category would let it through
        // as kept.
        if (units == 1 && unit.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
            spaced = false;
        } else {
            const Kind kind = kindOf(c);
            if (kind == Kind::Kept)
                out.append(name.mid(i, units));
            else if (kind == Kind::Space && !spaced)
                out.append(QLatin1Char(' '));
            // A run of breaks and controls is one space, whatever invisible marks lie among them.
            spaced = kind == Kind::Space || (spaced && kind == Kind::Dropped);
        }
        i += units;
    }
    return out;
}

QString cut(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        // Cuts only when text follows the 80th cluster: 80 stay whole, 81 become 80 and the
        // ellipsis.
        if (++count == kLongest && graphemes.position() < text.size())
            return text.left(graphemes.position()) + QChar(0x2026);
    }
    return text;
}

} // namespace

QString oneLine(const QString& name)
{
    return clean(name);
}

QString breaksAsSpaces(const QString& name)
{
    QString out = name;
    for (QChar& unit : out) {
        // No break or control character lies outside the Basic Multilingual Plane.
        if (!unit.isSurrogate() && kindOf(unit.unicode()) == Kind::Space)
            unit = QLatin1Char(' ');
    }
    return out;
}

QString inSentence(const QString& name)
{
    // The isolates go on last: clean() would drop them as format characters, and cut() could take
    // the closing one off. Cleaning before the cut keeps dropped marks from counting towards the
    // length.
    return QChar(kFirstStrongIsolate) + cut(clean(name)) + QChar(kPopDirectionalIsolate);
}

} // namespace OutsideText
