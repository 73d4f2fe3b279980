/*
 * Lays out a centred invitation to add folders: a bobbing folder, two lines of text and a button
 * that starts the search. The folder's position is worked out from the clock at each paint, while
 * a frame driver only asks for the repaints. The button serves once: a click disarms it before the
 * model is called, and so does a library change that leaves a folder or a theme in the store.
 * Nothing here enables it again.
 */
#include "panel/EmptyStateView.h"

#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/PanelButton.h"
#include "kit/TypeScale.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/Springs.h"
#include "panel/PanelStyle.h"
#include "platform/MotionPreference.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kBobSeconds = 1.4;
constexpr qreal kGlyphWidth = 96;
constexpr qreal kBobRise = 6;

} // namespace

// The bobbing folder: it rises and opens, sinks and closes. Only its own rectangle repaints.
class EmptyStateView::Glyph : public QWidget {
public:
    explicit Glyph(QWidget* parent)
        : QWidget(parent)
    {
        // The folder is 96 / 1.2 = 80 high and needs 6 more to move in, so the widget is 96 by 86.
        setFixedSize(int(kGlyphWidth), int(std::ceil(kGlyphWidth / 1.2 + kBobRise)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The callback ignores its argument: bob is computed from the clock, so a dropped frame
        // makes the motion coarser, not slower. Under reduced motion the driver stops.
        m_driver = new FrameDriver(this, 30, FrameDriver::ReduceMotion::Stops, [this](double) { update(); });
        m_driver->setWanted(true);
    }
    bool isAnimating() const { return m_driver->isRunning(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Reduced motion pins the folder to its lowest, closed position, wherever the cycle
        // stands.
        const qreal b = MotionPreference::instance()->reduceMotion() ? 0 : EmptyStateView::bob(MotionClock::now());
        const qreal h = kGlyphWidth / 1.2;
        // The same b moves and opens the folder: at 0 its top is at 6 and it is closed, at 1 the
        // top is at 0 and it is fully open.
        PanelStyle::paintFolder(
            painter, QRectF(0, kBobRise * (1 - b), kGlyphWidth, h), Appearance::instance()->tint(ThemeTint::Blue), b);
    }

private:
    FrameDriver* m_driver;
};

// The model must not be null: its store is used here to make the connections.
EmptyStateView::EmptyStateView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(18);
    // This stretch and the equal one after the button share the spare height and keep the group
    // centred.
    column->addStretch(1);
    m_glyph = new Glyph(this);
    column->addWidget(m_glyph, 0, Qt::AlignHCenter);
    m_title = new QLabel(tr("Drop your favorite folders here"), this);
    m_title->setFont(TypeScale::font(font(), TypeScale::largeTitle));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_subtitle = new QLabel(tr("Or let Cubbyhold find the ones you use most."), this);
    m_subtitle->setFont(TypeScale::font(font(), TypeScale::body));
    m_subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    m_find = new PanelButton(tr("Find my folders"), PanelButton::Look::Prominent, this);
    m_find->setSymbol(QStringLiteral("sparkle.magnifyingglass"));
    m_find->setLarge(true);
    m_find->setLabelPadding(8);
    column->addWidget(m_find, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_find, &QAbstractButton::clicked, this, &EmptyStateView::findMyFolders);

    connect(&model->store(), &FolderStore::foldersChanged, this, &EmptyStateView::libraryChanged);
    connect(&model->store(), &FolderStore::themesChanged, this, &EmptyStateView::libraryChanged);
    // The labels keep the colours they were given, so these are set once now and again at each
    // change of appearance; the update is for the dashed frame, which reads its colour while
    // painting.
    const auto recolour = [this] {
        Palette::setTextColor(m_title, Palette::primary());
        Palette::setTextColor(m_subtitle, Palette::secondary());
        update();
    };
    recolour();
    connect(Appearance::instance(), &Appearance::changed, this, recolour);
}

bool EmptyStateView::isBobbing() const
{
    return m_glyph->isAnimating();
}

qreal EmptyStateView::bob(double t)
{
    // The inner fmod keeps the sign of t; adding a period and reducing again brings a negative
    // time into 0 to 2.8 as well. So -0.7 becomes 2.1.
    const double cycle = std::fmod(std::fmod(t, 2 * kBobSeconds) + 2 * kBobSeconds, 2 * kBobSeconds);
    // Up for 1.4 seconds, then down for as long: 0.7 gives 0.5, 1.4 gives 1 and 2.1 gives 0.5
    // again. Easing then softens both turns.
    const double linear = cycle < kBobSeconds ? cycle / kBobSeconds : 2 - cycle / kBobSeconds;
    return Easing::easeInOut().valueForProgress(linear);
}

void EmptyStateView::libraryChanged()
{
    // A change that leaves both lists empty keeps the button as it is.
    if (!m_model->store().folders().isEmpty() || !m_model->store().themes().isEmpty())
        disarm();
}

void EmptyStateView::disarm()
{
    m_find->setEnabled(false);
}

void EmptyStateView::findMyFolders()
{
    // Read before disarming, which would make it false every time. A second call finds the button
    // disabled and returns without searching again.
    const bool armed = m_find->isEnabled();
    disarm();
    if (!armed)
        return;
    // Has to be a named local: it lives until the function returns and so spans the call below,
    // where a temporary would be gone already.
    AnimationContext animation(Springs::contentSettle);
    m_model->findMyFolders();
}

void EmptyStateView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = Palette::secondary();
    // Multiplied rather than set, so that a colour already translucent becomes fainter still.
    ink.setAlphaF(ink.alphaF() * 0.3);
    QPen pen(ink, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // In pen widths again: 8 on and 6 off, divided by the 1.5 of the pen.
    pen.setDashPattern({ 8 / 1.5, 6 / 1.5 });
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // 18 plus half the pen's width, so the outer edge of the dashes lies 18 inside the widget; the
    // radius below gives up the same 0.75.
    const QRectF frame = QRectF(rect()).adjusted(18.75, 18.75, -18.75, -18.75);
    painter.drawPath(Drawing::continuousRoundedRect(frame, 28 - 0.75));
}
