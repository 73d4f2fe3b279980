#include "panel/OnboardingView.h"

#include "intelligence/FolderIntelligence.h"
#include "library/FolderLocation.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "panel/PanelStyle.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/Appearance.h"
#include "tiles/Drawing.h"
#include "tiles/FrameTicker.h"
#include "tiles/HomonymLabel.h"
#include "tiles/IntelligenceText.h"
#include "tiles/LocationLabel.h"
#include "tiles/Motion.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/SpringMotion.h"
#include "tiles/TileFlowLayout.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

std::function<std::optional<KeyCombo>()>& hotKeyProvider()
{
    static std::function<std::optional<KeyCombo>()> provider;
    return provider;
}

void tintLabel(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A tip: an icon and a short text on a glass capsule.
class OnboardingHint : public QWidget {
public:
    OnboardingHint(
        const QString& text, std::function<void(QPainter&, const QRectF&)> icon, qreal iconWidth, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
        , m_icon(std::move(icon))
        , m_iconWidth(iconWidth)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(text);
    }
    QString text() const { return m_text; }
    QFont textFont() const { return PanelStyle::font(font(), 12, QFont::Medium); }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(textFont());
        return QSize(int(std::ceil(12 + m_iconWidth + 7 + metrics.horizontalAdvance(m_text) + 12)),
            int(std::ceil(metrics.height() + 14)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(Drawing::capsule(box), PanelStyle::plate(0.1));
        painter.setPen(QPen(PanelStyle::hairline(0.14), 1));
        painter.drawPath(Drawing::capsule(box));
        m_icon(painter, QRectF(12, 0, m_iconWidth, height()));
        painter.setFont(textFont());
        painter.setPen(PanelStyle::primary());
        painter.drawText(QRectF(12 + m_iconWidth + 7, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    std::function<void(QPainter&, const QRectF&)> m_icon;
    qreal m_iconWidth;
};

std::function<void(QPainter&, const QRectF&)> symbolIcon(const QString& name)
{
    return [name](QPainter& painter, const QRectF& box) {
        Symbols::draw(painter, box, name, PanelStyle::secondary(), 12);
    };
}

// Draws the application's icon, or a blue folder when it has none.
class AppIcon : public QWidget {
public:
    explicit AppIcon(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(30, 30);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            icon.paint(&painter, rect());
        else
            PanelStyle::paintFolder(painter, QRectF(rect()), Appearance::instance()->tint(ThemeTint::Blue));
    }
};

constexpr Spring kToggleSpring { 0.3, 0.6 };
constexpr Spring kSkipSpring { 0.5, 1.0 };
constexpr double kTitleResponse = 0.8;
constexpr double kTitleDamping = 0.8;
constexpr int kTitleDelayMs = 80;

} // namespace

// ---- CandidateTile ----

CandidateTile::CandidateTile(const FolderDiscovery::Candidate& candidate, ThemeTint tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_candidate(candidate)
    , m_tint(tint)
{
    setFixedSize(kSize);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    const FolderLocation location = FolderLocation::cached(candidate.url.toLocalFile());
    QStringList trail = location.ancestors;
    trail.append(location.name);
    setToolTip(trail.join(QStringLiteral(" \u203A ")));
    setAccessibleName(location.name);
    connect(Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void CandidateTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void CandidateTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CandidateTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool CandidateTile::hitButton(const QPoint& pos) const
{
    return Drawing::continuousRoundedRect(QRectF(rect()), 20).contains(pos);
}

void CandidateTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance* appearance = Appearance::instance();
    const QColor tint = appearance->tint(m_tint);
    const QRectF box = QRectF(rect());

    const qreal fill = m_selected ? 0.12 : (m_hovered ? 0.06 : 0.02);
    painter.fillPath(Drawing::continuousRoundedRect(box, 20), PanelStyle::plate(fill));
    if (m_selected) {
        QColor edge = tint;
        edge.setAlphaF(0.8);
        painter.setPen(QPen(edge, 1.5));
        painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 19.25));
    } else {
        painter.setPen(QPen(PanelStyle::hairline(0.1), 0.75));
        painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.375, 0.375, -0.375, -0.375), 19.6));
    }

    // Glyph, 58 wide, 10 below the top.
    const qreal glyphW = 58;
    const QRectF glyph((width() - glyphW) / 2, 10, glyphW, glyphW / 1.2);
    painter.save();
    if (!m_selected)
        painter.setOpacity(0.75);
    PanelStyle::paintFolder(
        painter, glyph, m_selected ? tint : appearance->tint(ThemeTint::Graphite), 0, m_selected ? 1.0 : 0.2);
    painter.restore();

    // Name and location (or what tells it apart from a namesake).
    const QString path = m_candidate.url.toLocalFile();
    const FolderLocation location = FolderLocation::cached(path);
    const qreal textLeft = 8;
    const qreal textWidth = width() - 16;
    qreal y = glyph.bottom() + 6;
    const QFont nameFont = PanelStyle::font(font(), 12, QFont::DemiBold);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(PanelStyle::primary());
    painter.drawText(QRectF(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        nameMetrics.elidedText(location.name, Qt::ElideMiddle, textWidth));
    y += nameMetrics.height() + 6;

    if (const std::optional<Homonym> homonym = Homonyms::lookUp(this, path)) {
        const QSizeF pill = DifferencePill::idealSize(homonym->difference, font(), 10);
        const qreal w = qMin(pill.width(), textWidth);
        DifferencePill::paint(painter, QRectF((width() - w) / 2, y, w, pill.height()), homonym->difference, font(), 10,
            PanelStyle::secondary());
    } else {
        const QFont small = PanelStyle::font(font(), 10);
        const qreal side = Symbols::boxSize(8);
        const QString text = LocationLabel::fittedText(location, small, textWidth - side - LocationLabel::kSpacing);
        const qreal lineW = side + LocationLabel::kSpacing + QFontMetricsF(small).horizontalAdvance(text);
        const qreal h = QFontMetricsF(small).height();
        qreal x = (width() - lineW) / 2;
        Symbols::draw(painter, QRectF(x, y + (h - side) / 2, side, side), LocationLabel::symbolName(location.place),
            PanelStyle::secondary(), 8);
        x += side + LocationLabel::kSpacing;
        painter.setFont(small);
        painter.setPen(PanelStyle::secondary());
        painter.drawText(QRectF(x, y, lineW, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The check in the top-trailing corner.
    const qreal side = Symbols::boxSize(17);
    const QRectF check(width() - 8 - side, 8, side, side);
    if (m_selected)
        Symbols::draw(painter, check, QStringLiteral("checkmark.circle.fill"), tint, 17);
    else
        Symbols::draw(painter, check, QStringLiteral("circle"), PanelStyle::tertiary(), 17);
}

// ---- SkeletonTile ----

SkeletonTile::SkeletonTile(int index, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
{
    setFixedSize(CandidateTile::kSize);
    setAttribute(Qt::WA_NoSystemBackground);
    m_driver = new FrameDriver(this, 30, FrameDriver::ReduceMotion::Stops, [this](double) { update(); });
    m_driver->setWanted(true);
}

bool SkeletonTile::isAnimating() const
{
    return m_driver->isRunning();
}

qreal SkeletonTile::fillOpacity(int index, double t)
{
    // 0.9 s each way, ease in-out, each tile 0.06 s after the one before it.
    const double local = t - index * 0.06;
    const double cycle = std::fmod(std::fmod(local, 1.8) + 1.8, 1.8);
    const double linear = cycle < 0.9 ? cycle / 0.9 : 2 - cycle / 0.9;
    const double eased = Easing::easeInOut().valueForProgress(linear);
    return 0.03 + (0.1 - 0.03) * eased;
}

void SkeletonTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity
        = MotionPreference::instance()->reduceMotion() ? 0.06 : fillOpacity(m_index, MotionClock::now());
    painter.fillPath(Drawing::continuousRoundedRect(QRectF(rect()), 20), PanelStyle::plate(opacity));
}

// ---- OnboardingView ----

const QList<ThemeTint>& OnboardingView::palette()
{
    static const QList<ThemeTint> tints { ThemeTint::Blue, ThemeTint::Purple, ThemeTint::Pink, ThemeTint::Orange,
        ThemeTint::Green, ThemeTint::Teal, ThemeTint::Indigo, ThemeTint::Yellow, ThemeTint::Mint, ThemeTint::Red,
        ThemeTint::Cyan };
    return tints;
}

ThemeTint OnboardingView::tintFor(int position)
{
    return palette()[position % palette().size()];
}

void OnboardingView::setRegisteredHotKeyProvider(std::function<std::optional<KeyCombo>()> provider)
{
    hotKeyProvider() = std::move(provider);
}

OnboardingView::OnboardingView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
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
    auto* welcomeRow = new QHBoxLayout;
    welcomeRow->setSpacing(8);
    welcomeRow->addStretch(1);
    welcomeRow->addWidget(new AppIcon(m_titleBlock));
    auto* welcome = new QLabel(tr("Welcome to Cubbyhold"), m_titleBlock);
    welcome->setFont(PanelStyle::font(font(), 15, QFont::DemiBold));
    welcomeRow->addWidget(welcome);
    welcomeRow->addStretch(1);
    title->addLayout(welcomeRow);
    m_tagline = new IntelligenceText(tr("Your favorite folders, in your tray."), m_titleBlock);
    m_tagline->setFont(PanelStyle::font(font(), 34, QFont::Bold));
    m_tagline->setAlignment(Qt::AlignCenter);
    title->addWidget(m_tagline, 0, Qt::AlignHCenter);
    m_tips = new QHBoxLayout;
    m_tips->setSpacing(8);
    m_tips->setContentsMargins(0, 2, 0, 0);
    title->addLayout(m_tips);
    m_subtitle = new QLabel(m_titleBlock);
    m_subtitle->setFont(PanelStyle::font(font(), 14));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFixedWidth(520);
    m_subtitle->setContentsMargins(0, 4, 0, 0);
    title->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    // The title keeps its height; the grid takes what is left.
    m_titleBlock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_titleBlock);
    const auto recolour = [this, welcome] {
        tintLabel(welcome, PanelStyle::secondary());
        tintLabel(m_subtitle, PanelStyle::secondary());
        QColor note = PanelStyle::tertiary();
        note.setAlphaF(note.alphaF() * m_privacyOpacity);
        tintLabel(m_privacy, note);
        tintLabel(m_count, PanelStyle::secondary());
    };

    // The grid.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 2px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    m_flow = new TileFlowLayout(124, 10, m_grid);
    m_flow->setContentsMargins(24, 12, 24, 12);
    m_scroll->setWidget(m_grid);
    column->addWidget(m_scroll, 1);

    // The privacy note keeps its place when hidden.
    m_privacy = new QLabel(
        tr("Cubbyhold reads only folder and file names to show your folders and what they hold, and nothing leaves "
           "this computer."),
        this);
    m_privacy->setFont(PanelStyle::font(font(), 11));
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
    m_count = new QLabel(this);
    m_count->setFont(PanelStyle::font(font(), 12, QFont::Medium));
    footer->addWidget(m_count);
    footer->addSpacing(12);
    m_add = new PanelButton(tr("Add These Folders"), PanelButton::Look::Prominent, this);
    m_add->setLarge(true);
    m_add->setTitlePixels(14, QFont::DemiBold);
    m_add->setLabelPadding(6);
    footer->addWidget(m_add);
    column->addLayout(footer);

    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingView::skip);
    connect(m_add, &QAbstractButton::clicked, this, &OnboardingView::addSelected);

    // The title's entrance after each showing of the panel.
    m_titleReveal.setStartValue(0.0);
    m_titleReveal.setEndValue(1.0);
    m_titleReveal.setDuration(int(SpringMotion::settlingDuration(kTitleResponse, kTitleDamping) * 1000));
    connect(&m_titleReveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!m_titleOpacity)
            return;
        const double seconds = value.toDouble() * m_titleReveal.duration() / 1000.0;
        m_titleOpacity->setOpacity(qBound(0.0, SpringMotion::progress(kTitleResponse, kTitleDamping, seconds), 1.0));
    });
    connect(&m_titleReveal, &QVariantAnimation::finished, this, [this] {
        // A shown title costs nothing: the effect goes.
        m_titleBlock->setGraphicsEffect(nullptr);
        m_titleOpacity = nullptr;
    });

    connect(model, &AppModel::onboardingCandidatesChanged, this, &OnboardingView::rebuildGrid);
    connect(model, &AppModel::isDiscoveringChanged, this, &OnboardingView::rebuildGrid);
    connect(model, &AppModel::onboardingSelectionChanged, this, &OnboardingView::refreshSelection);
    connect(model, &AppModel::isSortingChanged, this, &OnboardingView::refreshSelection);
    connect(model, &AppModel::isPanelVisibleChanged, this, &OnboardingView::panelVisibilityChanged);
    connect(&model->intelligence(), &FolderIntelligence::statusChanged, this, &OnboardingView::refreshStatus);
    connect(&model->settings(), &AppSettings::hotKeyChanged, this, &OnboardingView::refreshTips);
    connect(Appearance::instance(), &Appearance::changed, this, recolour);

    refreshTips();
    refreshStatus();
    rebuildGrid();
    refreshSelection();
    recolour();
    m_recolour = recolour;
    panelVisibilityChanged();
}

void OnboardingView::refreshTips()
{
    while (QLayoutItem* item = m_tips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tips->addStretch(1);
    m_tips->addWidget(new OnboardingHint(tr("Click a folder to open it"),
        symbolIcon(QStringLiteral("cursorarrow.click")), Symbols::boxSize(12), m_titleBlock));
    m_tips->addWidget(new OnboardingHint(tr("Your folders stay put"), symbolIcon(QStringLiteral("externaldrive.fill")),
        Symbols::boxSize(12), m_titleBlock));
    // Only a hot key the desktop accepted is worth naming.
    std::optional<KeyCombo> hotKey = hotKeyProvider() ? hotKeyProvider()() : std::nullopt;
    if (hotKey && m_model->settings().hotKey() != hotKey)
        hotKey.reset();
    if (hotKey) {
        const QString keys = hotKey->displayString();
        const QFont capFont = PanelStyle::font(font(), 11, QFont::DemiBold);
        const qreal capWidth = QFontMetricsF(capFont).horizontalAdvance(keys) + 12;
        m_tips->addWidget(new OnboardingHint(
            tr("Or from the keyboard"),
            [keys, capFont, capWidth](QPainter& painter, const QRectF& box) {
                const qreal h = QFontMetricsF(capFont).height() + 4;
                const QRectF cap(box.left(), box.center().y() - h / 2, capWidth, h);
                painter.fillPath(Drawing::continuousRoundedRect(cap, 5), PanelStyle::plate(0.14));
                painter.setFont(capFont);
                painter.setPen(PanelStyle::primary());
                painter.drawText(cap, Qt::AlignCenter, keys);
            },
            capWidth, m_titleBlock));
    }
    m_tips->addStretch(1);
}

QStringList OnboardingView::tipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_tips->count(); ++i) {
        if (auto* hint = dynamic_cast<OnboardingHint*>(m_tips->itemAt(i)->widget()))
            texts.append(hint->text());
    }
    return texts;
}

void OnboardingView::refreshStatus()
{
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
    QList<CandidateTile*> list;
    for (int i = 0; i < m_flow->count(); ++i) {
        if (auto* tile = qobject_cast<CandidateTile*>(m_flow->itemAt(i)->widget()))
            list.append(tile);
    }
    return list;
}

void OnboardingView::rebuildGrid()
{
    const QList<FolderDiscovery::Candidate>& candidates = m_model->onboardingCandidates();
    const bool placeholders = m_model->isDiscovering() && candidates.isEmpty();
    // Nothing to do when the grid already shows what it should.
    if (placeholders && !skeletons().isEmpty())
        return;
    if (!placeholders) {
        const QList<CandidateTile*> shown = tiles();
        bool same = shown.size() == candidates.size() && skeletons().isEmpty();
        for (int i = 0; same && i < shown.size(); ++i)
            same = shown[i]->candidate() == candidates[i];
        if (same && !shown.isEmpty())
            return;
    }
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
            const FolderDiscovery::Candidate candidate = candidates[i];
            auto* tile = new CandidateTile(candidate, tintFor(i), m_grid);
            connect(tile, &QAbstractButton::clicked, this, [this, candidate] { toggle(candidate); });
            auto* reveal = new RevealOnPresent(tile, i + 3, 0.03, true);
            reveal->setParent(tile);
            reveal->setPresented(m_model->isPanelVisible());
            connect(m_model, &AppModel::isPanelVisibleChanged, reveal,
                [this, reveal] { reveal->setPresented(m_model->isPanelVisible()); });
            m_flow->addWidget(tile);
        }
    }
    refreshSelection();
}

void OnboardingView::refreshSelection()
{
    const QSet<QString>& selection = m_model->onboardingSelection();
    for (CandidateTile* tile : tiles())
        tile->setSelected(selection.contains(tile->candidate().url.toLocalFile()));
    m_count->setText(countText());
    m_add->setEnabled(!selection.isEmpty() && !m_model->isSorting());
    m_privacyOpacity = selection.isEmpty() ? 0 : 1;
    if (m_recolour)
        m_recolour();
}

QString OnboardingView::countText() const
{
    const int count = int(m_model->onboardingSelection().size());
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
        AnimationContext animation(kToggleSpring);
        QSet<QString> selection = m_model->onboardingSelection();
        if (selection.contains(path))
            selection.remove(path);
        else
            selection.insert(path);
        m_model->setOnboardingSelection(selection);
    }
    m_model->environment().feedback->haptic(Feedback::HapticPattern::generic);
}

void OnboardingView::skip()
{
    AnimationContext animation(kSkipSpring);
    m_model->completeOnboarding();
}

void OnboardingView::addSelected()
{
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
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The texts keep their widths, within the panel.
    const int subtitle = qMax(200, qMin(520, width() - 48));
    const int privacy = qMax(200, qMin(560, width() - 48));
    m_subtitle->setFixedWidth(subtitle);
    m_subtitle->setFixedHeight(m_subtitle->heightForWidth(subtitle));
    m_privacy->setFixedWidth(privacy);
    m_privacy->setFixedHeight(m_privacy->heightForWidth(privacy));
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

void OnboardingView::panelVisibilityChanged()
{
    const bool visible = m_model->isPanelVisible();
    m_tagline->setAnimating(visible);
    m_titleReveal.stop();
    if (!visible) {
        // Gone at once, so the next showing plays the entrance again.
        m_titleShown = false;
        if (!m_titleOpacity) {
            m_titleOpacity = new QGraphicsOpacityEffect(m_titleBlock);
            m_titleBlock->setGraphicsEffect(m_titleOpacity);
        }
        m_titleOpacity->setOpacity(0);
        return;
    }
    m_titleShown = true;
    if (!m_titleOpacity)
        return; // never hidden: already in place
    if (MotionPreference::instance()->reduceMotion()) {
        m_titleBlock->setGraphicsEffect(nullptr);
        m_titleOpacity = nullptr;
        return;
    }
    QTimer::singleShot(kTitleDelayMs, this, [this] {
        if (m_titleShown && m_titleOpacity)
            m_titleReveal.start();
    });
}
