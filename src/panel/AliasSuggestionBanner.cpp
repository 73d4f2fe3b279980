/*
 * Shows a one-line offer to rename a folder, with one button to decline and one to accept. The
 * question is composed once, in the constructor, so another suggestion needs a new banner. Both
 * buttons only call the model.
 */
#include "panel/AliasSuggestionBanner.h"

#include "kit/Appearance.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "panel/GradientSymbol.h"
#include "platform/OutsideText.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

AliasSuggestionBanner::AliasSuggestionBanner(
    AppModel* model, const FolderItem& folder, const QString& name, QWidget* parent)
    : BannerCard(0.7, parent)
    , m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new GradientSymbol(QStringLiteral("sparkles"), 16, this), 0, Qt::AlignVCenter);
    m_text = plainLabel(TypeScale::bodyMedium, this);
    m_text->setText(question(folder, name));
    m_text->setWordWrap(true);
    // The stretch of 1 gives the spare width to the text, which wraps, while the symbol and
    // buttons keep their own size.
    row->addWidget(m_text, 1);
    m_notNow = new PanelButton(tr("Not now"), PanelButton::Look::Glass, this);
    m_rename = new PanelButton(tr("Rename"), PanelButton::Look::Prominent, this);
    row->addWidget(m_notNow, 0, Qt::AlignVCenter);
    row->addWidget(m_rename, 0, Qt::AlignVCenter);
    connect(m_notNow, &QAbstractButton::clicked, this, &AliasSuggestionBanner::notNow);
    connect(m_rename, &QAbstractButton::clicked, this, &AliasSuggestionBanner::rename);
    // Run once now and again on each appearance change, since the colour set on the label does not
    // follow by itself.
    const auto recolour = [this] { Palette::setTextColor(m_text, Palette::primary()); };
    recolour();
    connect(Appearance::instance(), &Appearance::changed, this, recolour);
}

QString AliasSuggestionBanner::question(const FolderItem& folder, const QString& name)
{
    // The name on disk, not the alias the person may have given it.
    const QString onDisk = QFileInfo(folder.path).fileName();
    // Both names go in through a single arg() call, so a folder called “%2” is not mistaken for
    // the second placeholder.
    return tr("Rename “%1” to “%2”?").arg(OutsideText::inSentence(onDisk), OutsideText::inSentence(name));
}

QString AliasSuggestionBanner::shownText() const
{
    return m_text->text();
}

void AliasSuggestionBanner::notNow()
{
    // The animation context must exist before the suggestion is cleared, so that the change is
    // announced inside it.
    AnimationContext animation(Springs::contentSettle);
    m_model->setAliasSuggestion(std::nullopt);
}

void AliasSuggestionBanner::rename()
{
    m_model->acceptAliasSuggestion();
}
