/*
 * Fits a piece of text into a given width and draws it with some of its characters tinted. Every
 * route goes through fit: heightForWidth asks it for a height, and paint asks it for the string,
 * scale and colour ranges to draw, so measuring and drawing agree. Beneath it, computeShape tries
 * the text whole, then wrapped, then shrunk, then cut with an ellipsis, and shapeFor keeps the
 * outcome in a cache per thread. Highlights stay outside that cache: they arrive as character
 * numbers of the full text and are mapped onto the shown string at each call.
 */
#include "tiles/HighlightedText.h"

#include "insights/FolderSearch.h"
#include "platform/OutsideText.h"

#include <QCache>
#include <QEvent>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

struct Lines {
    int count = 0;
    qreal width = 0; // widest line
    qreal height = 0;
};

// Used for both measuring and painting, so that lines break at the same places in each. With
// several lines, a word wider than the line is broken inside rather than left to overflow.
QTextOption wrapping(int maxLines)
{
    QTextOption option;
    option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

// The 0.01 absorbs rounding in the measured widths, so text that exactly fills the width is not
// cut.
bool fits(const Lines& lines, qreal width, int maxLines)
{
    return lines.count <= maxLines && lines.width <= width + 0.01;
}

// The text with `removed` characters taken out where the mode truncates, and the positions of
// the characters kept, in the original's numbering (-1 for the ellipsis).
QString truncated(const QStringList& characters, int removed, Qt::TextElideMode mode, QList<int>* kept)
{
    const int n = int(characters.size());
    // The clamp keeps head and tailStart within the list whatever count is passed.
    removed = std::clamp(removed, 0, n);
    int head = 0; // characters kept at the start
    switch (mode) {
    case Qt::ElideLeft: head = 0; break;
    case Qt::ElideRight: head = n - removed; break;
    // The odd character goes to the head. With "abcde" and 2 removed, head is (5 - 2 + 1) / 2 = 2
    // and the tail starts at 4, giving "ab…e" and kept 0, 1, -1, 4.
    case Qt::ElideMiddle:
    case Qt::ElideNone: head = (n - removed + 1) / 2; break;
    }
    const int tailStart = head + removed;
    QString text;
    kept->clear();
    for (int i = 0; i < head; ++i) {
        text += characters[i];
        kept->append(i);
    }
    text += kEllipsis;
    kept->append(-1);
    for (int i = tailStart; i < n; ++i) {
        text += characters[i];
        kept->append(i);
    }
    return text;
}

} // namespace

HighlightedText::HighlightedText(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, since a narrower widget may need more lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HighlightedText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

// Highlights change only colours, never the size, so a repaint is enough and no new layout is
// requested.
void HighlightedText::setIndices(const QList<int>& indices)
{
    if (m_indices == indices)
        return;
    m_indices = indices;
    update();
}

void HighlightedText::setTint(const QColor& tint)
{
    m_style.tint = tint;
    update();
}

void HighlightedText::setColor(const QColor& color)
{
    m_style.color = color;
    update();
}

void HighlightedText::setMaxLines(int lines)
{
    m_style.maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

// The mode moves the cut but leaves the number of lines alone, so the geometry stays valid.
void HighlightedText::setElideMode(Qt::TextElideMode mode)
{
    m_style.elide = mode;
    update();
}

void HighlightedText::setAlignment(Qt::Alignment alignment)
{
    m_style.alignment = alignment;
    update();
}

void HighlightedText::setMinimumScaleFactor(qreal factor)
{
    // A factor that is not finite turns shrinking off. The lower limit of 0.1 keeps the divisions
    // by the scale in computeShape and paint away from zero.
    m_style.minimumScaleFactor = std::isfinite(factor) ? std::clamp<qreal>(factor, 0.1, 1) : 1;
    updateGeometry();
    update();
}

// The font and the fallback colour are read at each call rather than stored, so later font or
// palette changes are picked up by the next paint.
HighlightedText::Style HighlightedText::style() const
{
    Style s = m_style;
    s.font = font();
    if (!s.color.isValid())
        s.color = palette().color(QPalette::WindowText);
    return s;
}

// Indices count characters, while format ranges count UTF-16 units, so `start` adds up the units
// of the characters passed. If the first character takes two units, index 1 gives a range starting
// at 2. Order and duplicates in `indices` don't matter, and numbers beyond the text match nothing.
QList<QTextLayout::FormatRange> HighlightedText::formatRanges(
    const QString& text, const QList<int>& indices, const QColor& tint)
{
    QList<QTextLayout::FormatRange> ranges;
    if (indices.isEmpty() || text.isEmpty())
        return ranges;
    const QSet<int> wanted(indices.cbegin(), indices.cend());
    const QStringList characters = FolderSearch::characters(text);
    int start = 0;
    for (int i = 0; i < characters.size(); ++i) {
        const int length = int(characters[i].size());
        if (wanted.contains(i)) {
            // A match that touches the previous range extends it, so indices 3, 4, 5 become one
            // range instead of three.
            if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == start) {
                ranges.last().length += length;
            } else {
                QTextLayout::FormatRange range;
                range.start = start;
                range.length = length;
                range.format.setForeground(tint);
                ranges.append(range);
            }
        }
        start += length;
    }
    return ranges;
}

namespace {

// How a text is shown at a width, whatever is highlighted: computed once per text, font and
// width and kept, since a search only changes the highlights of names already laid out.
struct Shape {
    QString shown;
    QList<int> origin; // original character of each shown one (-1: added); empty: shown as is
    qreal scale = 1;
    int lines = 0;
    // Measured after scaling, in the caller's units.
    QSizeF size;
    bool truncated = false;
};

Shape computeShape(const QString& text, const HighlightedText::Style& style, qreal width)
{
    Shape result;
    const int maxLines = std::max(1, style.maxLines);
    const QFontMetricsF metrics(style.font);

    // Most names fit on one line: no layout needed to know it.
    const qreal singleWidth = metrics.horizontalAdvance(text);
    // An empty text also ends here, and still takes one line of the font's height.
    if (singleWidth <= width + 0.01 || text.isEmpty()) {
        result.shown = text;
        result.lines = 1;
        result.size = QSizeF(singleWidth, metrics.height());
        return result;
    }
    // Several lines: one wrapped layout tells whether it fits and, if not, where the last line
    // starts.
    int headEnd = 0; // UTF-16 end of the lines kept whole
    qreal headWidth = 0;
    qreal lineHeight = metrics.height();
    if (maxLines > 1) {
        QTextLayout layout(text, style.font);
        layout.setTextOption(wrapping(maxLines));
        layout.beginLayout();
        Lines lines;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // Only the lines before the last allowed one count as head. With 3 lines allowed and 5
            // needed, headEnd is the end of the second line, and everything after it competes for
            // the third.
            if (lines.count < maxLines - 1) {
                headEnd = line.textStart() + line.textLength();
                headWidth = std::max(headWidth, line.naturalTextWidth());
            }
            lineHeight = line.height();
            lines.height += line.height();
            lines.width = std::max(lines.width, line.naturalTextWidth());
            ++lines.count;
        }
        layout.endLayout();
        if (fits(lines, width, maxLines)) {
            result.shown = text;
            result.lines = lines.count;
            result.size = QSizeF(lines.width, lines.height);
            return result;
        }
    }

    // Shrink before truncating, on one line, as far as allowed.
    if (style.minimumScaleFactor < 1) {
        const qreal scale = singleWidth > 0 ? width / singleWidth : 1;
        // At width 90, a text 100 wide gets scale 0.9 and passes a minimum of 0.8. One 120 wide
        // would need 0.75, so it goes on to be cut.
        if (scale >= style.minimumScaleFactor) {
            result.shown = text;
            result.scale = scale;
            result.lines = 1;
            result.size = QSizeF(singleWidth * scale, metrics.height() * scale);
            return result;
        }
    }

    // Truncate. On several lines the first ones stay as wrapped and only the last line is cut,
    // as text views do; the break before it is kept with a line separator.
    const qreal scale = style.minimumScaleFactor < 1 ? style.minimumScaleFactor : 1;
    // The cut is searched in unscaled units: at scale 0.8, a width of 90 has room for 112.5 units
    // of text.
    const qreal room = width / scale;
    const QStringList characters = FolderSearch::characters(text);
    int headCount = 0;
    // The wrapped breaks were measured at full size, so they hold only at scale 1. A scaled text
    // is cut on a single line, even where more are allowed.
    if (maxLines > 1 && scale == 1) {
        // headEnd is in UTF-16 units, so whole characters are added up until the next would pass
        // it.
        for (int units = 0; headCount < characters.size() && units + characters[headCount].size() <= headEnd;)
            units += int(characters[headCount++].size());
    } else {
        headWidth = 0;
    }
    const QStringList head = characters.mid(0, headCount);
    const QStringList rest = characters.mid(headCount);
    // A text that has to be cut needs a side to cut from, so no elision is treated as cutting at
    // the end.
    const Qt::TextElideMode mode = style.elide == Qt::ElideNone ? Qt::ElideRight : style.elide;

    // The rest shaped once; the width of any cut is read from the positions of its characters
    // (the join's kerning aside), so the search for the cut shapes nothing more.
    const QString restText = rest.join(QString());
    // xs[i] is the x position just before character i, and xs[n] the full width, hence the extra
    // entry.
    std::vector<qreal> xs(rest.size() + 1, 0);
    {
        QTextLayout single(restText, style.font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        single.setTextOption(option);
        single.beginLayout();
        QTextLine line = single.createLine();
        single.endLayout();
        int offset = 0;
        for (qsizetype i = 0; i < rest.size(); ++i) {
            offset += int(rest[i].size());
            xs[i + 1] = line.isValid() ? line.cursorToX(offset) : 0;
        }
    }
    const qreal ellipsis = metrics.horizontalAdvance(kEllipsis);
    const int n = int(rest.size());
    // Width left after removing that many characters: head, ellipsis, tail. The split must match
    // the one in truncated, or the width tested would belong to another string.
    const auto cutWidth = [&](int removed) {
        int keptHead = 0;
        switch (mode) {
        case Qt::ElideLeft: keptHead = 0; break;
        case Qt::ElideRight: keptHead = n - removed; break;
        default: keptHead = (n - removed + 1) / 2; break;
        }
        return xs[keptHead] + ellipsis + (xs[n] - xs[keptHead + removed]);
    };
    // Finds the fewest removed characters that fit. With 10 characters and an ellipsis of 10 units
    // each and room for 65, removing 5 gives 60 and fits, while 4 gives 70 and doesn't. If nothing
    // fits, high stays at n and the ellipsis stands alone.
    int low = 1, high = n;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (cutWidth(mid) <= room + 0.01)
            high = mid;
        else
            low = mid + 1;
    }
    QList<int> kept;
    QString shown = truncated(rest, high, mode, &kept);
    // An ellipsis wider than the room still reports no more than the room.
    const qreal lastLine = std::min(cutWidth(high), room);
    if (headCount > 0) {
        QString headText = head.join(QString());
        // The wrapped line's trailing spaces would otherwise start the next line.
        while (headText.endsWith(QLatin1Char(' ')) && headCount > 0) {
            headText.chop(1);
            --headCount;
        }
        for (int i = 0; i < headCount; ++i)
            result.origin.append(i);
        // The line separator is a shown character too and needs its own entry, otherwise every
        // highlight after it would shift by one.
        result.origin.append(-1);
        shown = headText + QChar(QChar::LineSeparator) + shown;
    }
    // Taken from the head before its trailing spaces were dropped, because origin holds positions
    // in the full text.
    const int restStart = int(head.size());
    for (const int k : kept)
        result.origin.append(k < 0 ? -1 : restStart + k);
    result.shown = shown;
    result.scale = scale;
    result.lines = headCount > 0 ? maxLines : 1;
    const qreal height = headCount > 0 ? lineHeight * maxLines : metrics.height();
    result.size = QSizeF(std::max(headWidth, lastLine) * scale, height * scale);
    result.truncated = true;
    return result;
}

// The key holds what computeShape depends on; colours and alignment are left out because they
// don't affect the shape. The cache owns the shape and a later insert may evict it, so callers
// must copy what they need before calling again.
const Shape& shapeFor(const QString& text, const HighlightedText::Style& style, qreal width)
{
    thread_local QCache<QString, Shape> cache(4096);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(style.font.key())
                            .arg(width, 0, 'f', 2)
                            .arg(style.maxLines)
                            .arg(int(style.elide))
                            .arg(style.minimumScaleFactor, 0, 'f', 3)
                            .arg(text);
    if (const Shape* hit = cache.object(key))
        return *hit;
    auto* shape = new Shape(computeShape(text, style, width));
    cache.insert(key, shape);
    return *shape;
}

} // namespace

HighlightedText::Fitted HighlightedText::fit(
    const QString& name, const QList<int>& indices, const Style& style, qreal width)
{
    // A break in the name itself is drawn as a space: the name takes the lines its width gives.
    const QString text = OutsideText::breaksAsSpaces(name);
    // An infinite or undefined width means no limit, and a negative one counts as zero.
    width = std::isfinite(width) ? std::max<qreal>(0, width) : 1e9;
    const Shape& shape = shapeFor(text, style, width);
    Fitted result;
    result.shown = shape.shown;
    result.scale = shape.scale;
    result.lines = shape.lines;
    result.size = shape.size;
    result.truncated = shape.truncated;
    if (shape.origin.isEmpty()) {
        result.ranges = formatRanges(text, indices, style.tint);
        return result;
    }
    const QSet<int> wanted(indices.cbegin(), indices.cend());
    // Turns positions in the full text into positions in the shown string. In "ab…e" cut from
    // "abcde", a highlight on 4 moves to 3, and one on 2 disappears with its character.
    QList<int> shownIndices;
    for (int i = 0; i < shape.origin.size(); ++i)
        if (shape.origin[i] >= 0 && wanted.contains(shape.origin[i]))
            shownIndices.append(i);
    result.ranges = formatRanges(result.shown, shownIndices, style.tint);
    return result;
}

void HighlightedText::paint(
    QPainter& painter, const QRectF& box, const QString& text, const QList<int>& indices, const Style& style)
{
    const Fitted fitted = fit(text, indices, style, box.width());
    if (fitted.shown.isEmpty())
        return;
    // The painter is scaled later, so lines are laid out and aligned in unscaled units.
    const qreal room = box.width() / fitted.scale;
    QTextLayout layout(fitted.shown, style.font);
    layout.setTextOption(wrapping(style.maxLines));
    layout.setFormats(fitted.ranges);
    layout.beginLayout();
    qreal y = 0;
    int count = 0;
    while (count < std::max(1, style.maxLines)) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(style.maxLines == 1 ? std::max(room, line.naturalTextWidth()) : room);
        const qreal natural = line.naturalTextWidth();
        qreal x = 0;
        if (style.alignment & Qt::AlignHCenter)
            x = (room - natural) / 2;
        else if (style.alignment & Qt::AlignRight)
            x = room - natural;
        line.setPosition(QPointF(x, y));
        y += line.height();
        ++count;
    }
    layout.endLayout();

    qreal top = box.top();
    // The box is in unscaled coordinates, so the text height is scaled before the two are
    // compared.
    const qreal height = y * fitted.scale;
    if (style.alignment & Qt::AlignVCenter)
        top += (box.height() - height) / 2;
    else if (style.alignment & Qt::AlignBottom)
        top += box.height() - height;
    painter.save();
    // Moving before scaling keeps the offset in the box's own units.
    painter.translate(box.left(), top);
    painter.scale(fitted.scale, fitted.scale);
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(0, 0));
    painter.restore();
}

// Asks for the whole text on one line at full size; wrapping, shrinking and cutting start only
// when the layout gives less.
QSize HighlightedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

QSize HighlightedText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the text as far as it likes.
    return QSize(0, int(std::ceil(QFontMetricsF(font()).height())));
}

int HighlightedText::heightForWidth(int width) const
{
    const Fitted fitted = fit(m_text, m_indices, style(), width);
    // Rounded up so that a fraction of a pixel doesn't clip the last line. The floor is one line
    // at the fitted scale, so shrunk text doesn't reserve full height.
    return int(std::ceil(std::max(fitted.size.height(), QFontMetricsF(font()).height() * fitted.scale)));
}

void HighlightedText::changeEvent(QEvent* event)
{
    // The size hints are measured from the font. Cached shapes need no clearing, as the font is
    // part of their key.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void HighlightedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(rect()), m_text, m_indices, style());
}
