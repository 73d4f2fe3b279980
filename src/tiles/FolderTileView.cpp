/*
 * Keeps one folder's tile in step with the model. Signals from the store, selection, sorting,
 * spreading and insights lead to a few refresh functions, which work out the marks, the labels and
 * the glyph's inputs again and return early or leave pictures alone where nothing has changed.
 * Hover, press, drop and ring amounts are animated values that the geometry functions read at the
 * current time. The tile also runs the field for renaming, which normally lives in the tile's
 * parent, and presents itself to assistive technology as a button.
 */
#include "tiles/FolderTileView.h"

#include "insights/FolderInsights.h"
#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/Springs.h"
#include "platform/FileTypes.h"
#include "platform/MotionPreference.h"
#include "platform/OutsideText.h"
#include "tiles/HomonymLabel.h"
#include "tiles/Homonyms.h"
#include "tiles/InlineNameField.h"
#include "tiles/Levitate.h"
#include "tiles/LocationLabel.h"
#include "tiles/PictureBudget.h"
#include "tiles/SparkleBurst.h"
#include "tiles/SpreadSources.h"
#include "tiles/TileLiftLayer.h"

#include <algorithm>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QTimer>
#include <cmath>

namespace {

// A decoded picture of the glyphs and the bytes it was decoded from.
struct DecodedPicture {
    QByteArray bytes;
    QImage image;
};

// Passes the question on to the image; the encoded bytes have no say in whether an entry is in
// use.
bool isPictureHeld(const DecodedPicture& picture)
{
    return isPictureHeld(picture.image);
}

// Decoded pictures, shared by every tile, so that a picture compares equal to itself from one
// build of the glyph's contents to the next and is decoded once. On the views' picture
// budget; a picture no tile shows any more and that the insights no longer hold goes as soon
// as another is decoded.
QImage decoded(const QString& key, const FolderInsights::Picture& picture, const QHash<QString, FolderInsights::Picture>& all)
{
    static BudgetedCache<QString, DecodedPicture> cache;
    // The key is a path, whose picture can change, so a hit counts only if it was decoded from the
    // same bytes.
    if (const DecodedPicture* hit = cache.find(key); hit && hit->bytes == picture.image)
        return hit->image;
    // Runs before each new entry goes in. An entry survives if its image is held elsewhere or if
    // the insights still have the same bytes under its key; one whose bytes were replaced goes
    // unless it is held.
    cache.removeIf([&](const QString& cachedKey, const DecodedPicture& cached) {
        if (isPictureHeld(cached))
            return false;
        const auto it = all.constFind(cachedKey);
        return it == all.constEnd() || it->image != cached.bytes;
    });
    DecodedPicture entry { picture.image, picture.toImage() };
    // Taken before the entry is moved into the cache, as is the size below; afterwards the entry
    // can no longer be relied on.
    const QImage image = entry.image;
    // Both the pixels and the encoded bytes count against the budget: 256 by 256 pixels of 4 bytes
    // are 262144, and with 20000 encoded bytes the cost is 282144.
    const qint64 bytes = image.sizeInBytes() + entry.bytes.size();
    cache.insert(key, std::move(entry), bytes);
    return image;
}

// Judged by the last part of the path alone. Audio files count as pictures too.
bool isPictureName(const QString& path)
{
    const FileTypes::Type type = FileTypes::typeForName(QFileInfo(path).fileName());
    return type.conforms(FileTypes::Family::Image) || type.conforms(FileTypes::Family::Movie)
        || type.conforms(FileTypes::Family::Video) || type.conforms(FileTypes::Family::Audio);
}

// The tile for assistive technology: a button named after its folder, with its actions.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(FolderTileView* tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }
    // The cast holds because the constructor accepts nothing but a FolderTileView.
    FolderTileView* tile() const { return static_cast<FolderTileView*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return tile()->accessibleLabel();
        if (t == QAccessible::Value)
            return tile()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    // The tile is one single button; its label and field widgets are not offered as children.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override
    {
        // doAction() compares against these same translated strings, so a changed wording has to
        // be changed in both places.
        return { pressAction(), FolderTileView::tr("Show in Enclosing Folder") };
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            tile()->openFolder();
        else if (name == FolderTileView::tr("Show in Enclosing Folder"))
            tile()->revealFolder();
    }
};

// Qt offers objects of many classes to each installed factory; a null result lets it go on
// looking. The name is checked before the cast, which would be invalid for another class.
QAccessibleInterface* tileAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("FolderTileView") && object && object->isWidgetType())
        return new TileAccessible(static_cast<FolderTileView*>(object));
    return nullptr;
}

} // namespace

// ---- Tile ----

FolderTileView::FolderTileView(AppModel* model, const FolderItem& folder, ThemeTint tint,
    const QList<int>& highlightedIndices, int index, bool showsParent, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_folder(folder)
    , m_tint(tint)
    , m_highlightedIndices(highlightedIndices)
    , m_index(index)
    , m_showsParent(showsParent)
    , m_tileID(QUuid::createUuid())
    , m_glyph(new GlyphRenderer(this))
    , m_levitate(new Levitate(this, index))
    , m_hoverAmount(new AnimatedValue(this, 0, [this] { redraw(); }))
    , m_pressAmount(new AnimatedValue(this, 0, [this] { redraw(); }))
    , m_filesAmount(new AnimatedValue(this, 0, [this] { redraw(); }))
    , m_reorderAmount(new AnimatedValue(this, 0, [this] { redraw(); }))
    , m_ringAmount(new AnimatedValue(this, 0, [this] { redraw(); }))
    , m_originRingAmount(new AnimatedValue(this, 0, [this] { redraw(); }))
    , m_originLineAmount(new AnimatedValue(this, 0, [this] {
        // This amount is part of the cached labels picture, so each step has to invalidate it. The
        // other amounts need just a redraw.
        m_labelsValid = false;
        redraw();
    }))
    , m_drop(model, folder, [this](const std::optional<TileDropKind>& kind) { setDropKind(kind); })
    , m_dropTarget(model, &m_drop)
{
    // A local static runs its initializer once, so the factory is installed with the first tile
    // and not again for each one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tileAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAcceptDrops(true);

    // Changes inside the glyph repaint the glyph's own area, not the whole tile.
    connect(m_glyph, &GlyphRenderer::changed, this,
        [this] { redraw(GlyphRenderer::bounds(glyphFrame()).toAlignedRect()); });
    connect(m_levitate, &Levitate::poseChanged, this, [this] { redraw(); });
    // A change of theme is applied at once: the glyph does not animate from the old colours to the
    // new.
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        invalidateLabels();
        refreshGlyph(GlyphMotion::instant);
    });

    FolderStore& store = m_model->store();
    connect(&store, &FolderStore::missingFolderIDsChanged, this, [this] { refreshDerived(); });
    connect(&store, &FolderStore::disconnectedDisksChanged, this, [this] { refreshDerived(); });
    connect(&store, &FolderStore::foldersChanged, this, [this] {
        // The signal does not say which folder changed, so each tile compares its own entry. A
        // folder that is gone from the store leaves the tile as it was.
        if (const auto current = m_model->store().folder(m_folder.id); current && !(*current == m_folder))
            setFolder(*current);
    });
    connect(m_model, &AppModel::selectionChanged, this, [this] { refreshDerived(); });
    connect(m_model, &AppModel::renamingFolderIDChanged, this, [this] { refreshRenaming(); });
    connect(m_model, &AppModel::swallowingFolderIDChanged, this, [this] { refreshGlyph(); });
    connect(m_model, &AppModel::undoableSortChanged, this, [this] { refreshDerived(); });
    connect(&m_model->drag(), &DragState::draggingFolderIDChanged, this, [this] { refreshGlyph(); });
    connect(&m_model->spreading(), &SpreadState::spreadChanged, this, [this] {
        refreshSpreadSource();
        refreshGlyph();
    });
    connect(&m_model->spreading(), &SpreadState::isSpreadOutChanged, this, [this] { refreshGlyph(); });
    connect(&m_model->sorting(), &SortState::isSortingChanged, this,
        [this] { m_levitate->setActive(m_model->sorting().isSorting()); });
    connect(&m_model->sorting(), &SortState::freshFolderIDsChanged, this, [this] {
        const bool fresh = m_model->sorting().freshFolderIDs().contains(m_folder.id);
        // A repeated signal while the burst is there does not start a second one.
        if (fresh && !m_sparkle) {
            auto* burst = new SparkleBurst(Drawing::oklabMix(tintColor(), Qt::white, 0.45), this);
            // The burst lies over the glyph and would otherwise take the clicks meant for the
            // tile.
            burst->setAttribute(Qt::WA_TransparentForMouseEvents);
            burst->resize(burst->sizeHint());
            burst->move((glyphFrame().center() - QPointF(burst->width(), burst->height()) / 2).toPoint());
            burst->show();
            m_sparkle = burst;
        } else if (!fresh && m_sparkle) {
            m_sparkle->deleteLater();
        }
    });
    connect(&m_model->settings(), &AppSettings::showsFolderContentsChanged, this, [this] { refreshGlyphContents(); });
    connect(&m_model->insights(), &FolderInsights::byPathChanged, this, [this] { refreshGlyphContents(); });
    connect(&m_model->insights(), &FolderInsights::imagesChanged, this, [this] { refreshGlyphContents(); });
    if (Homonyms* homonyms = Homonyms::of(this))
        connect(homonyms, &Homonyms::changed, this, [this] {
            // The map changes with every search; only a tile whose own entry changed redraws.
            if (homonym() != m_labelHomonym)
                refreshDerived();
        });

    // The signals report changes only, so a tile made in the middle of a sort has to read the
    // state itself.
    m_levitate->setActive(m_model->sorting().isSorting());
    // With motion reduced the rings and the line only fade.
    for (AnimatedValue* fade : { m_ringAmount, m_originRingAmount, m_originLineAmount })
        fade->setMovesWhenMotionReduced(true);
    // The origin's text is kept until its line has faded out, as it is still visible until then.
    // If a new origin has arrived meanwhile, the text stays.
    m_originLineAmount->setOnFinish([this] {
        if (m_originLineAmount->target() <= 0 && !sortOrigin())
            m_shownOrigin.clear();
    });
    refreshMarks();
    // The line under the name (location or homonym) from the start, not only after a change.
    invalidateLabels();
    refreshGlyphContents();
    // refreshGlyphContents() returns early when there are no contents, so the glyph gets its first
    // inputs here in any case, and without animation.
    refreshGlyph(GlyphMotion::instant);
    refreshRenaming();
    refreshSpreadSource();
}

FolderTileView::~FolderTileView()
{
    // The layer and the spread sources are told of the tile by pointer, so both have to let go of
    // it before it is destroyed.
    if (m_liftLayer)
        m_liftLayer->drop(this);
    m_restTask.cancel();
    SpreadSources::instance()->withdraw(this);
    // The field usually belongs to the tile's parent, so Qt would not delete it along with the
    // tile.
    delete m_nameField;
}

void FolderTileView::setFolder(const FolderItem& folder)
{
    // The same folder again (a result tile kept from the last keystroke) keeps its pictures.
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_drop.setFolder(folder);
    // Contents first: refreshDerived() then passes them to the glyph together with the other
    // inputs.
    refreshGlyphContents();
    refreshDerived();
}

void FolderTileView::setTint(ThemeTint tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    invalidateLabels();
    refreshGlyph(GlyphMotion::instant);
    refreshSpreadSource();
}

void FolderTileView::setHighlightedIndices(const QList<int>& indices)
{
    // Compared element by element: QList's own == hands memcmp the null data of an empty list.
    if (std::equal(m_highlightedIndices.cbegin(), m_highlightedIndices.cend(), indices.cbegin(), indices.cend()))
        return;
    m_highlightedIndices = indices;
    invalidateLabels();
}

QColor FolderTileView::tintColor() const
{
    return Appearance::instance()->tint(m_tint);
}

bool FolderTileView::isMissing() const
{
    return m_model->store().missingFolderIDs().contains(m_folder.id);
}

bool FolderTileView::isSelected() const
{
    return m_model->selection() == m_folder.id;
}

bool FolderTileView::isRenaming() const
{
    return m_model->renamingFolderID() == m_folder.id;
}

// A spread that names a tile belongs to that tile alone, even if another one shows the same
// folder. Without a tile named, the folder's ID decides.
bool FolderTileView::ownsSpread() const
{
    const auto& spread = m_model->spreading().spread();
    if (!spread)
        return false;
    return spread->tile ? *spread->tile == m_tileID : spread->folderID == m_folder.id;
}

// Where the last sort that can still be undone moved this folder from; nothing if there is no such
// sort or it left this folder alone.
std::optional<QString> FolderTileView::sortOrigin() const
{
    const std::optional<SortReport> sort = m_model->undoableSort();
    if (!sort)
        return std::nullopt;
    const auto it = sort->movedFrom.constFind(m_folder.id);
    if (it == sort->movedFrom.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<Homonym> FolderTileView::homonym() const
{
    return Homonyms::lookUp(this, m_folder.path);
}

// One line or two for the name. A name without a space has nowhere to break. For "Tax Papers", a
// sort origin or a missing folder gives 1, because another line needs the room; a homonym gives 1
// on an ordinary tile but 2 on one that shows its parent; with none of these it is 2.
int FolderTileView::nameLineLimit(const QString& name, const NameOptions& options)
{
    if (!name.contains(QLatin1Char(' ')))
        return 1;
    if (options.hasSortOrigin || options.isMissing)
        return 1;
    if (options.showsParent || !options.hasHomonym)
        return 2;
    return 1;
}

HighlightedText::Style FolderTileView::nameStyle(const QString& name, const NameOptions& options, const QFont& base)
{
    HighlightedText::Style style;
    style.font = TypeScale::font(base, TypeScale::calloutStrong);
    style.maxLines = nameLineLimit(name, options);
    style.elide = Qt::ElideMiddle;
    style.alignment = Qt::AlignHCenter | Qt::AlignTop;
    // A single word cannot wrap, so it may shrink to 0.8 of its size before it is elided in the
    // middle.
    style.minimumScaleFactor = name.contains(QLatin1Char(' ')) ? 1 : 0.8;
    return style;
}

// The width given to the name: tiles that show their parent are capped at a fixed measure, the
// others use all the room.
qreal FolderTileView::nameMeasure(const NameOptions& options, qreal room)
{
    return options.showsParent ? std::min(room, kResultNameMeasure) : room;
}

FolderTileView::NameOptions FolderTileView::nameOptions() const
{
    return { .hasSortOrigin = sortOrigin().has_value(),
        .isMissing = isMissing(),
        .showsParent = m_showsParent,
        .hasHomonym = homonym().has_value() };
}

int FolderTileView::nameLineLimit() const
{
    return nameLineLimit(m_folder.displayName(), nameOptions());
}

// A folder on a disconnected disk is reported by the disk's name, since the folder itself may be
// intact; otherwise it counts as not found.
QString FolderTileView::missingText() const
{
    const std::optional<QString> volume = m_folder.volumePath();
    if (volume && m_model->store().disconnectedDisks().contains(*volume))
        return OutsideText::inSentence(QFileInfo(*volume).fileName()) + tr(" not connected");
    return tr("Not found");
}

// A logarithmic scale, so that small folders still differ visibly: 9 items give 1/3, 99 give 2/3
// and 999 give 1, where it stops. The + 1 keeps a single item above zero, at about 0.1.
double FolderTileView::fullness(qint64 itemCount)
{
    if (itemCount <= 0)
        return 0;
    return std::min(std::log10(double(itemCount) + 1) / 3, 1.0);
}

// Builds what the glyph shows from the insights. No value at all means that contents are switched
// off or not known yet, which is different from contents that are empty.
std::optional<GlyphContents> FolderTileView::makeGlyphContents(
    const FolderItem& folder, const FolderInsights& insights, bool showsFolderContents)
{
    if (!showsFolderContents)
        return std::nullopt;
    const std::optional<FolderInsight> insight = insights.insight(folder);
    if (!insight)
        return std::nullopt;
    const qint64 folderCount = insight->kinds.value(ContentKind::Folders, 0);
    // True when more than half the items are folders: 6 of 10 gives 10 < 12, while 5 of 10 gives
    // 10 < 10 and is not enough. An empty folder is not mostly folders. The glyph gets papers in
    // one case and subfolder names in the other, never both.
    const bool mostlyFolders = insight->itemCount < 2 * folderCount;
    GlyphContents contents;
    if (!mostlyFolders) {
        for (const QString& path : insight->recentFiles) {
            GlyphContents::Paper paper;
            // The prefix keeps a file's paper picture apart from a cover made from the same path,
            // in the insights and in the decoded cache.
            const QString key = QStringLiteral("paper:") + path;
            const auto it = insights.images().constFind(key);
            if (it != insights.images().constEnd()) {
                paper.image = decoded(key, *it, insights.images());
                paper.isIcon = it->isIcon;
            }
            paper.isPicture = isPictureName(path);
            // Added even without a picture, so each recent file gets its paper and the image can
            // follow when the insights have it.
            contents.papers.append(paper);
        }
    }
    contents.fullness = fullness(insight->itemCount);
    if (const std::optional<QString> cover = insights.coverPath(folder)) {
        const QString key = QStringLiteral("cover:") + *cover;
        const auto it = insights.images().constFind(key);
        if (it != insights.images().constEnd())
            contents.cover = decoded(key, *it, insights.images());
    }
    const QList<GlyphContents::StripPart> strip = insight->stripParts();
    // A strip compares kinds with each other, so a single part is left out.
    if (strip.size() >= 2)
        contents.strip = strip;
    contents.newCount = insights.newItemCount(folder);
    if (mostlyFolders)
        contents.subfolders = insight->recentFolders.value_or(QStringList {});
    return contents;
}

GlyphInputs FolderTileView::glyphInputs() const
{
    GlyphInputs inputs;
    inputs.tint = tintColor();
    inputs.emoji = m_folder.emoji.value_or(QString());
    const bool swallowing = m_model->swallowingFolderID() == m_folder.id;
    const bool missing = isMissing();
    // The glyph opens for files held over it and while the model reports this folder as
    // swallowing; a reorder drag does not open it.
    inputs.isOpen = m_dropKind == TileDropKind::files || swallowing;
    inputs.isMissing = missing;
    inputs.contents = m_glyphContents;
    // Peeking needs the pointer on a folder that is there, with no files over it and no folder
    // being dragged anywhere in the app.
    inputs.isPeeking = m_isHovering && !missing && m_dropKind != TileDropKind::files
        && !m_model->drag().draggingFolderID().has_value();
    inputs.isEmptied = ownsSpread() && m_model->spreading().isSpreadOut();
    return inputs;
}

// Hands the whole set of inputs over each time, so callers need not say what has changed, just
// whether the glyph may animate to it.
void FolderTileView::refreshGlyph(GlyphMotion motion)
{
    m_glyph->setInputs(glyphInputs(), motion == GlyphMotion::animated);
    redraw();
}

void FolderTileView::refreshGlyphContents()
{
    const std::optional<GlyphContents> contents
        = makeGlyphContents(m_folder, m_model->insights(), m_model->settings().showsFolderContents());
    // Insight signals concern all folders; this keeps a tile whose own contents are equal from
    // redrawing.
    if (contents == m_glyphContents)
        return;
    m_glyphContents = contents;
    refreshGlyph();
}

// For changes that may affect marks, labels and glyph at once. Rings come before the labels,
// because refreshMarks() also notes the sort origin's text.
void FolderTileView::refreshDerived()
{
    refreshMarks();
    invalidateLabels();
    refreshGlyph();
    if (isMissing() && m_isHovering) {
        m_restTask.cancel();
    }
}

// Frees the tile's pictures. The flags have to be cleared with them, or an empty pixmap would pass
// for a valid one.
void FolderTileView::releasePictures()
{
    m_liftPicture = QPixmap();
    m_liftPictureValid = false;
    m_glyph->dropCache();
    m_labels = QPixmap();
    m_labelsValid = false;
}

// Marks the labels picture as outdated and prepares the line under the name. One thing at most
// claims that line: a missing folder or a sort origin comes first, then a homonym, then the
// location on tiles that show their parent.
void FolderTileView::invalidateLabels()
{
    m_labelsValid = false;
    const std::optional<Homonym> h = homonym();
    // Remembered so that the handler for changed homonyms can tell whether this tile's own entry
    // is a different one.
    m_labelHomonym = h;
    const bool showsHomonym = !isMissing() && !sortOrigin() && h;
    if (showsHomonym) {
        if (!m_homonymLabel) {
            m_homonymLabel = new HomonymLabel(*h, this);
            // Hidden explicitly, since Qt would otherwise show a child together with its parent.
            // The same holds for the location label below.
            m_homonymLabel->hide();
        }
        m_homonymLabel->setHomonym(*h);
    }
    const bool showsLocation = !isMissing() && !sortOrigin() && !h && m_showsParent;
    if (showsLocation) {
        if (!m_locationLabel) {
            m_locationLabel = new LocationLabel(this);
            m_locationLabel->hide();
        }
        m_locationLabel->setLocation(FolderLocation::cached(m_folder.path));
    }
    updateGeometry();
    redraw();
}

QSize FolderTileView::sizeHint() const
{
    return QSize(int(kTileSize.width()), int(m_showsParent ? kParentHeight : kTileSize.height()));
}

QSize FolderTileView::minimumSizeHint() const
{
    return sizeHint();
}

QRectF FolderTileView::glyphFrame() const
{
    return QRectF(width() / 2.0 - kGlyphSize.width() / 2, kGlyphTop, kGlyphSize.width(), kGlyphSize.height());
}

// The point 40 percent down the glyph, on its middle line: a frame starting at 10 with a height of
// 100 puts it at 50.
QPointF FolderTileView::mouthPoint() const
{
    const QRectF frame = glyphFrame();
    return QPointF(frame.center().x(), frame.top() + 0.4 * frame.height());
}

// Goes through the content transform, so the point follows the tile as it grows, lifts or is
// pressed.
QPointF FolderTileView::nameTop() const
{
    return contentTransform().map(QPointF(width() / 2.0, glyphFrame().bottom() + kSpacing));
}

QRectF FolderTileView::plateRect() const
{
    // The whole tile; grown under the pointer, it and its shadow reach beyond the tile, onto the
    // lift layer.
    return QRectF(rect());
}

// The press moves the scale from whatever the hover has reached to 0.94, so a full press looks the
// same with or without hover. Hovered alone gives 1.045, hovered and half pressed 0.9925. With
// motion reduced the growth goes, but the press stays.
qreal FolderTileView::contentScale() const
{
    const double now = MotionClock::now();
    const qreal press = m_pressAmount->valueAt(now);
    const qreal hover = m_hoverAmount->valueAt(now);
    const qreal hovered = MotionPreference::instance()->reduceMotion() ? 1 : 1 + 0.045 * hover;
    return hovered + (0.94 - hovered) * press;
}

// A reorder moves the content 6 to the right and hovering lifts it by 2. Reduced motion takes away
// the lift but not the reorder shift, which shows where the folder would go.
QPointF FolderTileView::contentOffset() const
{
    const double now = MotionClock::now();
    const qreal lift = MotionPreference::instance()->reduceMotion() ? 0 : -2 * m_hoverAmount->valueAt(now);
    return QPointF(6 * m_reorderAmount->valueAt(now), lift);
}

void FolderTileView::animate(AnimatedValue* value, qreal target, const Spring& spring)
{
    value->animateTo(target, spring);
    redraw();
}

void FolderTileView::setDropKind(const std::optional<TileDropKind>& kind)
{
    if (m_dropKind == kind)
        return;
    m_dropKind = kind;
    // Both amounts are set at each change, so going from files to reorder lets one fall while the
    // other rises.
    animate(m_filesAmount, kind == TileDropKind::files ? 1 : 0, Springs::tileDrop);
    animate(m_reorderAmount, kind == TileDropKind::reorder ? 1 : 0, Springs::tileDrop);
    refreshMarks();
    refreshGlyph();
}

// Sets the targets of the two rings and the origin line from the present state. It can be called
// at any time, since it derives everything anew.
void FolderTileView::refreshMarks()
{
    const bool selected = isSelected();
    const bool files = m_dropKind == TileDropKind::files;
    const std::optional<QString> origin = sortOrigin();
    // Stored only when there is one: as the line fades out, the old text has to stay readable.
    if (origin)
        m_shownOrigin = *origin;
    // A sort and its undo change the library inside their own spring; the rings follow it.
    const Spring spring = AnimationContext::current().value_or(Springs::tileRing);
    // Selection or files over the tile take the ring, and the origin's ring gives way to it. The
    // origin line stays in either case.
    m_ringAmount->animateTo(selected || files ? 1 : 0, spring);
    m_originRingAmount->animateTo(origin && !selected && !files ? 1 : 0, spring);
    m_originLineAmount->animateTo(origin ? 1 : 0, spring);
}

qreal FolderTileView::selectionRingAmount() const
{
    return m_ringAmount->value();
}

qreal FolderTileView::sortOriginRingAmount() const
{
    return m_originRingAmount->value();
}

qreal FolderTileView::sortOriginLineAmount() const
{
    return m_originLineAmount->value();
}

// ---- Renaming ----

void FolderTileView::refreshRenaming()
{
    const bool renaming = isRenaming();
    if (renaming == m_wasRenaming)
        return;
    m_wasRenaming = renaming;
    if (renaming) {
        // Made once and reused, so the connections below are not doubled by a later rename.
        if (!m_nameField) {
            const QFont f = TypeScale::font(font(), TypeScale::calloutStrong);
            // As a child of the tile's parent the field can be wider than the tile without being
            // cut off.
            QWidget* host = parentWidget() ? parentWidget() : this;
            m_nameField = new InlineNameField(tr("Name"), f, InlineNameField::Look { 6, 0.6, 0, 6 }, host);
            m_nameField->setAlignment(Qt::AlignCenter);
            connect(m_nameField, &QLineEdit::textChanged, this, &FolderTileView::placeNameField);
            connect(m_nameField, &QLineEdit::returnPressed, this, &FolderTileView::commitRename);
            connect(m_nameField, &InlineNameField::cancelled, this, &FolderTileView::cancelRename);
            // A click away commits, as Return does. The check waits a turn, so that a focus
            // passing through does not; nor does the panel losing the keyboard to another
            // window: the name stays open for the person's return, or goes with the panel.
            connect(m_nameField, &InlineNameField::focusLost, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    // Everything is checked again, because a turn later the rename may be over,
                    // the field gone or the focus back.
                    if (isRenaming() && m_nameField && !m_nameField->hasFocus() && isActiveWindow())
                        commitRename();
                });
            });
        }
        m_nameField->begin(m_folder.displayName());
        placeNameField();
        // Beside the tile, it shows with the tile: not while the tile is hidden.
        m_nameField->setVisible(!(testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden()));
        m_nameField->setFocus(Qt::OtherFocusReason);
        m_restTask.cancel();
    } else if (m_nameField) {
        // A field that never showed (its tile hidden meanwhile) sees no hide of its own.
        m_nameField->stopWatchingPresses();
        m_nameField->hide();
        // The keyboard goes back to the search field (the tile takes none itself), unless
        // another name is being typed now; the pointer may have gone meanwhile.
        if (!InlineNameField::nameFieldHasKeyboard())
            m_model->searchController().requestFocus();
        followPointer();
    }
    invalidateLabels();
}

// Fits the field to its text and centres it under the glyph. Runs at each change of the text and
// whenever the tile moves.
void FolderTileView::placeNameField()
{
    if (!m_nameField)
        return;
    // The text, the field's padding and the line edit's own margins and cursor.
    const QString text = m_nameField->text().isEmpty() ? m_nameField->placeholderText() : m_nameField->text();
    const QMargins margins = m_nameField->textMargins();
    constexpr int lineEditMargins = 2 * 2 + 2;
    const int needed = int(std::ceil(QFontMetricsF(m_nameField->font()).horizontalAdvance(text))) + margins.left()
        + margins.right() + lineEditMargins;
    QWidget* host = m_nameField->parentWidget();
    const QPoint origin = host == this ? QPoint() : pos();
    const int room = host == this ? width() : host->width();
    // At least the tile's width less 12, wider if the text needs it, and never wider than the
    // host. A tile of 120 whose text needs 150, in a host of 400, gets 150.
    const int fieldWidth = std::min(std::max(width() - 12, needed), room);
    const int top = int(glyphFrame().bottom() + kSpacing);
    // In that example the field starts 15 left of the tile. A tile at the host's left edge has it
    // clamped to 0, so it grows to the right instead. The upper limit cannot fall below 0, as the
    // width is at most the room.
    int left = origin.x() + (width() - fieldWidth) / 2;
    left = std::clamp(left, 0, room - fieldWidth);
    m_nameField->setGeometry(left, origin.y() + top, fieldWidth, 20);
    m_nameField->raise();
}

void FolderTileView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The field is usually the tile's sibling, so Qt does not move it along with the tile.
    placeNameField();
}

void FolderTileView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // For the same reason it has to be hidden by hand; as a child of the tile it would vanish with
    // it.
    if (m_nameField && m_nameField->parentWidget() != this)
        m_nameField->hide();
}

void FolderTileView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A rename can outlast the tile being hidden, so the field comes back with its text, placed
    // anew.
    if (m_nameField && isRenaming()) {
        placeNameField();
        m_nameField->show();
    }
}

void FolderTileView::commitRename()
{
    // Hands over the text and leaves the field open; it closes in refreshRenaming() once the
    // model's renaming state changes. Cancelling takes the same way.
    if (m_nameField)
        m_model->renameFolder(m_folder.id, m_nameField->text());
}

void FolderTileView::cancelRename()
{
    m_model->setRenamingFolderID(std::nullopt);
}

// ---- Spread source and accessibility ----

void FolderTileView::refreshSpreadSource()
{
    // Publishes the tile while the spread is its own and withdraws it in all other cases, also
    // when it was never published.
    if (ownsSpread())
        SpreadSources::instance()->publish(this, m_tint);
    else
        SpreadSources::instance()->withdraw(this);
}

// The folder's name first, then what sets it apart from others of the same name, then the summary
// of its contents, with absent parts left out and no stray commas.
QString FolderTileView::accessibleLabel() const
{
    QStringList parts { m_folder.displayName() };
    if (const std::optional<Homonym> h = homonym())
        parts.append(h->difference);
    if (const std::optional<QString> summary = m_model->contentsSummary(m_folder))
        parts.append(*summary);
    return parts.join(QStringLiteral(", "));
}

// The full path from the outermost ancestor down to the folder's place, such as "Home › Documents
// › Taxes".
QString FolderTileView::accessibleValue() const
{
    const FolderLocation location = FolderLocation::cached(m_folder.path);
    QStringList parts = location.ancestors;
    parts.append(location.name);
    return parts.join(QStringLiteral(" \u203A "));
}
