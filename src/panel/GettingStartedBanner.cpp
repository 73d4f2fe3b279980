/*
 * Shows the tour as a titled plate with a close button and one row per step, in a line or stacked
 * according to the width. refresh() brings it in step with the model: it runs once from the
 * constructor, then on changes of the finished steps, the tour's activity or the appearance, and
 * it sets texts, ticks, title and visibility. place() works out the geometry without moving a
 * widget, so heightForWidth() can ask about a width and layOut() can apply the same result. The
 * rows and the list from allTourSteps() are matched by index, so their order has to agree.
 */
#include "panel/GettingStartedBanner.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/PanelButton.h"
#include "kit/Palette.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "panel/ViewTransitions.h"
#include "platform/Symbols.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kMarker = 18;
constexpr qreal kMarkerGap = 8;
constexpr qreal kSideSpacing = 20;
constexpr qreal kStackSpacing = 10;
constexpr qreal kPadX = 14;
constexpr qreal kPadY = 12;
// With kPadY above and kHeaderGap below, the header puts the first row at 12 + 22 + 12 = 46.
constexpr qreal kHeaderHeight = 22;
constexpr qreal kHeaderGap = 12;

} // namespace

// One row of the tour: a round marker with the step's number, or a check once done, and the
// wrapped text beside it. m_done is the state asked for and m_tick is how far the drawing has come
// towards it, so the two differ while the tick animates.
class GettingStartedBanner::Step : public QWidget {
public:
    Step(int position, AppModel::TourStep step, QWidget* parent)
        : QWidget(parent)
        , m_position(position)
        , m_step(step)
        , m_tick(new AnimatedValue(this, 0, [this] { update(); }))
        , m_text(GettingStartedBanner::stepText(step))
    {
        setAttribute(Qt::WA_NoSystemBackground);
        // The row is display only: presses go through to the banner beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setDone(bool done)
    {
        // Set ahead of the early return: a new row already has m_done false, so a first
        // setDone(false) would otherwise leave it without a description.
        setAccessibleDescription(done ? GettingStartedBanner::tr("Checked") : GettingStartedBanner::tr("To do"));
        if (m_done == done)
            return;
        m_done = done;
        // On the spring of the tick (the model's); the check grows from nothing as it fades in.
        m_tick->animateTo(done ? 1 : 0, AnimationContext::current());
        update();
    }
    bool isDone() const { return m_done; }
    qreal tickAmount() const { return m_tick->value(); }
    QFont textFont() const { return TypeScale::font(font(), TypeScale::callout); }
    // Kept, not asked for at each paint and layout: the drop step's text asks whether the tray
    // icon is docked, an X round trip.
    QString text() const { return m_text; }
    // True when the text changed.
    bool refreshText()
    {
        QString text = GettingStartedBanner::stepText(m_step);
        if (text == m_text)
            return false;
        m_text = std::move(text);
        update();
        return true;
    }
    qreal idealWidth() const
    {
        // The marker's 18, the gap of 8, the text and 1 of slack, at most 200. A text 120 wide
        // gives 147; one 300 wide is held to 200 and wraps.
        return qMin(kRowMaxWidth, kMarker + kMarkerGap + QFontMetricsF(textFont()).horizontalAdvance(text()) + 1);
    }
    qreal heightFor(qreal width) const
    {
        // What the marker and its gap leave for the text, and at least 1 so the measuring
        // rectangle is never empty. Its height of 10000 is just more than a text needs.
        const qreal textWidth = qMax<qreal>(1, width - kMarker - kMarkerGap);
        const QRectF bounds
            = QFontMetricsF(textFont())
                  .boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap | Qt::AlignLeft, text());
        // A one-line text may be lower than the marker, which starts at y = 1 and is 18 tall, so a
        // row is at least 19 high.
        return qMax(kMarker + 1, std::ceil(bounds.height()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF marker(0, 1, kMarker, kMarker);
        const qreal tick = m_tick->value();
        // Opacities need a value within 0 and 1. The raw tick still scales the check, so a spring
        // that runs past 1 shows as a small swell.
        const qreal shown = std::clamp(tick, 0.0, 1.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::plate(0.14));
        painter.drawEllipse(marker);
        if (shown > 0) {
            painter.save();
            painter.setOpacity(shown);
            painter.setBrush(Appearance::instance()->color(SystemColor::Green));
            painter.drawEllipse(marker);
            painter.restore();
        }
        // The number fades out as the green disc fades in: at a tick of 0.25 the green is at 0.25
        // and the number at 0.75.
        if (shown < 1) {
            painter.save();
            painter.setOpacity(1 - shown);
            painter.setFont(TypeScale::font(font(), TypeScale::footnoteStrong));
            painter.setPen(Palette::secondary());
            // Positions count from 0, the numbers people see from 1.
            painter.drawText(marker, Qt::AlignCenter, QString::number(m_position + 1));
            painter.restore();
        }
        // Near zero there is nothing to see, and a scale of 0 would leave the painter with a
        // transform that cannot be inverted.
        if (tick > 0.001) {
            painter.save();
            painter.setOpacity(shown);
            // Moving the origin to the marker's centre and back makes the check grow from the
            // middle of the disc instead of from the row's corner.
            painter.translate(marker.center());
            painter.scale(tick, tick);
            painter.translate(-marker.center());
            Symbols::draw(painter, marker, QStringLiteral("checkmark"), Qt::white, 9);
            painter.restore();
        }
        painter.setFont(textFont());
        painter.setPen(shown >= 0.5 ? Palette::secondary() : Palette::primary());
        painter.drawText(QRectF(kMarker + kMarkerGap, 0, width() - kMarker - kMarkerGap, height()),
            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    }

private:
    int m_position;
    AppModel::TourStep m_step;
    bool m_done = false;
    AnimatedValue* m_tick;
    QString m_text;
};

GettingStartedBanner::GettingStartedBanner(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred, QSizePolicy::Frame));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), as the height depends on whether the rows fit side by
    // side and on how their texts wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TypeScale::font(font(), TypeScale::headline));
    auto* close = new PanelButton(QString(), PanelButton::Look::Close, this);
    close->setSymbol(QStringLiteral("xmark"));
    close->setHelp(tr("Hide Getting started"));
    m_close = close;
    connect(m_close, &QAbstractButton::clicked, this, &GettingStartedBanner::hideTour);

    // The rows are made in the order of allTourSteps(). refresh() later pairs m_steps[i] with
    // entry i of that list, so sorting or filtering one of them alone would tick the wrong rows.
    int position = 0;
    for (AppModel::TourStep step : OnboardingController::allTourSteps())
        m_steps.append(new Step(position++, step, this));

    connect(&model->settings(), &AppSettings::tourDoneChanged, this, &GettingStartedBanner::refresh);
    connect(model, &AppModel::isTourActiveChanged, this, &GettingStartedBanner::refresh);
    connect(Appearance::instance(), &Appearance::changed, this, &GettingStartedBanner::refresh);
    refresh();
}

namespace {

// One provider for all banners, made on first use and empty until set. Being a function's static,
// it does not depend on the order in which globals are initialised.
std::function<bool()>& springOpensProvider()
{
    static std::function<bool()> provider;
    return provider;
}

} // namespace

void GettingStartedBanner::setSpringOpensProvider(std::function<bool()> provider)
{
    // Texts already made stay as they are until the next refresh() or showing of a banner asks for
    // them again.
    springOpensProvider() = std::move(provider);
}

QString GettingStartedBanner::stepText(AppModel::TourStep step)
{
    switch (step) {
    case AppModel::TourStep::open: return tr("Click a folder to open it in the file manager.");
    case AppModel::TourStep::peek: return tr("Rest the pointer on a folder to see its latest files.");
    case AppModel::TourStep::drop:
        // Tested before it is called, since calling an empty std::function throws. The answer is
        // asked for anew each time, which is why the rows keep their text.
        if (springOpensProvider() && springOpensProvider()())
            return tr("Drop a file on a folder to move it there. Dragging from another window? Rest on the "
                      "folder in the tray to bring the panel back.");
        return tr("Drop a file on a folder to move it there.");
    case AppModel::TourStep::recall: return tr("Close the panel, then click the folder in the tray to bring it back.");
    }
    return {};
}

bool GettingStartedBanner::isFinished() const
{
    const QSet<QString>& done = m_model->settings().tourDone();
    for (AppModel::TourStep step : OnboardingController::allTourSteps()) {
        // One missing step settles it. Names in the set that belong to no step are ignored.
        if (!done.contains(OnboardingController::toString(step)))
            return false;
    }
    return true;
}

QString GettingStartedBanner::titleText() const
{
    return m_title->text();
}

bool GettingStartedBanner::fitsSideBySide(const QList<qreal>& idealRowWidths, qreal width)
{
    // Rows may get narrower than their ideal, down to kRowMinWidth, and wrap one line more:
    // stacking them at the first pixel short of four full rows left a band as tall as three
    // rows, blank beside them, under the search field of a panel a little narrower than that.
    qreal total = 0;
    // Each row counts with the least it can do with: 150, or its ideal width when that is smaller.
    // Four rows of 200 need 4 × 150 + 3 × 20 = 660, and a row whose ideal is 120 counts as 120.
    for (qreal w : idealRowWidths)
        total += qMin(kRowMinWidth, qMin(kRowMaxWidth, w));
    if (idealRowWidths.size() > 1)
        total += kSideSpacing * (idealRowWidths.size() - 1);
    return total <= width;
}

// Measures from m_steps and `width` alone and changes nothing, so it can be called for widths the
// banner does not have. The rows come back in the order of m_steps.
GettingStartedBanner::Placement GettingStartedBanner::place(qreal width) const
{
    Placement placement;
    const qreal inner = qMax<qreal>(0, width - 2 * kPadX);
    QList<qreal> ideal;
    for (const Step* step : m_steps)
        ideal.append(step->idealWidth());
    placement.sideBySide = fitsSideBySide(ideal, inner);
    if (placement.sideBySide) {
        // Short of room for every row at its ideal width, the rows share the width equally.
        qreal total = kSideSpacing * qMax(0, int(ideal.size()) - 1);
        for (const qreal w : ideal)
            total += w;
        // At an inner width of 700, four rows of 200 would need 860, so the share is (700 - 60) /
        // 4 = 160. A row narrower than the share keeps its own width, so the line never grows past
        // the inner width here.
        if (total > inner && !ideal.isEmpty()) {
            const qreal share = (inner - kSideSpacing * (ideal.size() - 1)) / ideal.size();
            for (qreal& w : ideal)
                w = qMin(w, share);
        }
    }
    const qreal top = kPadY + kHeaderHeight + kHeaderGap;
    qreal x = kPadX;
    qreal y = top;
    qreal tallest = 0;
    for (int i = 0; i < m_steps.size(); ++i) {
        if (placement.sideBySide) {
            const qreal h = m_steps[i]->heightFor(ideal[i]);
            placement.rows.append(QRectF(x, top, ideal[i], h));
            x += ideal[i] + kSideSpacing;
            tallest = qMax(tallest, h);
        } else {
            // idealWidth() stops at 200, so a stacked row is 200 wide, or as wide as the inner
            // width when that is less.
            const qreal w = qMin(qMax(ideal[i], kRowMaxWidth), inner);
            const qreal h = m_steps[i]->heightFor(w);
            placement.rows.append(QRectF(kPadX, y, w, h));
            y += h + kStackSpacing;
        }
    }
    // In a line the tallest row decides. In a stack, y has moved one spacing past the last row,
    // and that is taken off: two rows of 19 give 58 - 10 = 48.
    const qreal stepsHeight = placement.sideBySide ? tallest : y - top - kStackSpacing;
    placement.height = top + stepsHeight + kPadY;
    return placement;
}

int GettingStartedBanner::heightForWidth(int width) const
{
    // Rounded up, so a fraction of a pixel does not cut the foot of the plate.
    return int(std::ceil(place(width).height));
}

QSize GettingStartedBanner::sizeHint() const
{
    // At 900 the inner width is 872, enough for four rows at their full 200 with the spacings, 860
    // in all.
    return QSize(900, heightForWidth(900));
}

void GettingStartedBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void GettingStartedBanner::layOut()
{
    const Placement placement = place(width());
    m_sideBySide = placement.sideBySide;
    // toAlignedRect() rounds outwards, so a row never gets less than the width its text was
    // measured for.
    for (int i = 0; i < m_steps.size(); ++i)
        m_steps[i]->setGeometry(placement.rows[i].toAlignedRect());
    // The 30 keeps the title clear of the close button: at a width of 900 it ends at 856 and the
    // button starts at 868.
    m_title->setGeometry(int(kPadX), int(kPadY), width() - int(2 * kPadX) - 30, int(kHeaderHeight));
    m_close->move(width() - int(kPadX) - 22 + 4, int(kPadY));
}

void GettingStartedBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tray icon may have docked or gone since the texts were made.
    refreshTexts();
}

void GettingStartedBanner::refreshTexts()
{
    bool changed = false;
    // The call stands before `|| changed`: the other way round, the first changed text would keep
    // the rows after it from being refreshed.
    for (Step* step : std::as_const(m_steps))
        changed = step->refreshText() || changed;
    if (!changed)
        return;
    // A longer text can change the height, so the parent's layout is told. The rows are placed
    // here as well, because no resize event comes when the banner's size stays the same.
    updateGeometry();
    layOut();
}

void GettingStartedBanner::refresh()
{
    refreshTexts();
    const QSet<QString>& done = m_model->settings().tourDone();
    const QList<AppModel::TourStep> steps = OnboardingController::allTourSteps();
    for (int i = 0; i < m_steps.size(); ++i)
        m_steps[i]->setDone(done.contains(OnboardingController::toString(steps[i])));
    const QString title = isFinished() ? tr("You’re all set.") : tr("Getting started");
    // A refresh that leaves the title alone, such as one for a new appearance, starts no fade.
    if (title != m_title->text()) {
        // The new title cross-fades with the old one.
        const Spring spring = AnimationContext::current().value_or(Springs::contentSettle);
        // The label is empty until the constructor's own refresh(), so the first title simply
        // appears. leave() has to run before setText() and enter() after it, so that the one meets
        // the old title and the other the new.
        const bool animated = !m_title->text().isEmpty();
        if (animated)
            ViewTransitions::leave(m_title, { 0, 1, {}, {} }, spring);
        m_title->setText(title);
        if (animated)
            ViewTransitions::enter(m_title, { 0, 1, {}, {} }, spring);
    }
    Palette::setTextColor(m_title, Palette::primary());
    setVisible(m_model->isTourActive());
    update();
}

void GettingStartedBanner::hideTour()
{
    // Lives until the method returns, so the refresh that dismissing the tour sets off can find
    // this spring through AnimationContext::current().
    AnimationContext animation(Springs::contentSettle);
    m_model->onboardingController().dismissTour();
}

void GettingStartedBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Both colours are part of the picture's key, so a change of either asks for another picture.
    const QColor plate = Palette::plate(0.08);
    const QColor hairline = Palette::hairline(0.12);
    // A picture: the plate is a large see-through shape to fill.
    m_plate.paint(painter, 0, 0, size(), devicePixelRatioF(), qHashMulti(0, plate.rgba(), hairline.rgba()),
        [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = QRectF(rect());
            p.fillPath(Drawing::continuousRoundedRect(box, 18), plate);
            p.setPen(QPen(hairline, 1));
            // The outline is 1 wide and centred on its path: half a pixel further in, it stays
            // inside the widget, and the radius shrinks by the same half to follow the plate's
            // edge.
            p.drawPath(Drawing::continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 17.5));
        });
}
