/*
 * Builds and runs the first-run screen: a title block with tips, a scrolling grid of folders to
 * pick from, a privacy note and a footer with the two ways out. The model holds the candidates and
 * the selection. A click on a tile changes the selection there, and the model's signal then leads
 * to refreshSelection(), which updates tiles, count, button and note. rebuildGrid() switches the
 * grid between placeholders and tiles. The title's entrance hangs on one animated value, started
 * by panelVisibilityChanged() or, when the view is not yet on screen, by showEvent().
 */
#include "panel/OnboardingView.h"

#include "intelligence/FolderIntelligence.h"
#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/PoseEffect.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "panel/PanelStyle.h"
#include "panel/AppIconView.h"
#include "panel/BottomFade.h"
#include "panel/OnboardingHint.h"
#include "panel/RollingCount.h"
#include "panel/ViewTransitions.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/Homonyms.h"
#include "tiles/IntelligenceText.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/TileFlowLayout.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Shared by all views and empty until set, so refreshTips() tests it before calling it.
std::function<std::optional<KeyCombo>()>& hotKeyProvider()
{
    static std::function<std::optional<KeyCombo>()> provider;
    return provider;
}

constexpr double kTitleDelay = 0.08;
// Used twice in applyTitlePose(): for the blur itself and for the room the effect gets to spread
// it.
constexpr qreal kTaglineBlur = 10;

} // namespace
// ---- OnboardingView ----

const QList<ThemeTint>& OnboardingView::palette()
{
    // The order matters: a tile's tint comes from its place in this list.
    static const QList<ThemeTint> tints { ThemeTint::Blue, ThemeTint::Purple, ThemeTint::Pink, ThemeTint::Orange,
        ThemeTint::Green, ThemeTint::Teal, ThemeTint::Indigo, ThemeTint::Yellow, ThemeTint::Mint, ThemeTint::Red,
        ThemeTint::Cyan };
    return tints;
}

ThemeTint OnboardingView::tintFor(int position)
{
    // Wraps around after the 11 tints: position 10 is Cyan, 11 is Blue again. The position must
    // not be negative.
    return palette()[position % palette().size()];
}

void OnboardingView::setRegisteredHotKeyProvider(std::function<std::optional<KeyCombo>()> provider)
{
    hotKeyProvider() = std::move(provider);
}

OnboardingView::OnboardingView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , quit([] { QCoreApplication::quit(); })
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // The view itself takes the keyboard, so that keyPressEvent() sees Return and Ctrl+Q.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title block.
    m_titleBlock = new QWidget(this);
    auto* title = new QVBoxLayout(m_titleBlock);
    title->setContentsMargins(24, 44, 24, 24);
    title->setSpacing(10);
    title->setAlignment(Qt::AlignHCenter);
    m_welcome = new QWidget(m_titleBlock);
    auto* welcomeRow = new QHBoxLayout(m_welcome);
    welcomeRow->setContentsMargins(0, 0, 0, 0);
    welcomeRow->setSpacing(8);
    welcomeRow->addStretch(1);
    welcomeRow->addWidget(new AppIconView(m_welcome));
    auto* welcome = new QLabel(tr("Welcome to Cubbyhold"), m_welcome);
    welcome->setFont(TypeScale::font(font(), TypeScale::title3));
    welcomeRow->addWidget(welcome);
    welcomeRow->addStretch(1);
    title->addWidget(m_welcome);
    m_tagline = new IntelligenceText(tr("Your favorite folders, in your tray."), m_titleBlock);
    m_tagline->setFont(TypeScale::font(font(), TypeScale::display));
    m_tagline->setAlignment(Qt::AlignCenter);
    title->addWidget(m_tagline, 0, Qt::AlignHCenter);
    m_tipsRow = new QWidget(m_titleBlock);
    m_tips = new QHBoxLayout(m_tipsRow);
    m_tips->setSpacing(8);
    m_tips->setContentsMargins(0, 2, 0, 0);
    title->addWidget(m_tipsRow);
    m_subtitle = new QLabel(m_titleBlock);
    m_subtitle->setFont(TypeScale::font(font(), TypeScale::subtitle));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFixedWidth(520);
    m_subtitle->setContentsMargins(0, 4, 0, 0);
    title->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    // The title keeps its height; the grid takes what is left.
    m_titleBlock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_titleBlock);
    // Refers to m_privacy and m_count, which are created further down, so it must not run before
    // both exist. The welcome label has no member of its own and is captured here.
    const auto recolour = [this, welcome] {
        Palette::setTextColor(welcome, Palette::secondary());
        Palette::setTextColor(m_subtitle, Palette::secondary());
        // A sentence to read, not a hint: the secondary level.
        Palette::setTextColor(m_privacy, Palette::withAlpha(Palette::secondary(), m_privacyOpacity));
        m_count->setColor(Palette::secondary());
    };

    // The grid.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid takes the viewport's width, so the tiles flow into as many columns as fit instead
    // of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 2px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // Made without a parent: setWidget() below hands it to the scroll area, which then owns it.
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    // The tiles keep room around their plates to grow into when hovered: the plates stand 124
    // wide at least, 10 apart.
    const int margin = CandidateTile::kMargin;
    // Each tile is larger than its plate by the margin on every side, and the spacing gives that
    // back. With a margin of 4, the spacing is 2, and 4 + 2 + 4 puts the plates 10 apart.
    m_flow = new TileFlowLayout(CandidateTile::kSize.width() + 2 * margin, 10 - 2 * margin, m_grid);
    m_flow->setContentsMargins(24 - margin, 12 - margin, 24 - margin, 12 - margin);
    m_scroll->setWidget(m_grid);
    // setWidget() turns the background filling on: the glass and the aurora show through.
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // The board's fade at the foot: a row cut by the edge fades out instead.
    m_fade = new BottomFade(nullptr, m_scroll);
    // Both resizes lead to measureGrid(), which uses m_flow and m_fade, so the filters go on after
    // those have been made.
    m_scroll->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &OnboardingView::measureGrid);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &OnboardingView::measureGrid);

    // The privacy note keeps its place when hidden.
    m_privacy = new QLabel(
        tr("Cubbyhold reads the names of folders and files. It opens pictures only to choose and draw the ones on "
           "your folders, and other files only to preview them when you rest on a folder. Nothing leaves this "
           "computer."),
        this);
    m_privacy->setFont(TypeScale::font(font(), TypeScale::caption));
    m_privacy->setAlignment(Qt::AlignCenter);
    m_privacy->setWordWrap(true);
    m_privacy->setFixedWidth(560);
    m_privacy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_privacy->setContentsMargins(0, 6, 0, 0);
    column->addWidget(m_privacy, 0, Qt::AlignHCenter);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    m_skip = new PanelButton(tr("Skip"), PanelButton::Look::Glass, this);
    footer->addWidget(m_skip);
    footer->addStretch(1);
    m_count = new RollingCount(this);
    m_count->setFont(TypeScale::font(font(), TypeScale::calloutMedium));
    footer->addWidget(m_count);
    footer->addSpacing(12);
    m_add = new PanelButton(tr("Add These Folders"), PanelButton::Look::Prominent, this);
    m_add->setLarge(true);
    m_add->setTitleStyle(TypeScale::subtitleStrong);
    m_add->setLabelPadding(6);
    footer->addWidget(m_add);
    column->addLayout(footer);

    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingView::skip);
    connect(m_add, &QAbstractButton::clicked, this, &OnboardingView::addSelected);

    // The title's entrance after each showing of the panel.
    m_title = new AnimatedValue(this, 0, [this] { applyTitlePose(); });

    // Either signal may come first or alone. rebuildGrid() compares the grid with the model and
    // leaves it be when it already matches.
    connect(&model->onboarding(), &OnboardingState::onboardingCandidatesChanged, this, &OnboardingView::rebuildGrid);
    connect(&model->onboarding(), &OnboardingState::isDiscoveringChanged, this, &OnboardingView::rebuildGrid);
    connect(
        &model->onboarding(), &OnboardingState::onboardingSelectionChanged, this, &OnboardingView::refreshSelection);
    connect(&model->sorting(), &SortState::isSortingChanged, this, &OnboardingView::refreshSelection);
    connect(model, &AppModel::isPanelVisibleChanged, this, &OnboardingView::panelVisibilityChanged);
    connect(&model->intelligence(), &FolderIntelligence::statusChanged, this, &OnboardingView::refreshStatus);
    connect(&model->settings(), &AppSettings::hotKeyChanged, this, &OnboardingView::refreshTips);
    connect(Appearance::instance(), &Appearance::changed, this, recolour);

    // Fills the view from the model's present state, since the signals above only tell of later
    // changes.
    refreshTips();
    refreshStatus();
    rebuildGrid();
    refreshSelection();
    recolour();
    // Stored after the first refreshSelection(), which therefore finds it empty and skips it; the
    // call just above has done the colouring instead.
    m_recolour = recolour;
    // Comes last because it needs m_title. The view is not visible inside its constructor, so with
    // the panel already shown the entrance is left for showEvent().
    panelVisibilityChanged();
}

void OnboardingView::refreshTips()
{
    // takeAt() hands the item over without deleting it or its widget, so both are deleted here.
    // For the stretches at the ends widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = m_tips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // This stretch and its twin at the end keep the tips centred, whether there are two or three.
    m_tips->addStretch(1);
    m_tips->addWidget(new OnboardingHint(tr("Click a folder to open it"),
        OnboardingHint::symbolIcon(QStringLiteral("cursorarrow.click")), Symbols::boxSize(12), m_tipsRow));
    m_tips->addWidget(new OnboardingHint(tr("Your folders stay put"),
        OnboardingHint::symbolIcon(QStringLiteral("externaldrive.fill")), Symbols::boxSize(12), m_tipsRow));
    // Only a hot key the desktop accepted is worth naming.
    std::optional<KeyCombo> hotKey = hotKeyProvider() ? hotKeyProvider()() : std::nullopt;
    // If the setting has moved on to another combination than the one registered, the tip is left
    // out and does not name a key that may not work.
    if (hotKey && m_model->settings().hotKey() != hotKey)
        hotKey.reset();
    if (hotKey) {
        const QString keys = hotKey->displayString();
        const QFont capFont = TypeScale::font(font(), TypeScale::captionStrong);
        // 6 of padding on either side of the keys. The same width is given to the hint as its icon
        // width, so the cap fills the icon's box exactly. The drawing function copies what it
        // needs, as the locals are gone when it paints.
        const qreal capWidth = QFontMetricsF(capFont).horizontalAdvance(keys) + 12;
        m_tips->addWidget(new OnboardingHint(
            tr("Or from the keyboard"),
            [keys, capFont, capWidth](QPainter& painter, const QRectF& box) {
                const qreal h = QFontMetricsF(capFont).height() + 4;
                const QRectF cap(box.left(), box.center().y() - h / 2, capWidth, h);
                painter.fillPath(Drawing::continuousRoundedRect(cap, 5), Palette::plate(0.14));
                painter.setFont(capFont);
                painter.setPen(Palette::primary());
                painter.drawText(cap, Qt::AlignCenter, keys);
            },
            capWidth, m_tipsRow));
    }
    m_tips->addStretch(1);
}

QStringList OnboardingView::tipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_tips->count(); ++i) {
        // The stretches hold no widget, so the cast gives null for them and they are passed over.
        if (auto* hint = dynamic_cast<OnboardingHint*>(m_tips->itemAt(i)->widget()))
            texts.append(hint->text());
    }
    return texts;
}

void OnboardingView::refreshStatus()
{
    // Every status but Ready gets the plain wording and the plus, so the text does not promise
    // on-device AI while it cannot be used.
    const bool ready = m_model->intelligence().status() == FolderIntelligence::Status::Ready;
    m_subtitle->setText(ready ? tr("Pick the folders you use the most: on-device AI groups them by theme.")
                              : tr("Pick the folders you use the most: Cubbyhold groups them by theme."));
    m_add->setSymbol(ready ? QStringLiteral("sparkles") : QStringLiteral("plus"));
}

QString OnboardingView::subtitleText() const
{
    return m_subtitle->text();
}

QList<SkeletonTile*> OnboardingView::skeletons() const
{
    return m_grid->findChildren<SkeletonTile*>(Qt::FindDirectChildrenOnly);
}

QList<CandidateTile*> OnboardingView::tiles() const
{
    // Goes by the layout and not by the grid's children: rebuildGrid() adds tiles in the
    // candidates' order, so entry i here belongs to candidate i. Placeholders fail the cast and
    // are left out.
    QList<CandidateTile*> list;
    for (int i = 0; i < m_flow->count(); ++i) {
        if (auto* tile = qobject_cast<CandidateTile*>(m_flow->itemAt(i)->widget()))
            list.append(tile);
    }
    return list;
}

void OnboardingView::rebuildGrid()
{
    const QList<FolderDiscovery::Candidate>& candidates = m_model->onboarding().onboardingCandidates();
    // Placeholders stand in only until the first candidate arrives; after that the tiles show even
    // while discovery goes on.
    const bool placeholders = m_model->onboarding().isDiscovering() && candidates.isEmpty();
    // Nothing to do when the grid already shows what it should.
    if (placeholders && !skeletons().isEmpty())
        return;
    if (!placeholders) {
        const QList<CandidateTile*> shown = tiles();
        // The grid matches when it holds the same candidates in the same order and no placeholder.
        // Leaving it alone then spares the tiles a second entrance.
        bool same = shown.size() == candidates.size() && skeletons().isEmpty();
        for (int i = 0; same && i < shown.size(); ++i)
            same = shown[i]->candidate() == candidates[i];
        if (same && !shown.isEmpty())
            return;
    }
    // From here on the grid is made anew: whatever it held goes, placeholders or tiles, before the
    // new widgets are added.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (placeholders) {
        for (int i = 0; i < 12; ++i)
            m_flow->addWidget(new SkeletonTile(i, m_grid));
    } else {
        Homonyms::install(m_grid, m_model->onboardingHomonyms());
        for (int i = 0; i < candidates.size(); ++i) {
            // Copied, because the click handler below keeps it after this loop is done, when the
            // model's list may have been replaced.
            const FolderDiscovery::Candidate candidate = candidates[i];
            auto* tile = new CandidateTile(candidate, tintFor(i), m_grid);
            connect(tile, &QAbstractButton::clicked, this, [this, candidate] { toggle(candidate); });
            auto* reveal = new RevealOnPresent(tile, i + 3, 0.03, RevealOnPresent::Blur::On);
            // Parented to the tile, so it goes when the tile does. It is also the context of the
            // connection below, which ends with it, so rebuilding the grid leaves no calls to
            // deleted objects behind.
            reveal->setParent(tile);
            // Set at once as well as on the signal: a tile that arrives while the panel is already
            // open would get no change to react to.
            reveal->setPresented(m_model->isPanelVisible());
            connect(m_model, &AppModel::isPanelVisibleChanged, reveal,
                [this, reveal] { reveal->setPresented(m_model->isPanelVisible()); });
            m_flow->addWidget(tile);
        }
    }
    // The new tiles know nothing of the selection yet; this marks the chosen ones and brings the
    // count and the button up to date.
    refreshSelection();
}

void OnboardingView::refreshSelection()
{
    const QSet<QString>& selection = m_model->onboarding().onboardingSelection();
    // The selection is a set of local paths, the same form toggle() writes. Each tile is set from
    // it, so a change made elsewhere in the model shows too.
    for (CandidateTile* tile : tiles())
        tile->setSelected(selection.contains(tile->candidate().url.toLocalFile()));
    // The count rolls on its own spring whenever it changes on screen.
    m_count->setText(countText(), ViewTransitions::canAnimate(m_count));
    // Needs at least one folder and no sorting under way. The Return key and addSelected() go by
    // this state instead of testing again.
    m_add->setEnabled(!selection.isEmpty() && !m_model->sorting().isSorting());
    // The note is hidden by making its colour transparent, not by hiding the label, so the grid
    // and the footer do not move when the first folder is picked.
    m_privacyOpacity = selection.isEmpty() ? 0 : 1;
    // Still empty when the constructor first calls this method, and calling an empty function
    // would throw.
    if (m_recolour)
        m_recolour();
}

QString OnboardingView::countText() const
{
    const int count = int(m_model->onboarding().onboardingSelection().size());
    // English has no plural form tables here: the one case is spelled out.
    return count == 1 ? tr("1 folder selected") : tr("%n folders selected", "", count);
}

qreal OnboardingView::privacyNoteOpacity() const
{
    return m_privacyOpacity;
}

void OnboardingView::toggle(const FolderDiscovery::Candidate& candidate)
{
    const QString path = candidate.url.toLocalFile();
    {
        // The context covers just the change of the selection and what it sets off; the inner
        // braces end it before the haptic feedback.
        AnimationContext animation(Springs::onboardingToggle);
        // A copy is changed and handed back whole. The tile is not touched here: it follows when
        // the model announces the new selection.
        QSet<QString> selection = m_model->onboarding().onboardingSelection();
        if (selection.contains(path))
            selection.remove(path);
        else
            selection.insert(path);
        m_model->onboarding().setOnboardingSelection(selection);
    }
    m_model->environment().feedback->haptic(Feedback::HapticPattern::generic);
}

void OnboardingView::skip()
{
    // Lives to the end of the method, so the changes made by completing the onboarding happen
    // under this spring.
    AnimationContext animation(Springs::onboardingSkip);
    m_model->onboardingController().completeOnboarding();
}

void OnboardingView::addSelected()
{
    // A disabled button sends no clicks, but this method can also be called directly, and then
    // nothing must be added.
    if (!m_add->isEnabled())
        return;
    m_model->finishOnboarding();
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Add These Folders is the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (m_add->isEnabled())
            m_add->click();
        // Accepted even when the button is disabled, so that Return does not travel on to a parent
        // widget.
        event->accept();
        return;
    }
    // Ctrl+Q quits from the panel, and the search field that takes it elsewhere is not here.
    if (event->key() == Qt::Key_Q && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
        && !event->isAutoRepeat()) {
        // Repeats of a held key are kept out by the condition above, so holding Ctrl+Q calls quit
        // once.
        event->accept();
        // The function can be replaced or emptied, and an empty one must not be called.
        if (quit)
            quit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The texts keep their widths, within the panel.
    const int subtitle = qMax(200, qMin(520, width() - 48));
    // Both texts keep 24 free on either side. A view 500 wide gives each 452, one 700 wide gives
    // them their full 520 and 560, and below 248 they stop at 200.
    const int privacy = qMax(200, qMin(560, width() - 48));
    m_subtitle->setFixedWidth(subtitle);
    // A wrapped text's height follows from its width, so the height is fixed anew each time the
    // width is.
    m_subtitle->setFixedHeight(m_subtitle->heightForWidth(subtitle));
    m_privacy->setFixedWidth(privacy);
    m_privacy->setFixedHeight(m_privacy->heightForWidth(privacy));
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Takes the keyboard on each showing, so Return and Ctrl+Q work without a click first.
    setFocus(Qt::OtherFocusReason);
    // The view may have been made before the hot key was registered, which changes no setting.
    refreshTips();
    // Coming on screen with the panel shown: the title plays its entrance now.
    if (m_revealPending && m_titleShown) {
        // Cleared first, so one pending entrance plays once. The value was parked at 1 in
        // panelVisibilityChanged(), hence the jump back to 0 before it starts.
        m_revealPending = false;
        m_title->jumpTo(0);
        m_title->animateTo(1, Springs::onboardingTitle, kTitleDelay);
    }
}

void OnboardingView::panelVisibilityChanged()
{
    // Three cases follow: a hidden panel resets the title, a shown panel with this view not yet
    // visible leaves the entrance to showEvent(), and otherwise the entrance starts here.
    const bool visible = m_model->isPanelVisible();
    // The tagline's own animation runs only while the panel is shown.
    m_tagline->setAnimating(visible);
    m_titleShown = visible;
    if (!visible) {
        // Gone at once, so the next showing plays the entrance again.
        m_revealPending = false;
        m_title->jumpTo(0);
        return;
    }
    if (!isVisible()) {
        // Not on screen yet: in place for now, the entrance plays when it shows.
        m_revealPending = true;
        m_title->jumpTo(1);
        return;
    }
    // Starts from the present value, which is 0 after the panel was hidden.
    m_title->animateTo(1, Springs::onboardingTitle, kTitleDelay);
}

void OnboardingView::applyTitlePose()
{
    const QList<QWidget*> rows { m_welcome, m_tipsRow, m_subtitle };
    const qreal p = m_title->value();
    // Both tests are needed: a spring may touch 1 while still moving, and an animation waiting out
    // its delay has not reached it yet.
    if (!m_title->isAnimating() && p >= 1) {
        // A shown title costs nothing: the effects go.
        for (QWidget* row : rows)
            row->setGraphicsEffect(nullptr);
        m_tagline->setGraphicsEffect(nullptr);
        return;
    }
    // Creates the effect on the first call and afterwards just asks it to repaint. That is enough
    // because the pose functions read the title's value each time they run. Once the effects have
    // been removed, the next entrance creates them again.
    const auto install = [](QWidget* widget, std::function<PoseEffect::Pose(const QSizeF&)> pose) {
        if (QGraphicsEffect* effect = widget->graphicsEffect()) {
            effect->update();
            return;
        }
        auto* effect = new PoseEffect(widget, std::move(pose));
        // Room for the tagline's blur to spread.
        effect->setReach(
            [](const QRectF& rect) {
                // Three standard deviations hold nearly all of a Gaussian blur; with less room its
                // edge would be cut off.
                const qreal margin = std::ceil(3 * Drawing::sigmaForRadius(kTaglineBlur));
                return rect.adjusted(-margin, -margin, margin, margin);
            },
            PoseEffect::Covers::Reach);
        widget->setGraphicsEffect(effect);
    };
    // The functions below capture this pointer and not the number, so every paint gets the value
    // of the moment.
    AnimatedValue* title = m_title;
    for (QWidget* row : rows) {
        install(row, [title](const QSizeF&) {
            return PoseEffect::Pose { std::clamp(title->value(), 0.0, 1.0), 1, {}, 0 };
        });
    }
    // The tagline also grows from 90 % and comes into focus.
    install(m_tagline, [title](const QSizeF&) {
        const qreal p = title->value();
        const qreal opacity = std::clamp(p, 0.0, 1.0);
        // Halfway, at 0.5, the tagline stands at half opacity, a scale of 0.95 and a blur of 5. If
        // the spring runs to 1.05 the scale follows to 1.005, while opacity and blur stay at 1 and
        // 0.
        return PoseEffect::Pose { opacity, 0.9 + 0.1 * p, {}, kTaglineBlur * (1 - opacity) };
    });
}

qreal OnboardingView::titleProgress() const
{
    return m_title->value();
}

bool OnboardingView::isCountRolling() const
{
    return m_count->isRolling();
}

void OnboardingView::setAurora(AuroraBackground* aurora)
{
    // The fade was made without an aurora, so this can be called once the view exists.
    m_fade->setAurora(aurora);
}

qreal OnboardingView::bottomFadeAmount() const
{
    return m_fade->amount();
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's size moves the fade, and the grid's size changes how much lies below. The
    // event is only watched here and goes on to its receiver.
    if ((watched == m_scroll->viewport() || watched == m_grid) && event->type() == QEvent::Resize)
        measureGrid();
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::measureGrid()
{
    // The scroll bar takes room on the trailing side: as much more on the leading one keeps the
    // grid centred in the panel, under the title, the note and the footer.
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    // isVisibleTo() tells whether the bar would show along with the scroll area, so the answer
    // also holds while the panel is off screen.
    const int barWidth = bar->isVisibleTo(m_scroll) ? bar->width() : 0;
    const int margin = CandidateTile::kMargin;
    // With a margin of 4 and a bar of 8, the left gets 28; the right gets 20, and the bar makes
    // that 28 too. The margins are set only when they differ, because setting them lays the grid
    // out again, and its resize leads back here.
    if (const QMargins grid(24 - margin + barWidth, 12 - margin, 24 - margin, 12 - margin);
        m_flow->contentsMargins() != grid)
        m_flow->setContentsMargins(grid);
    const QRect viewport = m_scroll->viewport()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge: a
    // viewport 400 high from 0 has its bottom at 399, and the fade ends at 400.
    m_fade->setGeometry(viewport.left(), viewport.bottom() + 1 - BottomFade::kHeight, viewport.width(),
        BottomFade::kHeight);
    m_fade->raise();
    // More than 2 of the grid below what is seen, as on the board.
    const bool more = m_grid->height() - (m_scroll->verticalScrollBar()->value() + viewport.height()) > 2;
    // Called for every step of scrolling, but only a change between the two states goes on to the
    // fade. With a grid of 900 and a view of 400, a scroll value of 450 leaves 50 below and turns
    // it on; 499 leaves 1, which counts as the end.
    if (more == m_hasMoreBelow)
        return;
    m_hasMoreBelow = more;
    m_fade->setOn(more);
}
