#pragma once

#include "kit/TypeScale.h"

#include <QWidget>

// A short text on a faint capsule, truncated at its start when short of room: the part of a
// path that tells a folder apart from others of the same name.
class DifferencePill : public QWidget {
    Q_OBJECT
public:
    // The pill's text; a pill drawn smaller or larger keeps its weight.
    static constexpr TextStyle kStyle = TypeScale::footnoteStrong;

    DifferencePill(const QString& text = {}, qreal size = kStyle.pixels, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // The pill's ideal size for a text, and its painting into any width.
    static QSizeF idealSize(const QString& text, const QFont& baseFont, qreal size);
    static void paint(QPainter& painter, const QRectF& box, const QString& text, const QFont& baseFont, qreal size,
        const QColor& ink);
    static QFont pillFont(const QFont& baseFont, qreal size);
    static constexpr qreal kPaddingX = 5;
    static constexpr qreal kPaddingY = 1;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_size;
};
