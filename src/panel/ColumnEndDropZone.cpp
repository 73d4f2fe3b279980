#include "panel/ColumnEndDropZone.h"

#include "kit/AnimatedValue.h"
#include "kit/Drawing.h"
#include "kit/PanelButton.h"
#include "kit/Opacity.h"
#include "kit/Palette.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "panel/ColumnEndZones.h"

#include <QEvent>
#include <QPainter>

namespace {

// "New Theme": a click makes a new theme in the column; a place to let dragged folders go.
PanelButton* newThemeButton(QWidget* parent)
{
    auto* button = new PanelButton(ColumnEndDropZone::tr("New Theme"), PanelButton::Look::Dashed, parent);
    button->setSymbol(QStringLiteral("plus"));
    button->setAccessibleName(button->text());
    return button;
}

} // namespace

ColumnEndDropZone::ColumnEndDropZone(
    AppModel* model, int column, bool offersNewTheme, ColumnEndZones* zones, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_column(column)
    , m_offersNewTheme(offersNewTheme)
    , m_zones(zones)
    , m_space(zones ? zones->space() : nullptr)
    , m_button(newThemeButton(this))
    , m_buttonOpacity(new AnimatedValue(this, 0, [this] { placeButton(); }))
    , m_outline(new AnimatedValue(this, 0, [this] { update(); }))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->createTheme(m_column, std::nullopt);
    });
    refresh();
    // The first state is shown as it is, without a fade.
    m_buttonOpacity->animateTo(showsNewTheme() ? 1 : 0, std::nullopt);
    placeButton();
}

ColumnEndDropZone::~ColumnEndDropZone()
{
    withdraw();
}

void ColumnEndDropZone::setOffersNewTheme(bool offers)
{
    if (m_offersNewTheme == offers)
        return;
    m_offersNewTheme = offers;
    refresh();
}

bool ColumnEndDropZone::foldersIncoming() const
{
    // Once the drop has opened a theme in the editor, nothing lands here any more: the board
    // behind the editor is the one the drop made, without its drop zones.
    return m_model && !m_model->editingThemeID()
        && (m_model->drag().draggingFolderID() || m_model->drag().isReceivingFolders());
}

bool ColumnEndDropZone::themeDragged() const
{
    return m_model && m_model->drag().draggingThemeID().has_value();
}

bool ColumnEndDropZone::isTargeted() const
{
    return m_model && m_model->drag().columnDropTarget() == qint64(m_column);
}

bool ColumnEndDropZone::showsNewTheme() const
{
    return foldersIncoming() || (m_offersNewTheme && !themeDragged());
}

int ColumnEndDropZone::minimumHeight() const
{
    const int button = showsNewTheme() ? m_button->sizeHint().height() : 0;
    return button + (themeDragged() ? kThemeDragFiller : kFiller);
}

QSize ColumnEndDropZone::sizeHint() const
{
    return { 120, minimumHeight() };
}

void ColumnEndDropZone::refresh()
{
    const bool incoming = foldersIncoming();
    m_button->setDropTarget(incoming);
    m_button->setTargeted(isTargeted() && incoming);
    m_buttonOpacity->animateTo(showsNewTheme() ? 1 : 0, Springs::fade);
    m_outline->animateTo(themeDragged() && isTargeted() ? 1 : 0, Springs::dropTarget);
    updateGeometry();
    placeButton();
    update();
}

void ColumnEndDropZone::placeButton()
{
    const qreal opacity = m_buttonOpacity->value();
    m_button->setGeometry(0, 0, width(), m_button->sizeHint().height());
    m_button->setVisible(opacity > 0.01 && (showsNewTheme() || m_buttonOpacity->isAnimating()));
    // A fading button is drawn through an opacity effect only while it fades.
    Opacity::apply(m_button, opacity < 0.99 && m_button->isVisible() ? opacity : 1);
}

void ColumnEndDropZone::paintEvent(QPaintEvent*)
{
    // The outline only exists while a theme card is dragged; it shows over this very zone.
    if (!themeDragged())
        return;
    const qreal amount = std::clamp(m_outline->value(), 0.0, 1.0);
    if (amount <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::accent();
    fill.setAlphaF(0.08 * amount);
    QColor stroke = Palette::accent();
    stroke.setAlphaF(0.8 * amount);
    const QRectF bounds(rect());
    painter.fillPath(Drawing::continuousRoundedRect(bounds, kCornerRadius), fill);
    painter.setPen(QPen(stroke, 2));
    painter.drawPath(Drawing::continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), kCornerRadius - 1));
}

void ColumnEndDropZone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButton();
    registerFrame();
}

void ColumnEndDropZone::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchAncestors();
    registerFrame();
}

void ColumnEndDropZone::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Out of sight (a search shows its results): no drop may land here.
    withdraw();
}

bool ColumnEndDropZone::event(QEvent* event)
{
    if (event->type() == QEvent::Move)
        registerFrame();
    else if (event->type() == QEvent::ParentChange)
        watchAncestors();
    return QWidget::event(event);
}

bool ColumnEndDropZone::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        registerFrame();
    return QWidget::eventFilter(watched, event);
}

void ColumnEndDropZone::watchAncestors()
{
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    // Everything between the zone and the panel root moves it in the root's coordinates.
    for (QWidget* w = parentWidget(); w && w != m_space; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

void ColumnEndDropZone::registerFrame()
{
    if (!m_zones || !m_space || !isVisible() || !m_space->isAncestorOf(this))
        return;
    const QRectF frame(QPointF(mapTo(m_space.data(), QPoint(0, 0))), QSizeF(size()));
    m_zones->setZone(m_token, ColumnEndZones::Zone { m_column, frame });
    m_registered = true;
}

void ColumnEndDropZone::withdraw()
{
    if (m_registered && m_zones)
        m_zones->removeZone(m_token);
    m_registered = false;
}
