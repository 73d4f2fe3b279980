/*
 * Keeps a sideways strip of chips in step with the model's suggestions. Each suggestionsChanged
 * runs rebuild(), which matches the old chips to the new list by local path, reuses those that
 * still fit, and animates arrivals, departures and shifts. A click on a chip goes through add() or
 * dismiss() to the onboarding controller; neither touches the chips, which follow when the
 * suggestions change.
 */
#include "panel/SuggestionsRow.h"

#include "library/FolderLocation.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "panel/SectionLabel.h"
#include "panel/SuggestionChip.h"
#include "panel/ViewTransitions.h"
#include "tiles/Homonyms.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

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
    // Wheel events reach the scroll area through its viewport, so the filter sits there.
    m_scroll->viewport()->installEventFilter(this);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    m_chips = new QHBoxLayout(m_strip);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(8);
    // This stretch stays the last item and holds the chips to the leading side.
    m_chips->addStretch(1);
    m_scroll->setWidget(m_strip);
    // setWidget() turns the background filling on: the panel shows through the chips' row.
    m_strip->setAutoFillBackground(false);
    // The chip height of 36 plus the strip's margins of 2 above and 2 below.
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
        // The stretch has no widget and is skipped here.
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
    // chips() returns a list of its own, so the layout can be emptied while looping. A removed
    // chip remains a child of the strip and keeps its place there until the layout runs again.
    for (Chip* chip : chips()) {
        previous.insert(chip->candidate().url.toLocalFile(), chip);
        m_chips->removeWidget(chip);
    }
    // Has to come before the chips are laid out anew, while they still stand at their old places.
    if (animated)
        m_glide->capture();
    QList<Chip*> arrived;
    int at = 0;
    for (const FolderDiscovery::Candidate& candidate : suggestions) {
        const QString path = candidate.url.toLocalFile();
        const std::optional<Homonym> homonym = Homonyms::lookUp(this, path);
        const QString difference = homonym ? homonym->difference : QString();
        // take() also removes the entry, so what is left in `previous` after the loop are the
        // chips to send away.
        Chip* chip = previous.take(path);
        // A chip can't change its content, so one with the same path but other data is replaced.
        // deleteLater() is needed because a click on the chip's own button may have led here.
        if (chip && (chip->candidate() != candidate || chip->difference() != difference)) {
            chip->hide();
            chip->deleteLater();
            chip = nullptr;
        }
        if (!chip) {
            chip = new Chip(candidate, FolderLocation::cached(path).name, difference, m_strip);
            // Captures the candidate by value: the loop's reference points into the model's list,
            // which may change before the click.
            connect(chip->addButton(), &QAbstractButton::clicked, this, [this, candidate] { add(candidate); });
            connect(chip->dismissButton(), &QAbstractButton::clicked, this, [this, candidate] { dismiss(candidate); });
            arrived.append(chip);
        }
        // Counting from 0 puts the chips in the order of the suggestions and ahead of the stretch:
        // two chips take 0 and 1, the stretch moves to 2.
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
        // Runs the layout now instead of at the next event, so that the glide and the entrances
        // start with the final places known.
        m_chips->activate();
        m_glide->glide(spring);
        for (Chip* chip : std::as_const(arrived))
            ViewTransitions::enter(chip, { 0, 0.8, {}, {} }, spring);
    }
}

void SuggestionsRow::add(const FolderDiscovery::Candidate& candidate)
{
    {
        // The scope ends before addFolders(), so only the removal runs inside this animation.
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
        // A plain mouse wheel gives no pixel delta: one notch of 120 becomes 30 pixels.
        if (delta.isNull())
            delta = wheel->angleDelta() / 4;
        // The stronger direction wins, and a tie goes to the vertical one. Wheeling down gives a
        // negative step, which raises the bar's value.
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - step);
        // Consumed even at the ends of the strip, so the wheel never scrolls what lies around it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
