/*
 * Builds a small hint window from a title and a wrapped body, and paints its own rounded
 * background beneath the two labels. The labels hold the only copy of the texts, so the getters
 * read them back from there.
 */
#include "shell/MenuBarHintView.h"

#include "kit/Palette.h"
#include "kit/TypeScale.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

MenuBarHintView::MenuBarHintView(const QString& title, const QString& body, int width, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("menuBarHint"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Showing the hint leaves the active window as it is.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // With the width fixed, the wrapped body decides the height.
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(4);

    m_title = new QLabel(title, this);
    m_title->setFont(TypeScale::font(font(), TypeScale::headline));

    m_body = new QLabel(body, this);
    m_body->setWordWrap(true);
    m_body->setFont(TypeScale::font(font(), TypeScale::callout));
    Palette::setTextColor(m_body, Palette::withAlpha(m_body->palette().color(QPalette::WindowText), 0.62));

    layout->addWidget(m_title);
    layout->addWidget(m_body);
}

QString MenuBarHintView::title() const
{
    return m_title->text();
}

QString MenuBarHintView::body() const
{
    return m_body->text();
}

void MenuBarHintView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel edge covers whole pixels: at width 200 the path runs
    // from 0.5 to 199.5 and its stroke from 0 to 200.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.fillPath(path, palette().color(QPalette::Window));
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.15);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(path);
}
