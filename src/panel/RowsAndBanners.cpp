/*
 * Builds the cards and the row of folder suggestions that stand above the theme columns, with the
 * labels, symbols and buttons they are made of. The views read the model and hand clicks back to
 * it; its change signals then refresh the sort banner or rebuild the chips. Some handlers open an
 * AnimationContext before they change the model, so that the code run by the change can pick up
 * that spring; without a context the content spring is used. Sizes are computed by hand, so size
 * hints, placing and painting have to use the same numbers.
 */
#include "panel/RowsAndBanners.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/Springs.h"
#include "kit/TypeScale.h"
#include "library/FolderLocation.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "panel/PanelStyle.h"
#include "panel/ViewTransitions.h"
#include "platform/Symbols.h"
#include "tiles/HomonymLabel.h"
#include "tiles/IntelligenceGlow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Every spring of the banners and the suggestions.

QLinearGradient intelligenceGradient(const QRectF& box)
{
    QLinearGradient gradient(box.topLeft(), box.topRight());
    const QList<QColor>& colors = IntelligenceGlow::palette();
    // Three colours land at 0, 0.5 and 1. A single colour is put at 0, since the division would be
    // by zero.
    for (int i = 0; i < colors.size(); ++i)
        gradient.setColorAt(colors.size() == 1 ? 0 : qreal(i) / (colors.size() - 1), colors[i]);
    return gradient;
}

// Its own height higher up.
const ViewTransitions::Pose aboveTheTop { 0, 1, {}, QPointF(0, -1) };

QLabel* plainLabel(qreal pixels, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Names come from folders and themes, so one such as "<b>x</b>" has to show as typed and not
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::font(parent->font(), pixels, weight));
    return label;
}

void tintLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A bare symbol that acts as a button.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, qreal pixels, std::function<QColor()> ink, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_pixels(pixels)
        , m_ink(std::move(ink))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override
    {
        // The extra 4 leaves 2 pixels around the symbol on each side and makes the button easier
        // to hit.
        const int side = int(std::ceil(Symbols::boxSize(m_pixels))) + 4;
        return QSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The ink is asked for at each paint, so the button follows a change of appearance without
        // storing a colour.
        QColor ink = m_ink();
        if (isDown())
            ink = ink.darker(120);
        Symbols::draw(painter, QRectF(rect()), m_symbol, ink, m_pixels);
    }

private:
    QString m_symbol;
    qreal m_pixels;
    std::function<QColor()> m_ink;
};

} // namespace

// ---- BannerCard ----

void BannerCard::enterFromTop(QWidget* banner)
{
    // A spring set by the caller's context wins, so the banner moves in step with the rest of that
    // change.
    ViewTransitions::enter(banner, aboveTheTop, AnimationContext::current().value_or(Springs::contentSettle));
}

void BannerCard::leaveToTop(QWidget* banner)
{
    ViewTransitions::leave(banner, aboveTheTop, AnimationContext::current().value_or(Springs::contentSettle));
}

BannerCard::BannerCard(qreal strokeOpacity, QWidget* parent)
    : QWidget(parent)
    , m_strokeOpacity(strokeOpacity)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void BannerCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.fillPath(Drawing::continuousRoundedRect(box, kRadius), Palette::plate(0.08));
    painter.setOpacity(m_strokeOpacity);
    painter.setPen(QPen(QBrush(intelligenceGradient(box)), 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is 1 wide and centred on its path. Half a pixel inwards keeps it whole inside
    // the widget, and the radius shrinks by the same half to stay parallel to the plate's edge.
    painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}

// ---- GradientSymbol ----

GradientSymbol::GradientSymbol(const QString& symbol, qreal pixels, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_pixels(pixels)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GradientSymbol::sizeHint() const
{
    const int side = int(std::ceil(Symbols::boxSize(m_pixels)));
    return QSize(side, side);
}

void GradientSymbol::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The image is made in device pixels: a side of 20 at a ratio of 1.5 gives 30 pixels, while
    // the drawing below still uses the widget's own units.
    QImage mask(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(dpr);
    mask.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the image before the
        // image is drawn.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(p, QRectF(rect()), m_symbol, Qt::white, m_pixels);
        // SourceIn keeps the gradient just where the symbol has already left paint, in proportion
        // to its opacity; the white itself does not show.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(rect()), intelligenceGradient(QRectF(rect())));
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), mask);
}

// ---- SortUndoBanner ----

SortUndoBanner::SortUndoBanner(AppModel* model, QWidget* parent)
    : BannerCard(0.6, parent)
    , m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(new GradientSymbol(QStringLiteral("sparkles"), 15, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_text = plainLabel(13, QFont::DemiBold, this);
    m_note = plainLabel(11, QFont::Normal, this);
    m_note->setWordWrap(true);
    texts->addWidget(m_text);
    texts->addWidget(m_note);
    row->addLayout(texts, 1);
    m_undo = new PanelButton(tr("Undo"), PanelButton::Look::Glass, this);
    m_undo->setSymbol(QStringLiteral("arrow.uturn.backward"));
    m_undo->setToolTip(tr("Put every folder back where it was (Ctrl+Z)"));
    m_undo->setAccessibleDescription(tr("Put every folder back where it was (Ctrl+Z)"));
    m_keep = new PanelButton(tr("Keep"), PanelButton::Look::Prominent, this);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    row->addWidget(m_keep, 0, Qt::AlignVCenter);
    connect(m_undo, &QAbstractButton::clicked, this, &SortUndoBanner::undo);
    connect(m_keep, &QAbstractButton::clicked, this, &SortUndoBanner::keep);

    // The report, its details, the themes' names and the colours can each change what is shown, so
    // they all lead to the same refresh().
    connect(model, &AppModel::undoableSortChanged, this, &SortUndoBanner::refresh);
    connect(&model->sorting(), &SortState::lastSortChanged, this, &SortUndoBanner::refresh);
    connect(&model->store(), &FolderStore::themesChanged, this, &SortUndoBanner::refresh);
    connect(Appearance::instance(), &Appearance::changed, this, &SortUndoBanner::refresh);
    // Comes last because refresh() needs both labels, and decides whether the banner starts out
    // shown.
    refresh();
}

// Joins up to three pieces: folders moved, themes created, themes removed. Two moves and the new
// themes Work and Music give "2 folders moved · new: Work, Music"; a report with none of the three
// gives the sentence about everything being in its place.
QString SortUndoBanner::reportText(const SortReport& report, const QList<Theme>& themes)
{
    QStringList pieces;
    const qsizetype moved = report.movedFrom.size();
    if (moved == 1)
        pieces.append(tr("1 folder moved"));
    else if (moved >= 2)
        pieces.append(tr("%1 folders moved").arg(moved));

    QList<Theme> sorted = themes;
    // New themes are named in the order of the themes themselves, and the stable sort keeps themes
    // of equal order as they were given.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Theme& a, const Theme& b) { return a.order < b.order; });
    QStringList created;
    for (const Theme& theme : std::as_const(sorted)) {
        // Names are looked up among the present themes, so a created theme that is no longer there
        // is left out.
        if (report.newThemeIDs.contains(theme.id))
            created.append(theme.name);
    }
    if (!created.isEmpty())
        pieces.append(tr("new: ") + created.join(QStringLiteral(", ")));
    if (!report.removedThemeNames.isEmpty())
        pieces.append(tr("removed: ") + report.removedThemeNames.join(QStringLiteral(", ")));

    if (pieces.isEmpty())
        return tr("Everything was already in its place.");
    return pieces.join(QStringLiteral(" \u00B7 "));
}

QString SortUndoBanner::noteText(const SortReport& report)
{
    if (!report.movedFrom.isEmpty())
        return tr(
            "Moved folders show where they came from. Locked themes and folders you placed yourself did not move.");
    return tr("Locked themes and folders you placed yourself were left as they were.");
}

QString SortUndoBanner::shownText() const
{
    return m_text->text();
}

QString SortUndoBanner::shownNote() const
{
    return m_note->text();
}

void SortUndoBanner::refresh()
{
    // The colours are set on each call, report or not, since a change of appearance arrives here
    // too.
    tintLabel(m_text, Palette::primary());
    tintLabel(m_note, Palette::secondary());
    const std::optional<SortReport> report = m_model->undoableSort();
    // True in the two cases that need a change: hidden with a report, or shown without one. In the
    // other two the banner stays put, so a mere change of text does not replay the entry.
    // isHidden() asks for the banner's own state, which does not depend on whether its parent is
    // on screen.
    if (isHidden() == report.has_value()) {
        if (report) {
            show();
            enterFromTop(this);
        } else {
            // The exit starts while the banner is still shown; hide() follows at once.
            leaveToTop(this);
            hide();
        }
    }
    // Without a report the old texts stay in the labels instead of being blanked.
    if (!report)
        return;
    m_text->setText(reportText(*report, m_model->store().themes()));
    m_note->setText(noteText(*report));
}

void SortUndoBanner::undo()
{
    m_model->undoSort();
}

void SortUndoBanner::keep()
{
    // Has to be open before the model call, so that a refresh() run within that call finds this
    // spring.
    AnimationContext animation(Springs::contentSettle);
    m_model->dismissSortReport();
}

// ---- AliasSuggestionBanner ----

AliasSuggestionBanner::AliasSuggestionBanner(
    AppModel* model, const FolderItem& folder, const QString& name, QWidget* parent)
    : BannerCard(0.7, parent)
    , m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new GradientSymbol(QStringLiteral("sparkles"), 16, this), 0, Qt::AlignVCenter);
    m_text = plainLabel(13, QFont::Medium, this);
    // The question is set once, here. The banner stands for this one folder and name and does not
    // follow later changes to them.
    m_text->setText(question(folder, name));
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_notNow = new PanelButton(tr("Not now"), PanelButton::Look::Glass, this);
    m_rename = new PanelButton(tr("Rename"), PanelButton::Look::Prominent, this);
    row->addWidget(m_notNow, 0, Qt::AlignVCenter);
    row->addWidget(m_rename, 0, Qt::AlignVCenter);
    connect(m_notNow, &QAbstractButton::clicked, this, &AliasSuggestionBanner::notNow);
    connect(m_rename, &QAbstractButton::clicked, this, &AliasSuggestionBanner::rename);
    // Text colours sit in the label's palette, so they have to be set again when the appearance
    // changes, and once at the start.
    const auto recolour = [this] { tintLabel(m_text, Palette::primary()); };
    recolour();
    connect(Appearance::instance(), &Appearance::changed, this, recolour);
}

QString AliasSuggestionBanner::question(const FolderItem& folder, const QString& name)
{
    // The name on disk, not the alias the person may have given it.
    const QString onDisk = QFileInfo(folder.path).fileName();
    // Both strings go in with a single arg() call, so a folder whose name contains "%2" keeps it;
    // two calls in a row would put the new name there.
    return tr("Rename “%1” to “%2”?").arg(onDisk, name);
}

QString AliasSuggestionBanner::shownText() const
{
    return m_text->text();
}

void AliasSuggestionBanner::notNow()
{
    // Covers the model call below, so that views reacting within it can use this spring.
    AnimationContext animation(Springs::contentSettle);
    m_model->setAliasSuggestion(std::nullopt);
}

void AliasSuggestionBanner::rename()
{
    m_model->acceptAliasSuggestion();
}

// ---- SectionLabel ----

SectionLabel::SectionLabel(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_symbol(symbol)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// Measuring and painting both take the font from here; the letter spacing changes the width, so a
// font without it would give a wrong size hint.
QFont SectionLabel::captionFont() const
{
    QFont f = TypeScale::font(font(), TypeScale::captionStrong);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetricsF metrics(captionFont());
    // A margin of 4, the symbol's box, a gap of 4 and the title. The title is measured in capitals
    // because that is how it is painted.
    return QSize(int(std::ceil(4 + Symbols::boxSize(11) + 4 + metrics.horizontalAdvance(m_title.toUpper()))),
        int(std::ceil(metrics.height())));
}

void SectionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = Symbols::boxSize(11);
    Symbols::draw(painter, QRectF(4, (height() - side) / 2, side, side), m_symbol, Palette::secondary(), 11);
    painter.setFont(captionFont());
    painter.setPen(Palette::secondary());
    // Starts at the same 4 + box + 4 that the size hint counts.
    painter.drawText(QRectF(4 + side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_title.toUpper());
}

// ---- SuggestionsRow ----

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
    // Lets the strip grow to the width of the view when the chips need less; the stretch at its
    // end then takes the spare room and the chips stay on the left.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_NoSystemBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_chips = new QHBoxLayout(m_strip);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(8);
    // Stays the last item: rebuild() puts chips in from index 0 on, ahead of it.
    m_chips->addStretch(1);
    m_scroll->setWidget(m_strip);
    // setWidget() turns the background filling on: the panel shows through the chips' row.
    m_strip->setAutoFillBackground(false);
    // The height of a chip, plus the 2 above and 2 below from the strip's margins.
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
        // The stretch has no widget, so the cast gives null and it is skipped.
        if (auto* chip = qobject_cast<Chip*>(m_chips->itemAt(i)->widget()))
            list.append(chip);
    }
    return list;
}

// Matches the chips to the suggestions by local path and reuses those that still fit. From A, B to
// B, C: both old chips go into the table, B is taken out and placed first, C is made new, and A,
// left over in the table, goes away. The steps depend on their order: old places are captured
// before chips are placed anew, and the glide starts once the layout has settled.
void SuggestionsRow::rebuild()
{
    const QList<FolderDiscovery::Candidate>& suggestions = m_model->onboarding().suggestions();
    // Chips come and go while the row stays; the row's own coming and going is the panel's.
    const bool animated = !suggestions.isEmpty() && ViewTransitions::canAnimate(m_strip);
    const Spring spring = AnimationContext::current().value_or(Springs::contentSettle);
    QHash<QString, Chip*> previous;
    // chips() returns a list of its own, so taking chips out of the layout does not upset the
    // loop. They remain children of the strip and keep their geometry.
    for (Chip* chip : chips()) {
        previous.insert(chip->candidate().url.toLocalFile(), chip);
        m_chips->removeWidget(chip);
    }
    // The chips are out of the layout but still stand where they were, which is where the glide
    // has to begin.
    if (animated)
        m_glide->capture();
    QList<Chip*> arrived;
    int at = 0;
    for (const FolderDiscovery::Candidate& candidate : suggestions) {
        const QString path = candidate.url.toLocalFile();
        const std::optional<Homonym> homonym = Homonyms::lookUp(this, path);
        const QString difference = homonym ? homonym->difference : QString();
        // Taking the chip out of the table matters: whatever is left there afterwards counts as no
        // longer suggested. A second candidate with the same path finds nothing and gets a chip of
        // its own.
        Chip* chip = previous.take(path);
        // A chip is given its candidate, name and difference when it is made, so a change in the
        // candidate or the difference means a new chip.
        if (chip && (chip->candidate() != candidate || chip->difference() != difference)) {
            chip->hide();
            chip->deleteLater();
            chip = nullptr;
        }
        if (!chip) {
            chip = new Chip(candidate, FolderLocation::cached(path).name, difference, m_strip);
            // The candidate is captured by value, because the loop's reference points into a list
            // that the model may change before the click.
            connect(chip->addButton(), &QAbstractButton::clicked, this, [this, candidate] { add(candidate); });
            connect(chip->dismissButton(), &QAbstractButton::clicked, this, [this, candidate] { dismiss(candidate); });
            arrived.append(chip);
        }
        // The index counts up with the suggestions, so the chips take their order whether reused
        // or new.
        m_chips->insertWidget(at++, chip);
        chip->show();
    }
    // A chip comes and goes fading, from and to 80 % of its size; the others make room.
    for (Chip* chip : std::as_const(previous)) {
        if (animated)
            ViewTransitions::leave(chip, { 0, 0.8, {}, {} }, spring);
        chip->hide();
        // Deletion waits for the event loop: this may be running inside a click on one of the
        // chip's own buttons, which must outlive its signal.
        chip->deleteLater();
    }
    // With no suggestions the heading goes too, not just the chips.
    setVisible(!suggestions.isEmpty());
    if (animated) {
        // Applies the new layout at once. Otherwise the chips would get their places later, and
        // the glide would start without knowing where they end.
        m_chips->activate();
        m_glide->glide(spring);
        for (Chip* chip : std::as_const(arrived))
            ViewTransitions::enter(chip, { 0, 0.8, {}, {} }, spring);
    }
}

void SuggestionsRow::add(const FolderDiscovery::Candidate& candidate)
{
    {
        // The block ends this context before addFolders() runs, so the spring covers the removal
        // of the chip and not the adding of the folder.
        AnimationContext animation(Springs::contentSettle);
        m_model->removeSuggestion(candidate);
    }
    m_model->addFolders({ candidate.url });
}

void SuggestionsRow::dismiss(const FolderDiscovery::Candidate& candidate)
{
    // The dismissal is handed to the store by path first; the removal below then takes the
    // suggestion out of the row.
    m_model->store().dismissSuggestion(candidate.url.toLocalFile());
    AnimationContext animation(Springs::contentSettle);
    m_model->removeSuggestion(candidate);
}

bool SuggestionsRow::eventFilter(QObject* watched, QEvent* event)
{
    // The strip has no bars: a vertical wheel moves it sideways.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QPoint delta = wheel->pixelDelta();
        // Wheels that report no pixels give angles instead: a usual notch of 120 becomes 30
        // pixels.
        if (delta.isNull())
            delta = wheel->angleDelta() / 4;
        // The larger movement counts, so a sideways swipe works as well; when both are equal the
        // vertical one is used.
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        // Turning the wheel down gives a negative step, say -30, which moves the strip 30 further
        // to the right. The bar keeps the value within its range.
        bar->setValue(bar->value() - step);
        // The event ends here even when the strip cannot move any further, so the scroll area does
        // not handle it a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SuggestionsRow::Chip ----

namespace {
// The row's constructor writes this height out as 36 in the strip's fixed height; the two have to
// change together.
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
    m_add = new SymbolButton(
        QStringLiteral("plus.circle.fill"), 15, [] { return Palette::accent(); }, this);
    m_add->setToolTip(tr("Add"));
    m_add->setAccessibleName(tr("Add"));
    m_dismiss = new SymbolButton(
        QStringLiteral("xmark"), 9, [] { return Palette::tertiary(); }, this);
    m_dismiss->setToolTip(tr("Not interested"));
    m_dismiss->setAccessibleName(tr("Not interested"));
    // Repainting the chip repaints the buttons on it as well, and they then fetch their new ink.
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QFont SuggestionsRow::Chip::nameFont() const
{
    return TypeScale::font(font(), TypeScale::calloutMedium);
}

QSize SuggestionsRow::Chip::sizeHint() const
{
    // Adds up, from the left, what paintEvent() draws and, from the right, what resizeEvent()
    // places. A name 60 wide ends at 10 + 22 + 8 + 60 = 100; a change to a gap in one of the three
    // has to be made in the others.
    qreal w = 10 + kChipGlyph + kChipSpacing + QFontMetricsF(nameFont()).horizontalAdvance(m_name);
    if (!m_difference.isEmpty())
        w += kChipSpacing + DifferencePill::idealSize(m_difference, font(), 10).width();
    w += kChipSpacing + m_add->sizeHint().width() + kChipSpacing + m_dismiss->sizeHint().width() + 12;
    return QSize(int(std::ceil(w)), int(kChipHeight));
}

void SuggestionsRow::Chip::resizeEvent(QResizeEvent*)
{
    const QSize d = m_dismiss->sizeHint();
    const QSize a = m_add->sizeHint();
    // The buttons are placed from the right edge inwards. In a chip 200 wide with buttons of 20,
    // the right end is 188, the dismiss button starts at 168 and the add button at 140.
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
    // Takes 35 % of the opacity the colour already has, so a see-through secondary colour gets
    // fainter still.
    edge.setAlphaF(edge.alphaF() * 0.35);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Drawing::capsule(box));

    qreal x = 10;
    const Appearance* a = Appearance::instance();
    // The box already has the glyph's proportions, 22 by about 18.3, so paintFolder() fills it; in
    // a height of 36 it starts about 8.8 down.
    PanelStyle::paintFolder(painter, QRectF(x, (height() - kChipGlyph / 1.2) / 2, kChipGlyph, kChipGlyph / 1.2),
        a->tint(ThemeTint::Graphite));
    x += kChipGlyph + kChipSpacing;
    const QFont f = nameFont();
    const qreal nameWidth = QFontMetricsF(f).horizontalAdvance(m_name);
    painter.setFont(f);
    painter.setPen(Palette::primary());
    // The extra pixel leaves room for rounding, so that the last letter is not cut; x moves on by
    // the measured width alone.
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    x += nameWidth;
    if (!m_difference.isEmpty()) {
        x += kChipSpacing;
        // Has to use the same font and size of 10 as sizeHint(), or the pill would not fit the
        // room kept for it. After a name ending at 100 it starts at 108.
        const QSizeF pill = DifferencePill::idealSize(m_difference, font(), 10);
        DifferencePill::paint(painter, QRectF(x, (height() - pill.height()) / 2, pill.width(), pill.height()),
            m_difference, font(), 10, Palette::secondary());
    }
}
