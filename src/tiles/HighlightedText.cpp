#include "tiles/HighlightedText.h"

#include "insights/FolderSearch.h"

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

QTextOption wrapping(int maxLines)
{
    QTextOption option;
    option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

Lines measure(const QString& text, const QFont& font, qreal width, int maxLines)
{
    Lines lines;
    if (maxLines == 1) {
        const QFontMetricsF metrics(font);
        lines.count = 1;
        lines.width = metrics.horizontalAdvance(text);
        lines.height = metrics.height();
        return lines;
    }
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping(maxLines));
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, lines.height));
        lines.height += line.height();
        lines.width = std::max(lines.width, line.naturalTextWidth());
        ++lines.count;
    }
    layout.endLayout();
    return lines;
}

bool fits(const Lines& lines, qreal width, int maxLines)
{
    return lines.count <= maxLines && lines.width <= width + 0.01;
}

// The text with `removed` characters taken out where the mode truncates, and the positions of
// the characters kept, in the original's numbering (-1 for the ellipsis).
QString truncated(const QStringList& characters, int removed, Qt::TextElideMode mode, QList<int>* kept)
{
    const int n = int(characters.size());
    removed = std::clamp(removed, 0, n);
    int head = 0; // characters kept at the start
    switch (mode) {
    case Qt::ElideLeft: head = 0; break;
    case Qt::ElideRight: head = n - removed; break;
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
    m_style.minimumScaleFactor = std::isfinite(factor) ? std::clamp<qreal>(factor, 0.1, 1) : 1;
    updateGeometry();
    update();
}

HighlightedText::Style HighlightedText::style() const
{
    Style s = m_style;
    s.font = font();
    if (!s.color.isValid())
        s.color = palette().color(QPalette::WindowText);
    return s;
}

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

HighlightedText::Fitted HighlightedText::fit(
    const QString& text, const QList<int>& indices, const Style& style, qreal width)
{
    Fitted result;
    const int maxLines = std::max(1, style.maxLines);
    width = std::isfinite(width) ? std::max<qreal>(0, width) : 1e9;

    Lines lines = measure(text, style.font, width, maxLines);
    if (fits(lines, width, maxLines) || text.isEmpty()) {
        result.shown = text;
        result.ranges = formatRanges(text, indices, style.tint);
        result.lines = lines.count;
        result.size = QSizeF(lines.width, lines.height);
        return result;
    }

    // Shrink before truncating, on one line, as far as allowed.
    if (style.minimumScaleFactor < 1) {
        const Lines single = measure(text, style.font, 1e9, 1);
        const qreal scale = single.width > 0 ? width / single.width : 1;
        if (scale >= style.minimumScaleFactor) {
            result.shown = text;
            result.ranges = formatRanges(text, indices, style.tint);
            result.scale = scale;
            result.lines = 1;
            result.size = QSizeF(single.width * scale, single.height * scale);
            return result;
        }
    }

    // Truncate. On several lines the first ones stay as wrapped and only the last line is cut,
    // as text views do; the break before it is kept with a line separator.
    const qreal scale = style.minimumScaleFactor < 1 ? style.minimumScaleFactor : 1;
    const qreal room = width / scale;
    const QStringList characters = FolderSearch::characters(text);
    int headCount = 0;
    if (maxLines > 1) {
        QTextLayout layout(text, style.font);
        layout.setTextOption(wrapping(maxLines));
        layout.beginLayout();
        int headEnd = 0;
        for (int i = 0; i < maxLines - 1; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(room);
            headEnd = line.textStart() + line.textLength();
        }
        layout.endLayout();
        for (int units = 0; headCount < characters.size() && units + characters[headCount].size() <= headEnd;)
            units += int(characters[headCount++].size());
    }
    const QStringList head = characters.mid(0, headCount);
    const QStringList rest = characters.mid(headCount);
    const Qt::TextElideMode mode = style.elide == Qt::ElideNone ? Qt::ElideRight : style.elide;
    const QFontMetricsF metrics(style.font);
    QList<int> kept;
    int low = 1, high = int(rest.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (metrics.horizontalAdvance(truncated(rest, mid, mode, &kept)) <= room + 0.01)
            high = mid;
        else
            low = mid + 1;
    }
    QString shown = truncated(rest, high, mode, &kept);
    QList<int> origin; // original character number of each shown character, -1 for added ones
    if (headCount > 0) {
        QString headText = head.join(QString());
        // The wrapped line's trailing spaces would otherwise start the next line.
        while (headText.endsWith(QLatin1Char(' ')) && headCount > 0) {
            headText.chop(1);
            --headCount;
        }
        for (int i = 0; i < headCount; ++i)
            origin.append(i);
        origin.append(-1);
        shown = headText + QChar(QChar::LineSeparator) + shown;
    }
    const int restStart = int(head.size());
    for (const int k : kept)
        origin.append(k < 0 ? -1 : restStart + k);
    result.shown = shown;
    const QSet<int> wanted(indices.cbegin(), indices.cend());
    QList<int> shownIndices;
    for (int i = 0; i < origin.size(); ++i)
        if (origin[i] >= 0 && wanted.contains(origin[i]))
            shownIndices.append(i);
    result.ranges = formatRanges(result.shown, shownIndices, style.tint);
    lines = measure(result.shown, style.font, room, maxLines);
    result.scale = scale;
    result.lines = std::min(lines.count, maxLines);
    result.size = QSizeF(std::min(lines.width, room) * scale, lines.height * scale);
    result.truncated = true;
    return result;
}

void HighlightedText::paint(
    QPainter& painter, const QRectF& box, const QString& text, const QList<int>& indices, const Style& style)
{
    const Fitted fitted = fit(text, indices, style, box.width());
    if (fitted.shown.isEmpty())
        return;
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
    const qreal height = y * fitted.scale;
    if (style.alignment & Qt::AlignVCenter)
        top += (box.height() - height) / 2;
    else if (style.alignment & Qt::AlignBottom)
        top += box.height() - height;
    painter.save();
    painter.translate(box.left(), top);
    painter.scale(fitted.scale, fitted.scale);
    painter.setPen(style.color);
    layout.draw(&painter, QPointF(0, 0));
    painter.restore();
}

QSize HighlightedText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))), int(std::ceil(metrics.height())));
}

QSize HighlightedText::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(QFontMetricsF(font()).height())));
}

int HighlightedText::heightForWidth(int width) const
{
    const Fitted fitted = fit(m_text, m_indices, style(), width);
    return int(std::ceil(std::max(fitted.size.height(), QFontMetricsF(font()).height() * fitted.scale)));
}

void HighlightedText::changeEvent(QEvent* event)
{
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
