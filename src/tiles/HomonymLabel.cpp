#include "tiles/HomonymLabel.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"

#include <QPainter>
#include <cmath>

namespace {

QFont restFont(const QFont& base)
{
    return TypeScale::font(base, HomonymLabel::kRestStyle);
}

} // namespace

DifferencePill::DifferencePill(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_size(size)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DifferencePill::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

QFont DifferencePill::pillFont(const QFont& baseFont, qreal size)
{
    return TypeScale::font(baseFont, size, kStyle.weight);
}

QSizeF DifferencePill::idealSize(const QString& text, const QFont& baseFont, qreal size)
{
    const QFontMetricsF metrics(pillFont(baseFont, size));
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)) + 2 * kPaddingX, std::ceil(metrics.height()) + 2 * kPaddingY);
}

void DifferencePill::paint(
    QPainter& painter, const QRectF& box, const QString& text, const QFont& baseFont, qreal size, const QColor& ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ink;
    fill.setAlphaF(fill.alphaF() * 0.1f);
    painter.fillPath(Drawing::capsule(box), fill);
    const QFont font = pillFont(baseFont, size);
    const QFontMetricsF metrics(font);
    const QRectF textBox = box.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(textBox, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideLeft, textBox.width() + 0.5));
    painter.restore();
}

QSize DifferencePill::sizeHint() const
{
    return idealSize(m_text, font(), m_size).toSize();
}

QSize DifferencePill::minimumSizeHint() const
{
    const QSizeF ideal = idealSize(m_text, font(), m_size);
    const QFontMetricsF metrics(pillFont(font(), m_size));
    return QSize(int(std::ceil(2 * kPaddingX + metrics.horizontalAdvance(QStringLiteral("\u2026")))),
        int(ideal.height()));
}

void DifferencePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSizeF ideal = idealSize(m_text, font(), m_size);
    const QRectF box(0, (height() - ideal.height()) / 2, std::min<qreal>(width(), ideal.width()), ideal.height());
    paint(painter, box, m_text, font(), m_size, Appearance::instance()->color(SystemColor::Label));
}

HomonymLabel::HomonymLabel(const Homonym& homonym, QWidget* parent)
    : QWidget(parent)
    , m_homonym(homonym)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HomonymLabel::setHomonym(const Homonym& homonym)
{
    if (m_homonym == homonym)
        return;
    m_homonym = homonym;
    updateGeometry();
    update();
}

HomonymLabel::Form HomonymLabel::form(const Homonym& homonym, const QFont& baseFont, qreal width)
{
    const qreal pill = DifferencePill::idealSize(homonym.difference, baseFont, kSize).width();
    if (!homonym.rest.isEmpty()) {
        const qreal rest = std::ceil(QFontMetricsF(restFont(baseFont)).horizontalAdvance(homonym.rest));
        if (pill + kSpacing + rest <= width)
            return Form::PillAndRest;
    }
    if (pill <= width)
        return Form::Pill;
    return Form::ShrunkPill;
}

qreal HomonymLabel::shownWidth(const Homonym& homonym, const QFont& baseFont, qreal width)
{
    const qreal pill = DifferencePill::idealSize(homonym.difference, baseFont, kSize).width();
    switch (form(homonym, baseFont, width)) {
    case Form::PillAndRest:
        return pill + kSpacing + std::ceil(QFontMetricsF(restFont(baseFont)).horizontalAdvance(homonym.rest));
    case Form::Pill: return pill;
    case Form::ShrunkPill: return width;
    }
    return width;
}

qreal HomonymLabel::height(const Homonym& homonym, const QFont& baseFont)
{
    return std::ceil(DifferencePill::idealSize(homonym.difference, baseFont, kSize).height());
}

void HomonymLabel::paint(QPainter& painter, const QRectF& box, const Homonym& homonym, const QFont& baseFont)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Appearance* look = Appearance::instance();
    const QSizeF pill = DifferencePill::idealSize(homonym.difference, baseFont, kSize);
    const qreal top = box.top() + (box.height() - pill.height()) / 2;
    const Form shape = form(homonym, baseFont, box.width());
    const qreal pillWidth = shape == Form::ShrunkPill ? box.width() : pill.width();
    DifferencePill::paint(painter, QRectF(box.left(), top, pillWidth, pill.height()), homonym.difference, baseFont,
        kSize, look->color(SystemColor::Label));
    if (shape == Form::PillAndRest) {
        painter.setFont(restFont(baseFont));
        painter.setPen(look->color(SystemColor::SecondaryLabel));
        painter.drawText(QRectF(box.left() + pill.width() + kSpacing, box.top(), box.width() - pill.width() - kSpacing,
                             box.height()),
            Qt::AlignLeft | Qt::AlignVCenter, homonym.rest);
    }
    painter.restore();
}

QSize HomonymLabel::sizeHint() const
{
    const QSizeF pill = DifferencePill::idealSize(m_homonym.difference, font(), kSize);
    qreal w = pill.width();
    if (!m_homonym.rest.isEmpty())
        w += kSpacing + std::ceil(QFontMetricsF(restFont(font())).horizontalAdvance(m_homonym.rest));
    return QSize(int(std::ceil(w)), int(std::ceil(pill.height())));
}

QSize HomonymLabel::minimumSizeHint() const
{
    return QSize(int(2 * DifferencePill::kPaddingX + 8), sizeHint().height());
}

void HomonymLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_homonym, font());
}

Homonyms::Homonyms(QWidget* root)
    : QObject(root)
{
    setObjectName(QStringLiteral("homonyms"));
}

void Homonyms::install(QWidget* root, const QHash<QString, Homonym>& map)
{
    Homonyms* installed = root->findChild<Homonyms*>(QString(), Qt::FindDirectChildrenOnly);
    if (!installed)
        installed = new Homonyms(root);
    installed->setMap(map);
}

Homonyms* Homonyms::of(const QWidget* view)
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (Homonyms* found = w->findChild<Homonyms*>(QString(), Qt::FindDirectChildrenOnly))
            return found;
    }
    return nullptr;
}

std::optional<Homonym> Homonyms::lookUp(const QWidget* view, const QString& path)
{
    const Homonyms* homonyms = of(view);
    if (!homonyms)
        return std::nullopt;
    const auto it = homonyms->m_map.constFind(path);
    if (it == homonyms->m_map.constEnd())
        return std::nullopt;
    return *it;
}

void Homonyms::setMap(const QHash<QString, Homonym>& map)
{
    if (m_map == map)
        return;
    m_map = map;
    emit changed();
}
