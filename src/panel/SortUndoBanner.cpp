/*
 * Shows the outcome of the last sort for as long as the model holds a report that can be undone.
 * Signals from the model, the sort state, the folder store and the appearance all end in
 * refresh(), which alone shows or hides the banner and rewrites its texts. The buttons only call
 * the sort controller; the banner changes when the model's signals come back.
 */
#include "panel/SortUndoBanner.h"

#include "kit/Appearance.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/TypeScale.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "panel/GradientSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
    m_text = plainLabel(TypeScale::headline, this);
    m_note = plainLabel(TypeScale::caption, this);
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

    connect(model, &AppModel::undoableSortChanged, this, &SortUndoBanner::refresh);
    connect(&model->sorting(), &SortState::lastSortChanged, this, &SortUndoBanner::refresh);
    // The report names new themes by ID, so a rename has to rewrite the text.
    connect(&model->store(), &FolderStore::themesChanged, this, &SortUndoBanner::refresh);
    // The colours are set on the labels, not looked up while painting, so a change of appearance
    // must set them again.
    connect(Appearance::instance(), &Appearance::changed, this, &SortUndoBanner::refresh);
    refresh();
}

QString SortUndoBanner::reportText(const SortReport& report, const QList<Theme>& themes)
{
    QStringList pieces;
    const qsizetype moved = report.movedFrom.size();
    // Nothing moved adds no piece at all, instead of "0 folders moved".
    if (moved == 1)
        pieces.append(tr("1 folder moved"));
    else if (moved >= 2)
        pieces.append(tr("%1 folders moved").arg(moved));

    // New themes are listed by their `order`, and those with equal order keep the sequence they
    // came in. Only themes still in the list are named, with their present names.
    QList<Theme> sorted = themes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Theme& a, const Theme& b) { return a.order < b.order; });
    QStringList created;
    for (const Theme& theme : std::as_const(sorted)) {
        if (report.newThemeIDs.contains(theme.id))
            created.append(theme.name);
    }
    if (!created.isEmpty())
        pieces.append(tr("new: ") + created.join(QStringLiteral(", ")));
    if (!report.removedThemeNames.isEmpty())
        pieces.append(tr("removed: ") + report.removedThemeNames.join(QStringLiteral(", ")));

    // A report with no moves and one removed theme X reads just "removed: X"; this sentence is
    // left for a report that gave no piece.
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

void SortUndoBanner::refresh()
{
    Palette::setTextColor(m_text, Palette::primary());
    Palette::setTextColor(m_note, Palette::secondary());
    const std::optional<SortReport> report = m_model->undoableSort();
    // True only when the banner's state disagrees with the report, so refreshes for a new colour
    // or theme name don't replay the entrance. isHidden() asks about the banner itself;
    // isVisible() would also be false under a hidden parent.
    if (isHidden() == report.has_value()) {
        if (report) {
            show();
            enterFromTop(this);
        } else {
            // The departure starts while the banner is still shown, hence before hide().
            leaveToTop(this);
            hide();
        }
    }
    // Without a report the labels keep their last wording.
    if (!report)
        return;
    m_text->setText(reportText(*report, m_model->store().themes()));
    m_note->setText(noteText(*report));
}

void SortUndoBanner::undo()
{
    m_model->sortController().undoSort();
}

void SortUndoBanner::keep()
{
    // Lives until the end of the call, so whatever reads AnimationContext::current() during the
    // dismissal finds this spring.
    AnimationContext animation(Springs::contentSettle);
    m_model->sortController().dismissSortReport();
}
