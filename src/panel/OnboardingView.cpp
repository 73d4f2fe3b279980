#include "panel/OnboardingView.h"

#include "intelligence/FolderIntelligence.h"
#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/TypeScale.h"
#include "library/FolderLocation.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "panel/PanelStyle.h"
#include "panel/ViewTransitions.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/HomonymLabel.h"
#include "tiles/IntelligenceText.h"
#include "tiles/LocationLabel.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/TileFlowLayout.h"

#include <QApplication>
#include <QGraphicsEffect>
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
    QFont textFont() const { return TypeScale::font(font(), TypeScale::calloutMedium); }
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
        painter.fillPath(Drawing::capsule(box), Palette::plate(0.1));
        painter.setPen(QPen(Palette::hairline(0.14), 1));
        painter.drawPath(Drawing::capsule(box));
        m_icon(painter, QRectF(12, 0, m_iconWidth, height()));
        painter.setFont(textFont());
        painter.setPen(Palette::primary());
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
        Symbols::draw(painter, box, name, Palette::secondary(), 12);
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

constexpr double kTitleDelay = 0.08;
constexpr qreal kTaglineBlur = 10;
// The check's bounce: pressed in, then springing back past its size.
constexpr qreal kBounceFrom = 0.72;
constexpr qreal kHoverScale = 1.04;
// Room around a tile's plate for it to grow into when hovered.
constexpr int kTileMargin = 3;

// Draws a view faded, scaled about its centre and blurred: the title's entrance. Only while the
// entrance runs; a shown title carries no effect.
class TitlePoseEffect : public QGraphicsEffect {
public:
    struct Pose {
        qreal opacity = 1;
        qreal scale = 1;
        qreal blur = 0;
    };
    // The pose is read at each drawing, from where the entrance stands at that moment.
    TitlePoseEffect(QObject* parent, std::function<Pose()> pose)
        : QGraphicsEffect(parent)
        , m_pose(std::move(pose))
    {
    }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        const qreal margin = std::ceil(3 * Drawing::sigmaForRadius(kTaglineBlur));
        return rect.adjusted(-margin, -margin, margin, margin);
    }
    void draw(QPainter* painter) override
    {
        const Pose pose = m_pose();
        const qreal opacity = std::clamp(pose.opacity, 0.0, 1.0);
        const qreal scale = pose.scale;
        const qreal blur = std::max<qreal>(0, pose.blur);
        if (opacity <= 0.001)
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        // Always through the picture: drawing the source straight misplaces it when the panel
        // is rendered into an image.
        QPoint offset;
        QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        const qreal logicalWidth = boundingRect().width();
        qreal ratio = picture.devicePixelRatio();
        if (!picture.isNull() && logicalWidth > 0 && ratio == 1.0 && picture.width() / logicalWidth > 1.01) {
            ratio = picture.width() / logicalWidth;
            picture.setDevicePixelRatio(ratio);
        }
        if (blur >= 0.25 && !picture.isNull()) {
            QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            Drawing::blur(image, Drawing::sigmaForRadius(blur) * ratio);
            image.setDevicePixelRatio(ratio);
            picture = QPixmap::fromImage(std::move(image));
        }
        const QSizeF size = picture.deviceIndependentSize();
        const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    std::function<Pose()> m_pose;
};

} // namespace

// The count under the grid: when it changes, the characters that differ roll up, the old ones
// out at the top and the new ones in from below, while the rest stays put. Right-aligned.
class RollingCount : public QWidget {
public:
    explicit RollingCount(QWidget* parent)
        : QWidget(parent)
        , m_roll(new AnimatedValue(this, 1, [this] { update(); }))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    void setText(const QString& text, bool animated)
    {
        if (text == m_text)
            return;
        m_previous = m_text;
        m_text = text;
        m_roll->jumpTo(0);
        m_roll->animateTo(1, animated && !m_previous.isEmpty() ? std::optional<Spring>(Springs::onboardingCount) : std::nullopt);
        updateGeometry();
        update();
    }
    bool isRolling() const { return m_roll->isAnimating(); }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(std::max(metrics.horizontalAdvance(m_text), 8.0))), int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(m_color);
        const QFontMetricsF metrics(font());
        const qreal p = m_roll->value();
        const qreal h = height();
        if (p >= 1 || m_previous.isEmpty()) {
            painter.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, m_text);
            return;
        }
        // The parts both texts share stay; what differs in between rolls.
        int head = 0;
        while (head < m_text.size() && head < m_previous.size() && m_text[head] == m_previous[head])
            ++head;
        int tail = 0;
        while (tail < m_text.size() - head && tail < m_previous.size() - head
            && m_text[m_text.size() - 1 - tail] == m_previous[m_previous.size() - 1 - tail])
            ++tail;
        const QString prefix = m_text.left(head);
        const QString suffix = m_text.right(tail);
        const QString incoming = m_text.mid(head, m_text.size() - head - tail);
        const QString outgoing = m_previous.mid(head, m_previous.size() - head - tail);
        const qreal suffixX = width() - metrics.horizontalAdvance(suffix);
        const qreal middle = metrics.horizontalAdvance(outgoing)
            + (metrics.horizontalAdvance(incoming) - metrics.horizontalAdvance(outgoing)) * std::clamp(p, 0.0, 1.0);
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        painter.drawText(QRectF(suffixX, 0, width() - suffixX, h), Qt::AlignLeft | Qt::AlignVCenter, suffix);
        painter.drawText(QRectF(-width(), 0, width() + suffixX - middle, h), right, prefix);
        painter.save();
        painter.setClipRect(QRectF(-width(), 0, width() + suffixX, h));
        painter.setOpacity(std::clamp(1 - p, 0.0, 1.0));
        painter.drawText(QRectF(-width(), -h * p, width() + suffixX, h), right, outgoing);
        painter.setOpacity(std::clamp(p, 0.0, 1.0));
        painter.drawText(QRectF(-width(), h * (1 - p), width() + suffixX, h), right, incoming);
        painter.restore();
    }

private:
    QString m_text;
    QString m_previous;
    QColor m_color;
    AnimatedValue* m_roll;
};

// ---- CandidateTile ----

CandidateTile::CandidateTile(const FolderDiscovery::Candidate& candidate, ThemeTint tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_candidate(candidate)
    , m_tint(tint)
    , m_hover(new AnimatedValue(this, 0, [this] { update(); }))
    , m_selection(new AnimatedValue(this, 0, [this] { update(); }))
    , m_check(new AnimatedValue(this, 1, [this] { update(checkRect().adjusted(-6, -6, 6, 6).toAlignedRect()); }))
{
    setFixedSize(kSize.grownBy(QMargins(kTileMargin, kTileMargin, kTileMargin, kTileMargin)));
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

QSize CandidateTile::sizeHint() const
{
    return size();
}

void CandidateTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // Tint, saturation and plate follow the change's spring (the toggle's); the check bounces
    // and changes symbol each time.
    m_selection->animateTo(selected ? 1 : 0, AnimationContext::current());
    if (ViewTransitions::canAnimate(this)) {
        m_check->jumpTo(kBounceFrom);
        m_check->animateTo(1, Springs::onboardingBounce);
    }
    update();
}

qreal CandidateTile::hoverAmount() const
{
    return m_hover->value();
}

qreal CandidateTile::selectionAmount() const
{
    return m_selection->value();
}

qreal CandidateTile::checkScale() const
{
    return m_check->value();
}

bool CandidateTile::isAnimating() const
{
    return m_hover->isAnimating() || m_selection->isAnimating() || m_check->isAnimating();
}

QRectF CandidateTile::plateRect() const
{
    return QRectF(rect()).adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
}

QRectF CandidateTile::checkRect() const
{
    const qreal side = Symbols::boxSize(17);
    const QRectF plate = plateRect();
    return QRectF(plate.right() - 8 - side, plate.top() + 8, side, side);
}

void CandidateTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    m_hover->animateTo(1, Springs::onboardingHover);
    QAbstractButton::enterEvent(event);
}

void CandidateTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_hover->animateTo(0, Springs::onboardingHover);
    QAbstractButton::leaveEvent(event);
}

bool CandidateTile::hitButton(const QPoint& pos) const
{
    return Drawing::continuousRoundedRect(plateRect(), 20).contains(pos);
}

void CandidateTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance* appearance = Appearance::instance();
    const QColor tint = appearance->tint(m_tint);
    const QColor graphite = appearance->tint(ThemeTint::Graphite);
    const qreal hover = std::clamp(m_hover->value(), 0.0, 1.0);
    // May pass 1 or 0 a little on the toggle's bouncy spring: colours are clamped, sizes not.
    const qreal selection = std::clamp(m_selection->value(), 0.0, 1.0);
    const QRectF box = plateRect();

    // Grown a little while hovered, about the centre.
    const qreal scale = 1 + (kHoverScale - 1) * m_hover->value();
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());

    const qreal resting = 0.02 + (0.06 - 0.02) * hover;
    const qreal fill = resting + (0.12 - resting) * selection;
    painter.fillPath(Drawing::continuousRoundedRect(box, 20), Palette::plate(fill));
    if (selection < 1) {
        painter.save();
        painter.setOpacity(1 - selection);
        painter.setPen(QPen(Palette::hairline(0.1), 0.75));
        painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.375, 0.375, -0.375, -0.375), 19.6));
        painter.restore();
    }
    if (selection > 0) {
        QColor edge = tint;
        edge.setAlphaF(0.8 * selection);
        painter.setPen(QPen(edge, 1.5));
        painter.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 19.25));
    }

    // Glyph, 58 wide, 10 below the top: grey and faded when not selected.
    const qreal glyphW = 58;
    const QRectF glyph(box.center().x() - glyphW / 2, box.top() + 10, glyphW, glyphW / 1.2);
    const auto mix = [](const QColor& a, const QColor& b, qreal t) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    painter.save();
    painter.setOpacity(0.75 + 0.25 * selection);
    PanelStyle::paintFolder(painter, glyph, mix(graphite, tint, selection), 0, 0.2 + 0.8 * selection);
    painter.restore();

    // Name and location (or what tells it apart from a namesake).
    const QString path = m_candidate.url.toLocalFile();
    const FolderLocation location = FolderLocation::cached(path);
    const qreal textLeft = box.left() + 8;
    const qreal textWidth = box.width() - 16;
    qreal y = glyph.bottom() + 6;
    const QFont nameFont = TypeScale::font(font(), TypeScale::calloutStrong);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(Palette::primary());
    painter.drawText(QRectF(textLeft, y, textWidth, nameMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        nameMetrics.elidedText(location.name, Qt::ElideMiddle, textWidth));
    y += nameMetrics.height() + 6;

    if (const std::optional<Homonym> homonym = Homonyms::lookUp(this, path)) {
        const QSizeF pill = DifferencePill::idealSize(homonym->difference, font(), 10);
        const qreal w = qMin(pill.width(), textWidth);
        DifferencePill::paint(painter, QRectF(box.center().x() - w / 2, y, w, pill.height()), homonym->difference,
            font(), 10, Palette::secondary());
    } else {
        const QFont small = TypeScale::font(font(), TypeScale::footnote);
        const qreal side = Symbols::boxSize(8);
        const QString text = LocationLabel::fittedText(location, small, textWidth - side - LocationLabel::kSpacing);
        const qreal lineW = side + LocationLabel::kSpacing + QFontMetricsF(small).horizontalAdvance(text);
        const qreal h = QFontMetricsF(small).height();
        qreal x = box.center().x() - lineW / 2;
        Symbols::draw(painter, QRectF(x, y + (h - side) / 2, side, side), LocationLabel::symbolName(location.place),
            Palette::secondary(), 8);
        x += side + LocationLabel::kSpacing;
        painter.setFont(small);
        painter.setPen(Palette::secondary());
        painter.drawText(QRectF(x, y, lineW, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The check in the top-trailing corner: the empty ring gives way to the filled check, and
    // the symbol bounces on each change.
    const QRectF check = checkRect();
    const qreal bounce = m_check->value();
    painter.translate(check.center());
    painter.scale(bounce, bounce);
    painter.translate(-check.center());
    if (selection < 1) {
        painter.save();
        painter.setOpacity(1 - selection);
        Symbols::draw(painter, check, QStringLiteral("circle"), Palette::tertiary(), 17);
        painter.restore();
    }
    if (selection > 0) {
        painter.save();
        painter.setOpacity(selection);
        Symbols::draw(painter, check, QStringLiteral("checkmark.circle.fill"), tint, 17);
        painter.restore();
    }
}

// ---- SkeletonTile ----

SkeletonTile::SkeletonTile(int index, QWidget* parent)
    : QWidget(parent)
    , m_index(index)
{
    setFixedSize(CandidateTile::kSize.grownBy(QMargins(kTileMargin, kTileMargin, kTileMargin, kTileMargin)));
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
    const QRectF plate = QRectF(rect()).adjusted(kTileMargin, kTileMargin, -kTileMargin, -kTileMargin);
    painter.fillPath(Drawing::continuousRoundedRect(plate, 20), Palette::plate(opacity));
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
    , quit([] { QCoreApplication::quit(); })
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
    m_welcome = new QWidget(m_titleBlock);
    auto* welcomeRow = new QHBoxLayout(m_welcome);
    welcomeRow->setContentsMargins(0, 0, 0, 0);
    welcomeRow->setSpacing(8);
    welcomeRow->addStretch(1);
    welcomeRow->addWidget(new AppIcon(m_welcome));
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
    const auto recolour = [this, welcome] {
        Palette::setTextColor(welcome, Palette::secondary());
        Palette::setTextColor(m_subtitle, Palette::secondary());
        Palette::setTextColor(m_privacy, Palette::withAlpha(Palette::tertiary(), m_privacyOpacity));
        m_count->setColor(Palette::secondary());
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
    // The tiles keep room around their plates to grow into when hovered: the plates stand 124
    // wide at least, 10 apart.
    m_flow = new TileFlowLayout(CandidateTile::kSize.width() + 2 * kTileMargin, 10 - 2 * kTileMargin, m_grid);
    m_flow->setContentsMargins(24 - kTileMargin, 12 - kTileMargin, 24 - kTileMargin, 12 - kTileMargin);
    m_scroll->setWidget(m_grid);
    // setWidget() turns the background filling on: the glass and the aurora show through.
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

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
    m_add->setTitlePixels(14, QFont::DemiBold);
    m_add->setLabelPadding(6);
    footer->addWidget(m_add);
    column->addLayout(footer);

    connect(m_skip, &QAbstractButton::clicked, this, &OnboardingView::skip);
    connect(m_add, &QAbstractButton::clicked, this, &OnboardingView::addSelected);

    // The title's entrance after each showing of the panel.
    m_title = new AnimatedValue(this, 0, [this] { applyTitlePose(); });

    connect(&model->onboarding(), &OnboardingState::onboardingCandidatesChanged, this, &OnboardingView::rebuildGrid);
    connect(&model->onboarding(), &OnboardingState::isDiscoveringChanged, this, &OnboardingView::rebuildGrid);
    connect(
        &model->onboarding(), &OnboardingState::onboardingSelectionChanged, this, &OnboardingView::refreshSelection);
    connect(&model->sorting(), &SortState::isSortingChanged, this, &OnboardingView::refreshSelection);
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
        symbolIcon(QStringLiteral("cursorarrow.click")), Symbols::boxSize(12), m_tipsRow));
    m_tips->addWidget(new OnboardingHint(tr("Your folders stay put"), symbolIcon(QStringLiteral("externaldrive.fill")),
        Symbols::boxSize(12), m_tipsRow));
    // Only a hot key the desktop accepted is worth naming.
    std::optional<KeyCombo> hotKey = hotKeyProvider() ? hotKeyProvider()() : std::nullopt;
    if (hotKey && m_model->settings().hotKey() != hotKey)
        hotKey.reset();
    if (hotKey) {
        const QString keys = hotKey->displayString();
        const QFont capFont = TypeScale::font(font(), TypeScale::captionStrong);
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
    const QList<FolderDiscovery::Candidate>& candidates = m_model->onboarding().onboardingCandidates();
    const bool placeholders = m_model->onboarding().isDiscovering() && candidates.isEmpty();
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
    const QSet<QString>& selection = m_model->onboarding().onboardingSelection();
    for (CandidateTile* tile : tiles())
        tile->setSelected(selection.contains(tile->candidate().url.toLocalFile()));
    // The count rolls on its own spring whenever it changes on screen.
    m_count->setText(countText(), ViewTransitions::canAnimate(m_count));
    m_add->setEnabled(!selection.isEmpty() && !m_model->sorting().isSorting());
    m_privacyOpacity = selection.isEmpty() ? 0 : 1;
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
        AnimationContext animation(Springs::onboardingToggle);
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
    AnimationContext animation(Springs::onboardingSkip);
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
    // Ctrl+Q quits from the panel, and the search field that takes it elsewhere is not here.
    if (event->key() == Qt::Key_Q && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
        && !event->isAutoRepeat()) {
        event->accept();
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
    // The view may have been made before the hot key was registered, which changes no setting.
    refreshTips();
    // Coming on screen with the panel shown: the title plays its entrance now.
    if (m_revealPending && m_titleShown) {
        m_revealPending = false;
        m_title->jumpTo(0);
        m_title->animateTo(1, Springs::onboardingTitle, kTitleDelay);
    }
}

void OnboardingView::panelVisibilityChanged()
{
    const bool visible = m_model->isPanelVisible();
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
    m_title->animateTo(1, Springs::onboardingTitle, kTitleDelay);
}

void OnboardingView::applyTitlePose()
{
    const QList<QWidget*> rows { m_welcome, m_tipsRow, m_subtitle };
    const qreal p = m_title->value();
    if (!m_title->isAnimating() && p >= 1) {
        // A shown title costs nothing: the effects go.
        for (QWidget* row : rows)
            row->setGraphicsEffect(nullptr);
        m_tagline->setGraphicsEffect(nullptr);
        return;
    }
    const auto install = [](QWidget* widget, std::function<TitlePoseEffect::Pose()> pose) {
        if (auto* effect = dynamic_cast<TitlePoseEffect*>(widget->graphicsEffect()))
            effect->update();
        else
            widget->setGraphicsEffect(new TitlePoseEffect(widget, std::move(pose)));
    };
    AnimatedValue* title = m_title;
    for (QWidget* row : rows) {
        install(row, [title] {
            return TitlePoseEffect::Pose { std::clamp(title->value(), 0.0, 1.0), 1, 0 };
        });
    }
    // The tagline also grows from 90 % and comes into focus.
    install(m_tagline, [title] {
        const qreal p = title->value();
        const qreal opacity = std::clamp(p, 0.0, 1.0);
        return TitlePoseEffect::Pose { opacity, 0.9 + 0.1 * p, kTaglineBlur * (1 - opacity) };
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
