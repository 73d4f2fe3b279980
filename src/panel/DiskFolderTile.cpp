/*
 * Draws one folder found by a search and turns pointer input into requests to the model. A press
 * records where it began and whether that was on the add button; the next moves may turn it into a
 * drag, otherwise the release opens the folder or keeps it. Painting, clicks and tooltips take the
 * plate and the button from the same two rectangle helpers, so a change of layout moves them
 * together. Hover lives both here and in the model, where a tile clears only its own claim. The
 * model is held weakly and may be null: the tile still paints then, but opening and keeping do
 * nothing.
 */
#include "panel/DiskFolderTile.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/TypeScale.h"
#include "model/DragSupport.h"
#include "model/Spring.h"
#include "model/Springs.h"
#include "panel/ViewTransitions.h"
#include "platform/Symbols.h"
#include "tiles/FolderTileView.h"
#include "tiles/GlyphRenderer.h"
#include "tiles/HighlightedText.h"
#include "tiles/HomonymLabel.h"
#include "tiles/Homonyms.h"
#include "tiles/LocationLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

// The plate grows about its centre, so each side moves out by 2% of the plate's width or height.
// In a tile of 132 by 124 the plate is 126 by 118 and grows by 2.52 at the sides and 2.36 above
// and below, within the 3 of kInset. A larger scale needs a larger inset.
constexpr qreal kHoverScale = 1.04;
constexpr qreal kRadius = 18;
// The plate stays this far inside the tile, so that the hover scale is not cut at its edges.
constexpr qreal kInset = 3;
constexpr qreal kGlyphWidth = 62;
constexpr qreal kGlyphHeight = 52;
constexpr qreal kButtonSymbol = 17;
constexpr qreal kButtonPadding = 6;

// A plain closed folder in graphite: no emoji, no contents, nothing open, missing or peeking.
GlyphInputs glyphInputs()
{
    // Fields not set here keep the defaults of GlyphInputs. The tint is read from the current
    // appearance, so the result has to be built again when that changes.
    GlyphInputs inputs;
    inputs.tint = Appearance::instance()->tint(ThemeTint::Graphite);
    return inputs;
}

// The tile is one element for accessibility: a button named by the folder, valued with where it
// lives, that opens it, with keeping it at hand as its second action.
class DiskTileAccessible : public QAccessibleWidget {
public:
    explicit DiskTileAccessible(DiskFolderTile* tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }
    DiskFolderTile* tile() const { return static_cast<DiskFolderTile*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        // Answered from the folder itself rather than from the accessible name and description set
        // on the widget.
        if (t == QAccessible::Name)
            return tile()->found().location.name;
        if (t == QAccessible::Value || t == QAccessible::Description)
            return tile()->locationText();
        return QAccessibleWidget::text(t);
    }
    // The add button is only painted, so there is no child to report; it is reached through the
    // second action instead.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override { return { pressAction(), keepAction() }; }
    void doAction(const QString& name) override
    {
        // Opens without modifiers, whatever keys are held. A name that is neither of the two
        // offered does nothing.
        if (name == pressAction())
            tile()->open();
        else if (name == keepAction())
            tile()->keepAtHand();
    }
    // The translated text is itself the action's identifier, so actionNames and doAction both have
    // to take it from here; a literal in either place would stop matching once translated.
    static QString keepAction() { return DiskFolderTile::tr("Keep at hand in Cubbyhold"); }
};

// Qt asks with the class name of the object and then of its base classes, so a subclass of the
// tile is served too. Null for anything else lets Qt go on to other factories.
QAccessibleInterface* diskTileAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("DiskFolderTile") && object && object->isWidgetType())
        return new DiskTileAccessible(static_cast<DiskFolderTile*>(object));
    return nullptr;
}

} // namespace

DiskFolderTile::DiskFolderTile(AppModel* model, const DiskFolder& found, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_found(found)
    , m_scale(new AnimatedValue(this, 1.0, [this] { update(); }))
    , m_glyph(new GlyphRenderer(this))
{
    // A static initialiser runs once per process, so the first tile built installs the factory and
    // later ones skip it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(diskTileAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(found.location.name);
    setAccessibleDescription(locationText());
    m_glyph->setInputs(glyphInputs(), false);
    // The glyph holds inputs built under the earlier appearance, so they are built anew before the
    // repaint. With `this` as context the connection ends with the tile.
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        m_glyph->setInputs(glyphInputs(), false);
        update();
    });
    // Only the selection needs a signal here: hovering repaints through hoverChanged and the
    // scale's callback.
    if (model) {
        connect(model, &AppModel::selectionChanged, this, [this] { update(); });
    }
}

bool DiskFolderTile::isSelected() const
{
    // The id is wrapped in an optional so that "nothing selected" compares unequal to it, even if
    // the id were a null QUuid.
    return m_model && m_model->selection() == std::optional<QUuid>(m_found.id);
}

std::optional<Homonym> DiskFolderTile::homonym() const
{
    // Looked up afresh on each call, with nothing cached here, so the name's layout and the line
    // below it follow the current answer at the next paint.
    return Homonyms::lookUp(this, m_found.url.toLocalFile());
}

QString DiskFolderTile::locationText() const
{
    // Ancestors [A, B] and the name C give "A › B › C"; without ancestors the name stands alone.
    QStringList parts = m_found.location.ancestors;
    parts.append(m_found.location.name);
    return parts.join(QStringLiteral(" \u203A "));
}

FolderTileView::NameOptions DiskFolderTile::nameOptions() const
{
    // Laid out by the rule of every tile's name, as a kept folder's among the results: the
    // tiles stand side by side, as tall, so a name takes two lines above a homonym's label on
    // both (one name, drawn one way).
    return { .showsParent = true, .hasHomonym = homonym().has_value() };
}

int DiskFolderTile::nameLineLimit() const
{
    return FolderTileView::nameLineLimit(m_found.location.name, nameOptions());
}

void DiskFolderTile::hoverChanged(bool hovering)
{
    // A repeated report of the same state stops here, so it neither claims the hover in the model
    // again nor restarts the spring.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (m_model) {
        if (hovering)
            m_model->setHoveredFolderID(m_found.id);
        // Another tile may have claimed the hover already: leave it to that one.
        else if (m_model->hoveredFolderID() == std::optional<QUuid>(m_found.id))
            m_model->setHoveredFolderID(std::nullopt);
    }
    // Grows a little while hovered; being selected does not grow it.
    m_scale->animateTo(hovering ? kHoverScale : 1.0, Springs::tileHover);
}

qreal DiskFolderTile::hoverScale() const
{
    return m_scale->value();
}

bool DiskFolderTile::isAnimating() const
{
    return m_scale->isAnimating();
}

void DiskFolderTile::openWithModifiers(Qt::KeyboardModifiers modifiers)
{
    if (m_model)
        m_model->open(m_found.id, AppModel::openMode(modifiers));
}

void DiskFolderTile::open()
{
    if (m_model)
        m_model->open(m_found.id, AppModel::OpenMode::open);
}

QMimeData* DiskFolderTile::dragItem()
{
    // Calling this has an effect beyond building the payload: the model is told that a drag has
    // started. Call it only when one is really about to run.
    if (m_model)
        m_model->dropController().startFoundFolderDrag(m_found.url);
    return DragSupport::filePayload(m_found.url.toLocalFile());
}

void DiskFolderTile::keepAtHand()
{
    if (m_model)
        m_model->addFolders({ m_found.url }, std::nullopt);
}

QRectF DiskFolderTile::plateRect() const
{
    return QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
}

QRectF DiskFolderTile::addButtonRect() const
{
    const QRectF plate = plateRect();
    // A square around the symbol's box with 6 of padding on each side, flush with the plate's top
    // right corner. The padding enlarges the target for clicks, not the symbol.
    const qreal side = Symbols::boxSize(kButtonSymbol) + 2 * kButtonPadding;
    return QRectF(plate.right() - side, plate.top(), side, side);
}

void DiskFolderTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Appearance::instance()->isDark();
    const QRectF plate = plateRect();
    const bool selected = isSelected();

    // Scales about the plate's centre: a point p lands at c + s(p - c). In a tile 132 wide c is
    // 66, so at 1.04 the left edge moves from 3 to 0.48. Without the two translations the tile
    // would grow away from its top left corner. The transform stays on for the rest of the paint,
    // so text and button grow with the plate.
    painter.translate(plate.center());
    const qreal scale = m_scale->value();
    painter.scale(scale, scale);
    painter.translate(-plate.center());

    const QPainterPath shape = Drawing::continuousRoundedRect(plate, kRadius);
    // The veil is white in both appearances, but far thinner in the dark one: alpha 26 of 255
    // against 140.
    if (m_hovering || selected)
        painter.fillPath(shape, QColor(255, 255, 255, dark ? 26 : 140));
    if (selected) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.9);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the 2 wide ring is drawn 1 further in and its outer
        // edge meets the plate's. The radius shrinks by the same 1 to keep the corners concentric.
        painter.drawPath(Drawing::continuousRoundedRect(plate.adjusted(1, 1, -1, -1), kRadius - 1));
    }

    // The stack: the folder 8 below the top, then the name and the line under it, 5 apart.
    const QRectF content = plate.adjusted(6, 0, -6, 0);
    // With the plate's top at 3, the folder spans 11 to 63 and the name starts at 68.
    const QRectF glyph(plate.center().x() - kGlyphWidth / 2, plate.top() + 8, kGlyphWidth, kGlyphHeight);
    m_glyph->paint(painter, glyph, dark);

    const QString& name = m_found.location.name;
    HighlightedText::Style style = FolderTileView::nameStyle(name, nameOptions(), font());
    style.color = Appearance::instance()->color(SystemColor::Label);
    // The same width has to go to the fitting and to the box, or the text could wrap differently
    // from the height measured for it. That height places the line below, which moves down when
    // the name takes two lines.
    const qreal measure = FolderTileView::nameMeasure(nameOptions(), content.width());
    const HighlightedText::Fitted fitted = HighlightedText::fit(name, {}, style, measure);
    const QRectF nameBox(content.center().x() - measure / 2, glyph.bottom() + 5, measure, fitted.size.height());
    HighlightedText::paint(painter, nameBox, name, {}, style);

    const qreal belowTop = nameBox.bottom() + 5;
    const QColor secondary = Appearance::instance()->color(SystemColor::SecondaryLabel);
    // A homonym's label takes the place of the location line; the two are never drawn together.
    if (const std::optional<Homonym> other = homonym()) {
        // The pill and the rest of the path on one row, or the pill alone, centred.
        const qreal w = HomonymLabel::shownWidth(*other, font(), content.width());
        HomonymLabel::paint(painter,
            QRectF(content.center().x() - w / 2, belowTop, w, HomonymLabel::height(*other, font())), *other, font());
    } else {
        const QFont base = TypeScale::font(font(), TypeScale::footnote);
        const qreal symbolSize = Symbols::boxSize(8);
        // The symbol and its gap are taken off first, so the text is shortened to what is really
        // left beside them.
        const QString text
            = LocationLabel::fittedText(m_found.location, base, content.width() - symbolSize - LocationLabel::kSpacing);
        const qreal textWidth = QFontMetricsF(base).horizontalAdvance(text);
        const qreal total = symbolSize + LocationLabel::kSpacing + textWidth;
        // Symbol, gap and text are centred as one group. In a tile 132 wide the content runs from
        // 9 to 123: a group of 80 starts at 66 - 40 = 26. The minimum keeps a group wider than the
        // content from starting left of 9.
        const qreal left = content.center().x() - std::min(total, content.width()) / 2;
        const qreal height = QFontMetricsF(base).height();
        Symbols::draw(painter, QRectF(left, belowTop, symbolSize, height),
            LocationLabel::symbolName(m_found.location.place), secondary, 8);
        painter.setFont(base);
        painter.setPen(secondary);
        painter.drawText(QRectF(left + symbolSize + LocationLabel::kSpacing, belowTop,
                             content.right() - left - symbolSize - LocationLabel::kSpacing, height),
            Qt::AlignLeft | Qt::AlignTop, text);
    }

    // Always there, only dimmed when the tile is neither hovered nor selected.
    painter.setOpacity(m_hovering || selected ? 1.0 : 0.55);
    // Drawn last because the opacity just set stays on the painter and would dim whatever
    // followed.
    Symbols::draw(painter, addButtonRect(), QStringLiteral("plus.circle.fill"), palette().color(QPalette::Highlight),
        kButtonSymbol);
}

void DiskFolderTile::enterEvent(QEnterEvent* event)
{
    hoverChanged(true);
    QWidget::enterEvent(event);
}

void DiskFolderTile::leaveEvent(QEvent* event)
{
    hoverChanged(false);
    QWidget::leaveEvent(event);
}

void DiskFolderTile::mousePressEvent(QMouseEvent* event)
{
    // The base class ignores the press, so one with another button or in the margin around the
    // plate goes on to the parent.
    if (event->button() != Qt::LeftButton || !plateRect().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPos = event->position().toPoint();
    // Where the press began settles the gesture: one that starts on the add button can keep the
    // folder but never drags or opens it.
    m_pressOnButton = addButtonRect().contains(event->position());
    event->accept();
}

void DiskFolderTile::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 across and 4
    // down is enough.
    if (m_pressPos && !m_pressOnButton && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag runs, so that a release arriving afterwards is not taken for a
        // click.
        m_pressPos.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void DiskFolderTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressPos || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressPos.reset();
    if (m_pressOnButton) {
        // Letting go elsewhere cancels the press, even over the plate, where it would otherwise
        // look like a click to open.
        if (addButtonRect().contains(event->position()))
            keepAtHand();
        return;
    }
    // The modifiers are those held at the release, not at the press.
    if (plateRect().contains(event->position()))
        openWithModifiers(event->modifiers());
}

void DiskFolderTile::startDrag()
{
    QPointer<AppModel> model = m_model;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the payload.
    drag->setMimeData(dragItem());
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 1.5 the picture is 93 by 78 and still shows as 62 by
    // 52. The ratio is set before painting so that the drawing below can use logical coordinates.
    QPixmap picture(QSize(int(kGlyphWidth * ratio), int(kGlyphHeight * ratio)));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is handed to the drag. The glyph is
        // rendered in a default pose, apart from the one on screen.
        QPainter painter(&picture);
        GlyphRenderer::render(painter, QRectF(0, 0, kGlyphWidth, kGlyphHeight), glyphInputs(), GlyphPose {},
            Appearance::instance()->isDark(), ratio);
    }
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(int(kGlyphWidth / 2), int(kGlyphHeight / 2)));
    DragSupport::runInternalDrag(drag, model);
}

bool DiskFolderTile::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The text depends on the spot under the pointer, which a single setToolTip could not
        // express.
        const QString tip = addButtonRect().contains(help->pos()) ? tr("Keep at hand in Cubbyhold") : locationText();
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    // QWidget::event calls the paint, mouse, enter and leave handlers above, so other events have
    // to reach it.
    return QWidget::event(event);
}
