/*
 * Turns text into a comparison key, one code point at a time: decompose it, drop combining marks,
 * fold case, each step only as the options ask. ASCII takes a shorter path. The overloads all end
 * in the one that can also record where each result code unit came from.
 */
#include "platform/TextFold.h"

namespace TextFold {

namespace {

void appendCodePoint(QString& out, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(char16_t(cp)));
    }
}

bool isHangulSyllable(char32_t cp)
{
    return cp >= 0xAC00 && cp <= 0xD7A3;
}

// Appends the canonical (and, with Width, the wide/narrow) decomposition of cp.
void decompose(char32_t cp, Options options, QList<char32_t>& out)
{
    if (cp < 0x80 || isHangulSyllable(cp)) {
        out.append(cp);
        return;
    }
    const QChar::Decomposition tag = QChar::decompositionTag(cp);
    const bool canonical = tag == QChar::Canonical;
    const bool width = (tag == QChar::Wide || tag == QChar::Narrow) && options.testFlag(Option::Width);
    if (!canonical && !width) {
        out.append(cp);
        return;
    }
    // A decomposition may itself decompose, hence the recursion: U+01D6 gives U+00FC and U+0304,
    // and U+00FC gives "u" and U+0308.
    const QString parts = QChar::decomposition(cp);
    for (char32_t part : parts.toUcs4())
        decompose(part, options, out);
}

void foldCase(char32_t cp, QString& out)
{
    if (cp == 0x00DF || cp == 0x1E9E) { // ß and ẞ fold to "ss", as full case folding does
        out.append(QLatin1String("ss"));
        return;
    }
    appendCodePoint(out, QChar::toCaseFolded(cp));
}

} // namespace

QString fold(const QString& text, Options options, QList<qsizetype>* sourceIndex)
{
    QString out;
    out.reserve(text.size());
    if (sourceIndex) {
        sourceIndex->clear();
        sourceIndex->reserve(text.size());
    }
    QList<char32_t> pieces;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype start = i;
        char32_t cp = text.at(i).unicode();
        // A surrogate without its partner is taken as a single unit and passes through.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            i += 2;
        } else {
            ++i;
        }

        const qsizetype before = out.size();
        if (cp < 0x80) {
            // Fast path for ASCII: nothing to decompose.
            out.append(QChar(options.testFlag(Option::Case) && cp >= 'A' && cp <= 'Z' ? char16_t(cp + 32)
                                                                                      : char16_t(cp)));
        } else {
            pieces.clear();
            // Width alone also splits canonical forms, so "é" becomes two code points here; the
            // composition at the end joins them again when no index is wanted.
            if (options.testFlag(Option::Diacritics) || options.testFlag(Option::Width))
                decompose(cp, options, pieces);
            else
                pieces.append(cp);
            for (char32_t piece : pieces) {
                if (options.testFlag(Option::Diacritics) && QChar::category(piece) == QChar::Mark_NonSpacing)
                    continue;
                if (options.testFlag(Option::Case))
                    foldCase(piece, out);
                else
                    appendCodePoint(out, piece);
            }
        }
        // One source character can give several units or none: "aß" folded for case gives "ass"
        // with the indices 0, 1, 1, and a dropped mark adds no entry.
        if (sourceIndex) {
            for (qsizetype k = before; k < out.size(); ++k)
                sourceIndex->append(start);
        }
    }
    // Without diacritic folding, compose again so that "é" and "e◌́" compare equal.
    if (!options.testFlag(Option::Diacritics) && !sourceIndex)
        return out.normalized(QString::NormalizationForm_C);
    // Text with a source index is returned uncomposed, since composing could shorten it and the
    // entries would no longer line up.
    return out;
}

QString foldComposed(const QString& text, Options options)
{
    // U+1112, U+1161 and U+11AB become the one syllable U+D55C here, which the fold then leaves
    // whole.
    return fold(text.normalized(QString::NormalizationForm_C), options, nullptr);
}

QString fold(const QString& text, Options options)
{
    return fold(text, options, nullptr);
}

} // namespace TextFold
