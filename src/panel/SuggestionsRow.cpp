#include "panel/SuggestionsRow.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/PanelButton.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "library/FolderLocation.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "panel/PanelStyle.h"
#include "panel/SectionLabel.h"
#include "panel/ViewTransitions.h"
#include "platform/Symbols.h"
#include "tiles/HomonymLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

SuggestionsRow::SuggestionsRow(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(tr("Suggested"), QStringLiteral("sparkles"), this));

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_NoSystemBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_chips = new QHBoxLayout(m_strip);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(8);
    m_chips->addStretch(1);
    m_scroll->setWidget(m_strip);
    // setWidget() turns the background filling on: the panel shows through the chips' row.
    m_strip->setAutoFillBackground(false);
    m_scroll->setFixedHeight(36 + 4);
    column->addWidget(m_scroll);

    m_glide = new LayoutGlide(m_strip);
    connect(&model->onboarding(), &OnboardingState::suggestionsChanged, this, &SuggestionsRow::rebuild);
    rebuild();
}

QList<SuggestionsRow::Chip*> SuggestionsRow::chips() const
{
    QList<Chip*> list;
    for (int i = 0; i < m_chips->count(); ++i) {
        if (auto* chip = qobject_cast<Chip*>(m_chips->itemAt(i)->widget()))
            list.append(chip);
    }
    return list;
}

void SuggestionsRow::rebuild()
{
    const QList<FolderDiscovery::Candidate>& suggestions = m_model->onboarding().suggestions();
    // Chips come and go while the row stays; the row's own coming and going is the panel's.
    const bool animated = !suggestions.isEmpty() && ViewTransitions::canAnimate(m_strip);
    const Spring spring = AnimationContext::current().value_or(Springs::contentSettle);
    QHash<QString, Chip*> previous;
    for (Chip* chip : chips()) {
        previous.insert(chip->candidate().url.toLocalFile(), chip);
        m_chips->removeWidget(chip);
    }
    if (animated)
        m_glide->capture();
    QList<Chip*> arrived;
    int at = 0;
    for (const FolderDiscovery::Candidate& candidate : suggestions) {
        const QString path = candidate.url.toLocalFile();
        const std::optional<Homonym> homonym = Homonyms::lookUp(this, path);
        const QString difference = homonym ? homonym->difference : QString();
        Chip* chip = previous.take(path);
        if (chip && (chip->candidate() != candidate || chip->difference() != difference)) {
            chip->hide();
            chip->deleteLater();
            chip = nullptr;
        }
        if (!chip) {
            chip = new Chip(candidate, FolderLocation::cached(path).name, difference, m_strip);
            connect(chip->addButton(), &QAbstractButton::clicked, this, [this, candidate] { add(candidate); });
            connect(chip->dismissButton(), &QAbstractButton::clicked, this, [this, candidate] { dismiss(candidate); });
            arrived.append(chip);
        }
        m_chips->insertWidget(at++, chip);
        chip->show();
    }
    // A chip comes and goes fading, from and to 80 % of its size; the others make room.
    for (Chip* chip : std::as_const(previous)) {
        if (animated)
            ViewTransitions::leave(chip, { 0, 0.8, {}, {} }, spring);
        chip->hide();
        chip->deleteLater();
    }
    setVisible(!suggestions.isEmpty());
    if (animated) {
        m_chips->activate();
        m_glide->glide(spring);
        for (Chip* chip : std::as_const(arrived))
            ViewTransitions::enter(chip, { 0, 0.8, {}, {} }, spring);
    }
}

void SuggestionsRow::add(const FolderDiscovery::Candidate& candidate)
{
    {
        AnimationContext animation(Springs::contentSettle);
        m_model->onboardingController().removeSuggestion(candidate);
    }
    m_model->addFolders({ candidate.url });
}

void SuggestionsRow::dismiss(const FolderDiscovery::Candidate& candidate)
{
    AnimationContext animation(Springs::contentSettle);
    m_model->onboardingController().dismissSuggestion(candidate);
}

bool SuggestionsRow::eventFilter(QObject* watched, QEvent* event)
{
    // The strip has no bars: a vertical wheel moves it sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QPoint delta = wheel->pixelDelta();
        if (delta.isNull())
            delta = wheel->angleDelta() / 4;
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SuggestionsRow::Chip ----

namespace {
constexpr qreal kChipHeight = 36;
constexpr qreal kChipGlyph = 22;
constexpr qreal kChipSpacing = 8;
} // namespace

SuggestionsRow::Chip::Chip(
    const FolderDiscovery::Candidate& candidate, const QString& name, const QString& difference, QWidget* parent)
    : QWidget(parent)
    , m_candidate(candidate)
    , m_name(name)
    , m_difference(difference)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(candidate.url.toLocalFile());
    const auto symbolButton = [this](const QString& symbol, qreal pixels, PanelButton::Ink ink, const QString& help) {
        auto* button = new PanelButton(QString(), PanelButton::Look::Symbol, this);
        button->setSymbol(symbol);
        button->setSymbolPixels(pixels);
        button->setInk(ink);
        button->setHelp(help);
        return button;
    };
    m_add = symbolButton(QStringLiteral("plus.circle.fill"), 15, PanelButton::Ink::Accent, tr("Add"));
    m_dismiss = symbolButton(QStringLiteral("xmark"), 9, PanelButton::Ink::Tertiary, tr("Not interested"));
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QFont SuggestionsRow::Chip::nameFont() const
{
    return TypeScale::font(font(), TypeScale::calloutMedium);
}

QSize SuggestionsRow::Chip::sizeHint() const
{
    qreal w = 10 + kChipGlyph + kChipSpacing + QFontMetricsF(nameFont()).horizontalAdvance(m_name);
    if (!m_difference.isEmpty())
        w += kChipSpacing + DifferencePill::idealSize(m_difference, font(), DifferencePill::kStyle.pixels).width();
    w += kChipSpacing + m_add->sizeHint().width() + kChipSpacing + m_dismiss->sizeHint().width() + 12;
    return QSize(int(std::ceil(w)), int(kChipHeight));
}

void SuggestionsRow::Chip::resizeEvent(QResizeEvent*)
{
    const QSize d = m_dismiss->sizeHint();
    const QSize a = m_add->sizeHint();
    const int right = width() - 12;
    m_dismiss->setGeometry(right - d.width(), (height() - d.height()) / 2, d.width(), d.height());
    m_add->setGeometry(
        right - d.width() - int(kChipSpacing) - a.width(), (height() - a.height()) / 2, a.width(), a.height());
}

void SuggestionsRow::Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor edge = Palette::secondary();
    edge.setAlphaF(edge.alphaF() * 0.35);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Drawing::capsule(box));

    qreal x = 10;
    const Appearance* a = Appearance::instance();
    PanelStyle::paintFolder(painter, QRectF(x, (height() - kChipGlyph / 1.2) / 2, kChipGlyph, kChipGlyph / 1.2),
        a->tint(ThemeTint::Graphite));
    x += kChipGlyph + kChipSpacing;
    const QFont f = nameFont();
    const qreal nameWidth = QFontMetricsF(f).horizontalAdvance(m_name);
    painter.setFont(f);
    painter.setPen(Palette::primary());
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    x += nameWidth;
    if (!m_difference.isEmpty()) {
        x += kChipSpacing;
        const QSizeF pill = DifferencePill::idealSize(m_difference, font(), DifferencePill::kStyle.pixels);
        DifferencePill::paint(painter, QRectF(x, (height() - pill.height()) / 2, pill.width(), pill.height()),
            m_difference, font(), DifferencePill::kStyle.pixels, Palette::secondary());
    }
}
