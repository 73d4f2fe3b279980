/*
 * Pins the label's width at construction, so that sizeHint() can work out the wrapped height from
 * width() alone.
 */
#include "panel/WrappedLabel.h"

WrappedLabel::WrappedLabel(const QString& text, int width, QWidget* parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
}

QSize WrappedLabel::sizeHint() const
{
    return { width(), heightForWidth(width()) };
}
