#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextLayout>
#include <QWidget>

// A folder's name with the characters that matched a search drawn in the theme's tint. Positions
// count user-perceived characters (grapheme clusters) from 0, as the search gives them; positions
// outside the text and repeats change nothing. The text is laid out with format ranges, never
// as markup, so a name may hold any character ("<b>" stays "<b>"). Font, line limit,
// truncation, alignment and shrinking come from the user.
class HighlightedText : public QWidget {
    Q_OBJECT
public:
    // Everything that decides how a name is drawn; views that paint into caches use it directly.
    struct Style {
        QFont font;
        QColor color; // the colour of unmatched characters
        QColor tint;
        int maxLines = 1;
        Qt::TextElideMode elide = Qt::ElideRight;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
        qreal minimumScaleFactor = 1; // may shrink this far before truncating
    };

    // What is drawn for a width: the text after truncation, its colour runs and its lines.
    struct Fitted {
        QString shown;
        QList<QTextLayout::FormatRange> ranges;
        qreal scale = 1;
        int lines = 0;
        QSizeF size; // at the scale
        bool truncated = false;
    };

    explicit HighlightedText(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setIndices(const QList<int>& indices);
    QColor tint() const { return m_style.tint; }
    void setTint(const QColor& tint);
    // The colour of unmatched characters; invalid: the palette's text colour.
    void setColor(const QColor& color);
    void setMaxLines(int lines);
    void setElideMode(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    void setMinimumScaleFactor(qreal factor);

    // The colour runs of `text` for grapheme positions `indices`: one run per matched character,
    // adjacent ones merged, in UTF-16 positions.
    static QList<QTextLayout::FormatRange> formatRanges(
        const QString& text, const QList<int>& indices, const QColor& tint);
    // Lays the text out for `width` by the style's rules.
    static Fitted fit(const QString& text, const QList<int>& indices, const Style& style, qreal width);
    static void paint(QPainter& painter, const QRectF& box, const QString& text, const QList<int>& indices,
        const Style& style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Style style() const;

    QString m_text;
    QList<int> m_indices;
    Style m_style;
};
