/*
 * Keeps a folder's spread in step with the model and turns its contents into items that can be
 * drawn and flown. Model signals and new sources lead to sync(), which takes the spread down or
 * shows it; showing runs relayout() before rebuildItems(), because items take their number and
 * places from the layout. Items are matched to the previous ones by URL, so a flight under way
 * survives a change of contents. The nested widget over the plate passes pointer events on to the
 * spread, and a drag starts from that widget. The targets worked out by relayout() go back to the
 * model through publishTargets().
 */
#include "tiles/FolderSpread.h"

#include "insights/InsightDate.h"
#include "kit/Appearance.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "model/DragSupport.h"
#include "model/Springs.h"
#include "platform/MotionPreference.h"

#include <QDrag>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Taken by card index modulo 5, so a card at the same index gets the same tilt in each rebuild:
// card 7 gets entry 2, -1.2.
constexpr qreal kTilts[] = { -2.2, 1.6, -1.2, 2.4, -1.8 };

} // namespace

// The plate's rectangle as the pointer knows it: transparent, it only takes the pointer for
// the overlay, which lets it through everywhere else.
class FolderSpread::Input : public QWidget {
public:
    Input(FolderSpread* spread, QWidget* parent)
        : QWidget(parent)
        , m_spread(spread)
    {
        // Without tracking, moves would arrive only while a button is held, and nothing would
        // light up under a hovering pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override { }
    void enterEvent(QEnterEvent*) override
    {
        if (m_spread->m_model)
            m_spread->m_model->spreadController().setIsPointerOnSpread(true);
    }
    void leaveEvent(QEvent*) override
    {
        // The spread hears of the leave before the controller does.
        m_spread->pointerLeft();
        if (m_spread->m_model)
            m_spread->m_model->spreadController().setIsPointerOnSpread(false);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A move with the left button held may become a drag; any other move only changes what is
        // hovered. Positions need no conversion, since this widget's top left corner is the
        // plate's.
        if (event->buttons() & Qt::LeftButton)
            m_spread->pointerDragged(event->position());
        else
            m_spread->pointerMoved(event->position());
    }
    void mousePressEvent(QMouseEvent* event) override { m_spread->pointerPressed(event->position(), event->button()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_spread->pointerReleased(event->position(), event->button(), event->modifiers());
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = m_spread->toolTipAt(help->pos());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            // Handled here even when there is no tip, so that QWidget's own tooltip handling does
            // not run as well.
            return true;
        }
        return QWidget::event(event);
    }

private:
    FolderSpread* m_spread;
};

// Seconds an item waits before it flies. The index is clamped to 0 … 14, so index 3 waits 0.03 +
// 0.022 × 3 = 0.096 s, and from index 14 on the wait stays at 0.338 s however many items there
// are.
double FolderSpread::delay(int staggerIndex)
{
    return 0.03 + 0.022 * std::min(std::max(staggerIndex, 0), 14);
}

FolderSpread::FolderSpread(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    // The function-local static runs the installation once per process, with the first spread
    // made, rather than adding the factory again for each spread.
    static const bool factoryInstalled = [] {
        installAccessibleFactory();
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // The pointer goes through to the panel: the sibling over the plate takes it.
    if (parent)
        setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a parent there is no sibling to be, so the pointer widget becomes a child of the
    // spread itself. relayout() and the destructor tell the two cases apart by its parent.
    m_input = new Input(this, parent ? parent : this);
    m_driver = new FrameDriver(this, 60, FrameDriver::ReduceMotion::Ignores, [this](double now) { frame(now); });
    // The spread's frames draw the plate; its own ticks only land it.
    m_plate = new AnimatedValue(this, 0);
    m_plate->setRunsWhileHidden(true);
    m_plate->setMovesWhenMotionReduced(true);
    hide();

    if (m_model) {
        connect(&m_model->spreading(), &SpreadState::spreadChanged, this, &FolderSpread::sync);
        // A folder taken out of the library takes its spread with it.
        connect(&m_model->store(), &FolderStore::foldersChanged, this, &FolderSpread::sync);
        // sync() may already have called setOut() for a fresh spread; comparing with m_out keeps
        // this signal from starting the same run a second time.
        connect(&m_model->spreading(), &SpreadState::isSpreadOutChanged, this, [this] {
            if (m_showing && m_model->spreading().isSpreadOut() != m_out)
                setOut(m_model->spreading().isSpreadOut(), MotionClock::now());
        });
        // Each item is looked at again, because moving the focus both lifts one item and lets
        // another down.
        connect(&m_model->spreading(), &SpreadState::spreadFocusChanged, this, [this] {
            for (Item& item : m_items)
                updateHot(item);
            announceFocus();
        });
    }
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        invalidateCaches();
        update();
    });
}

// m_input is a QPointer, so it is already null here if the parent deleted the sibling first. When
// it is a child of the spread, QWidget's destructor deletes it.
FolderSpread::~FolderSpread()
{
    dropAccessibleItems(true);
    // The sibling belongs to the parent; it must not outlive the spread it forwards to.
    if (m_input && m_input->parent() != this)
        delete m_input;
}

// An equal source returns at once, so repeating it costs no rebuild. A source of none makes sync()
// take the spread down.
void FolderSpread::setSource(const std::optional<Source>& source)
{
    if (m_source == source)
        return;
    m_source = source;
    if (m_showing && m_source) {
        relayout();
        update();
    }
    sync();
}

void FolderSpread::raiseWithPlate()
{
    raise();
    // Raised second so that it ends up above the overlay.
    m_input->raise();
}

QWidget* FolderSpread::plateInput() const
{
    return m_input;
}

// ---- Following the model ----

void FolderSpread::sync()
{
    const std::optional<AppModel::Spread> spread = m_model ? m_model->spreading().spread() : std::nullopt;
    // The order of the tests matters: with no model, spread is none, and the chain stops before
    // m_model is used.
    const bool shows = m_source && spread && spread->contents && m_model->store().folder(spread->folderID).has_value();
    if (!shows) {
        if (m_showing) {
            // Cleared first, because the accessible item count and lookups go by this flag while
            // m_targets still holds the old items.
            m_showing = false;
            m_items.clear();
            m_token.reset();
            m_hovered = -1;
            m_pressed = -1;
            m_driver->setWanted(false);
            m_input->hide();
            hide();
            dropAccessibleItems(true);
        }
        return;
    }
    // Another tile's spread (or the first one) starts afresh; the same tile's spread goes on.
    const bool fresh = !m_showing || !m_token || *m_token != spread->tile;
    if (fresh)
        reset();
    // The outer optional says whether a spread is shown at all, the inner one whether that spread
    // names a tile. A spread without a tile therefore still differs from no spread.
    m_token = spread->tile;
    m_folderID = spread->folderID;
    m_contents = spread->contents;
    m_showing = true;
    show();
    relayout();
    rebuildItems();
    m_input->show();
    raiseWithPlate();
    // Comes after rebuildItems(), since the items must exist to be sent flying. It is needed
    // because a spread can already be out when it is first shown here, and then no change signal
    // follows.
    if (fresh && m_model->spreading().isSpreadOut())
        setOut(true, MotionClock::now());
    publishTargets();
    // The model drops the targets of a spread it has just replaced after announcing it.
    QTimer::singleShot(0, this, &FolderSpread::publishTargets);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void FolderSpread::reset()
{
    m_items.clear();
    m_plate->jumpTo(0);
    m_out = false;
    m_hovered = -1;
    m_pressed = -1;
    m_footerPressed = false;
    m_lastPlateBounds = {};
    m_lastFooterBounds = {};
    // Emptied before dropAccessibleItems(false), which keeps interfaces whose URL is still a
    // target; with no targets left, it drops them all.
    m_targets.clear();
    dropAccessibleItems(false);
    m_plateCache = {};
    m_footerCache = {};
}

QRectF FolderSpread::glyphRect() const
{
    return m_source && m_source->glyph ? *m_source->glyph : m_layout.mouth;
}

// The layout gives the mouth in this widget's coordinates; taking away the origin puts it in plate
// coordinates, as item rectangles are.
QPointF FolderSpread::mouthPoint() const
{
    return m_layout.mouthPoint - m_layout.origin;
}

void FolderSpread::relayout()
{
    if (!m_source || !m_contents)
        return;
    const QSizeF oldSize = m_layout.size;
    m_layout = SpreadPlan::layout(m_source->tile, QSizeF(size()), *m_contents);
    if (m_source->glyph) {
        const QRectF glyph = *m_source->glyph;
        m_layout.mouth = glyph;
        // The point lies 40 % down the glyph: with its top at 100 and a height of 52, y is 120.8.
        m_layout.mouthPoint = QPointF(glyph.center().x(), glyph.top() + 0.4 * glyph.height());
    }
    // Whole pixels, so that placed items are blits.
    m_layout.origin = QPointF(std::round(m_layout.origin.x()), std::round(m_layout.origin.y()));
    // The cached pictures do not depend on where the plate lies, so a mere move keeps them and
    // only a new size discards them.
    if (oldSize != m_layout.size) {
        m_plateCache = {};
        m_footerCache = {};
    }
    m_targets = SpreadPlan::spreadTargets(
        m_contents->subfolders, m_contents->files, m_layout.drawers, m_layout.columns, m_layout.files);
    // Must follow the new m_targets, which decide which interfaces stay.
    dropAccessibleItems(false);
    // The origin is whole by now, so this rectangle starts exactly at it and the pointer widget's
    // coordinates equal plate coordinates. As a sibling, it also needs the overlay's own position
    // added.
    const QRect plate = QRectF(m_layout.origin, m_layout.size).toAlignedRect();
    m_input->setGeometry(m_input->parent() == this ? plate : plate.translated(pos()));
}

// Builds m_items anew in layout order, drawers before cards. An item with the same URL and kind is
// carried over with its flight and hover value; the rest start inside the mouth.
void FolderSpread::rebuildItems()
{
    const double now = MotionClock::now();
    std::vector<Item> previous = std::move(m_items);
    m_items.clear();
    auto take = [&previous](const QUrl& url, bool isFolder) -> std::optional<Item> {
        for (Item& item : previous) {
            if (item.url == url && item.isFolder == isFolder && !item.url.isEmpty()) {
                Item kept = std::move(item);
                // Blanking the URL marks the item as taken, so a second entry with the same URL
                // gets a new item instead of this moved-from one.
                item.url = QUrl();
                return kept;
            }
        }
        return std::nullopt;
    };
    // Bounded by the contents as well as the layout, so the indices below stay within both lists.
    const int drawers = std::min<int>(m_layout.drawers, m_contents->subfolders.size());
    const int cards = std::min<int>(m_layout.files, m_contents->files.size());
    m_items.reserve(drawers + cards);
    for (int n = 0; n < drawers + cards; ++n) {
        const bool isFolder = n < drawers;
        // With 2 drawers, n = 3 is card 1.
        const int index = isFolder ? n : n - drawers;
        const QUrl url = isFolder ? m_contents->subfolders[index].url : m_contents->files[index].url;
        std::optional<Item> kept = take(url, isFolder);
        const bool isNew = !kept;
        Item item = kept ? std::move(*kept) : Item {};
        item.url = url;
        item.isFolder = isFolder;
        item.index = index;
        // Even a kept item may have a new index, tint or tilt, so its pictures are drawn afresh.
        item.rest = {};
        item.lifted = {};
        if (isFolder) {
            item.drawer = DrawerFolder { m_contents->subfolders[index], m_source->tint, index,
                index % 3 == 0 ? 0.0 : (index % 3 == 1 ? 0.5 : 1.0) };
            item.rect = SpreadPlan::drawerRect(index, m_layout.drawers);
            item.outline = item.drawer.outline().translated(item.rect.topLeft());
        } else {
            const SpreadContents::File& file = m_contents->files[index];
            // An unchanged file keeps its date text and thumbnail; a changed record gets both
            // looked up again.
            if (isNew || item.paper.file != file) {
                item.paper.file = file;
                item.paper.now = InsightDate::now();
                item.paper.dateText = SpreadTexts::relativeDate(file.date, item.paper.now);
                item.paper.thumbnail = SpreadThumbnails::shared().cached(file);
            }
            item.paper.tilt = kTilts[index % 5];
            item.rect = SpreadPlan::cardRect(index, m_layout.drawers, m_layout.columns);
        }
        if (isNew) {
            item.flight = Flight {};
            item.flight.reduced = MotionPreference::instance()->reduceMotion();
            item.flight.from = stagePose(item, Stage::inside, item.flight.reduced);
            item.flight.start = now;
            // A segment of no duration towards the stage it starts from: the item rests inside
            // until advance() gives it a real run.
            item.flight.first = Segment { Stage::inside, Curve::easeOut, 0, {} };
            item.hot = std::make_unique<AnimatedValue>(this, 0);
            // The callback carries the value's address, not the item's: items move in memory when
            // the vector is rebuilt, while the value on the heap stays put.
            item.hot->setOnChange([this, hot = item.hot.get()] { hotMoved(hot); });
            item.hotSpring = isFolder ? Springs::spreadHotFolder : Springs::spreadHotFile;
        }
        m_items.push_back(std::move(item));
        Item& placed = m_items.back();
        if (isNew && !placed.isFolder && !placed.paper.thumbnail) {
            // The answer looks the item up by URL, since m_items may have been rebuilt by then; if
            // the item is gone, nothing happens. The item is already in m_items before the request
            // is made.
            const QUrl key = placed.url;
            SpreadThumbnails::shared().thumbnail(
                placed.paper.file, this, [this, key](SpreadThumbnails::EntryPtr entry) {
                    if (!entry)
                        return; // the placeholder stays; the next card made for the file asks again
                    for (Item& item : m_items) {
                        if (item.url == key && !item.isFolder && !item.paper.thumbnail) {
                            item.paper.thumbnail = entry;
                            // Starts the fade. The pictures drawn with the placeholder are
                            // dropped, and frames are scheduled because the spread may be lying
                            // still.
                            item.thumbnailArrived = MotionClock::now();
                            item.rest = {};
                            item.lifted = {};
                            scheduleFrames();
                        }
                    }
                });
        }
        // An item that joins a spread already out flies out at once; kept items go on with their
        // own flight.
        if (isNew && m_out)
            advance(placed, true, now);
        updateHot(placed);
    }
}

void FolderSpread::publishTargets()
{
    // The delayed call from sync() can arrive after the spread was taken down.
    if (!m_showing || !m_model)
        return;
    if (m_model->spreading().spreadTargets() != m_targets)
        m_model->spreading().setSpreadTargets(m_targets);
}

// A drag from the spread belongs to the sibling that takes the pointer.
void FolderSpread::startDrag(Item& item)
{
    if (!m_model)
        return;
    m_dragging = true;
    // The spread stays out while its item is dragged: said before the drag exists.
    m_model->spreading().setIsDraggingFromSpread(true);
    auto* drag = new QDrag(m_input);
    drag->setMimeData(DragSupport::filePayload(item.url.toLocalFile()));
    const double now = MotionClock::now();
    const QPixmap picture = itemPixmap(item, 0, now);
    drag->setPixmap(picture);
    // The press is made relative to the item, then shifted by the bleed around it in the picture:
    // 30 pixels into the item becomes 30 + kSpreadItemBleed.
    drag->setHotSpot(((m_pressedAt - item.rect.topLeft() + QPointF(kSpreadItemBleed, kSpreadItemBleed))).toPoint());
    // Events are handled while the drag runs, so the spread may be deleted or its items rebuilt
    // meanwhile. Afterwards only members are touched, behind this check, and never `item`.
    QPointer<FolderSpread> self(this);
    DragSupport::runInternalDrag(drag, m_model);
    if (self) {
        m_dragging = false;
        m_pressed = -1;
    }
}
