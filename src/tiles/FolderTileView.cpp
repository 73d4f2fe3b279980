#include "tiles/FolderTileView.h"

#include "insights/FolderInsights.h"
#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/FrameTicker.h"
#include "kit/Motion.h"
#include "kit/Springs.h"
#include "kit/TypeScale.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/AppSettings.h"
#include "model/DragSupport.h"
#include "platform/FileTypes.h"
#include "platform/MotionPreference.h"
#include "platform/Symbols.h"
#include "tiles/FolderMenu.h"
#include "tiles/HighlightedText.h"
#include "tiles/HomonymLabel.h"
#include "tiles/InlineNameField.h"
#include "tiles/Levitate.h"
#include "tiles/LocationLabel.h"
#include "tiles/PictureBudget.h"
#include "tiles/Shadows.h"
#include "tiles/SparkleBurst.h"
#include "tiles/TileLiftLayer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {


// The plate's shadow under the pointer, and the insertion mark beside a tile a kept folder
// would go before: 4 left of the contents' leading edge, so in the gap the contents' 6 pt shift
// leaves.
constexpr qreal kHoverShadowRadius = 10;
constexpr QPointF kHoverShadowOffset { 0, 6 };
constexpr QSizeF kMarkSize { 3, 82 };
constexpr qreal kMarkLeft = -4;
constexpr qreal kMarkGlowRadius = 4;
// The selection ring: a 2 pt border inside the plate with a glow of radius 6 in the tint; it
// comes in from 1.06 of its size. Its glow reaches kRingGlow beyond the plate (three standard
// deviations of the blur, and the 3 % the ring is larger at the start).
constexpr qreal kRingWidth = 2;
constexpr qreal kRingGlowRadius = 6;
constexpr qreal kRingStartScale = 1.06;
constexpr qreal kRingGlow = 12;
// The "from …" line grows in from 0.8 of its size.
constexpr qreal kOriginLineStartScale = 0.8;

// A decoded picture of the glyphs and the bytes it was decoded from.
struct DecodedPicture {
    QByteArray bytes;
    QImage image;
};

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
    if (const DecodedPicture* hit = cache.find(key); hit && hit->bytes == picture.image)
        return hit->image;
    cache.removeIf([&](const QString& cachedKey, const DecodedPicture& cached) {
        if (isPictureHeld(cached))
            return false;
        const auto it = all.constFind(cachedKey);
        return it == all.constEnd() || it->image != cached.bytes;
    });
    DecodedPicture entry { picture.image, picture.toImage() };
    const QImage image = entry.image;
    const qint64 bytes = image.sizeInBytes() + entry.bytes.size();
    cache.insert(key, std::move(entry), bytes);
    return image;
}

bool isPictureName(const QString& path)
{
    const FileTypes::Type type = FileTypes::typeForName(QFileInfo(path).fileName());
    return type.conforms(FileTypes::Family::Image) || type.conforms(FileTypes::Family::Movie)
        || type.conforms(FileTypes::Family::Video) || type.conforms(FileTypes::Family::Audio);
}

// Trims white space and line ends at both ends.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(FolderTileView* tile)
        : QAccessibleWidget(tile, QAccessible::Button)
    {
    }
    FolderTileView* tile() const { return static_cast<FolderTileView*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return tile()->accessibleLabel();
        if (t == QAccessible::Value)
            return tile()->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QStringList actionNames() const override
    {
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

QAccessibleInterface* tileAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("FolderTileView") && object && object->isWidgetType())
        return new TileAccessible(static_cast<FolderTileView*>(object));
    return nullptr;
}

} // namespace

// ---- Spread sources ----

SpreadSources* SpreadSources::instance()
{
    static SpreadSources* sources = new SpreadSources;
    return sources;
}

std::optional<SpreadSources::Source> SpreadSources::current() const
{
    for (const Source& source : m_sources) {
        if (source.tile)
            return source;
    }
    return std::nullopt;
}

void SpreadSources::publish(FolderTileView* tile, ThemeTint tint)
{
    for (Source& source : m_sources) {
        if (source.tile == tile) {
            if (source.tint == tint)
                return;
            source.tint = tint;
            emit changed();
            return;
        }
    }
    m_sources.append({ tile, tint });
    emit changed();
}

void SpreadSources::withdraw(FolderTileView* tile)
{
    const qsizetype before = m_sources.size();
    m_sources.removeIf([tile](const Source& s) { return !s.tile || s.tile == tile; });
    if (m_sources.size() != before)
        emit changed();
}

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
    , m_hoverAmount(new AnimatedValue(this, 0, [this] { update(); }))
    , m_pressAmount(new AnimatedValue(this, 0, [this] { update(); }))
    , m_filesAmount(new AnimatedValue(this, 0, [this] { update(); }))
    , m_reorderAmount(new AnimatedValue(this, 0, [this] { update(); }))
    , m_ringAmount(new AnimatedValue(this, 0, [this] { update(); }))
    , m_originRingAmount(new AnimatedValue(this, 0, [this] { update(); }))
    , m_originLineAmount(new AnimatedValue(this, 0, [this] {
        m_labelsValid = false;
        update();
    }))
    , m_drop(model, folder, [this](const std::optional<TileDropKind>& kind) { setDropKind(kind); })
    , m_dropTarget(model, &m_drop)
{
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

    connect(m_glyph, &GlyphRenderer::changed, this,
        [this] { update(GlyphRenderer::bounds(glyphFrame()).toAlignedRect()); });
    connect(m_levitate, &Levitate::poseChanged, this, [this] { update(); });
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        invalidateLabels();
        refreshGlyph(false);
    });

    FolderStore& store = m_model->store();
    connect(&store, &FolderStore::missingFolderIDsChanged, this, [this] { refreshDerived(); });
    connect(&store, &FolderStore::disconnectedDisksChanged, this, [this] { refreshDerived(); });
    connect(&store, &FolderStore::foldersChanged, this, [this] {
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
        if (fresh && !m_sparkle) {
            auto* burst = new SparkleBurst(Drawing::oklabMix(tintColor(), Qt::white, 0.45), this);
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

    m_levitate->setActive(m_model->sorting().isSorting());
    // With motion reduced the rings and the line only fade.
    for (AnimatedValue* fade : { m_ringAmount, m_originRingAmount, m_originLineAmount })
        fade->setMovesWhenMotionReduced(true);
    m_originLineAmount->setOnFinish([this] {
        if (m_originLineAmount->target() <= 0 && !sortOrigin())
            m_shownOrigin.clear();
    });
    refreshMarks();
    // The line under the name (location or homonym) from the start, not only after a change.
    invalidateLabels();
    refreshGlyphContents();
    refreshGlyph(false);
    refreshRenaming();
    refreshSpreadSource();
}

FolderTileView::~FolderTileView()
{
    if (m_liftLayer)
        m_liftLayer->drop(this);
    m_restTask.cancel();
    SpreadSources::instance()->withdraw(this);
}

void FolderTileView::setFolder(const FolderItem& folder)
{
    // The same folder again (a result tile kept from the last keystroke) keeps its pictures.
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_drop.setFolder(folder);
    refreshGlyphContents();
    refreshDerived();
}

void FolderTileView::setTint(ThemeTint tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    invalidateLabels();
    refreshGlyph(false);
    refreshSpreadSource();
}

void FolderTileView::setHighlightedIndices(const QList<int>& indices)
{
    if (m_highlightedIndices == indices)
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

bool FolderTileView::ownsSpread() const
{
    const auto& spread = m_model->spreading().spread();
    if (!spread)
        return false;
    return spread->tile ? *spread->tile == m_tileID : spread->folderID == m_folder.id;
}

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

int FolderTileView::nameLineLimit(
    const QString& name, bool hasSortOrigin, bool isMissing, bool showsParent, bool hasHomonym)
{
    if (!name.contains(QLatin1Char(' ')))
        return 1;
    if (hasSortOrigin || isMissing)
        return 1;
    if (showsParent || !hasHomonym)
        return 2;
    return 1;
}

int FolderTileView::nameLineLimit() const
{
    return nameLineLimit(
        m_folder.displayName(), sortOrigin().has_value(), isMissing(), m_showsParent, homonym().has_value());
}

QString FolderTileView::missingText() const
{
    const std::optional<QString> volume = m_folder.volumePath();
    if (volume && m_model->store().disconnectedDisks().contains(*volume))
        return QFileInfo(*volume).fileName() + tr(" not connected");
    return tr("Not found");
}

double FolderTileView::fullness(qint64 itemCount)
{
    if (itemCount <= 0)
        return 0;
    return std::min(std::log10(double(itemCount) + 1) / 3, 1.0);
}

std::optional<GlyphContents> FolderTileView::makeGlyphContents(
    const FolderItem& folder, const FolderInsights& insights, bool showsFolderContents)
{
    if (!showsFolderContents)
        return std::nullopt;
    const std::optional<FolderInsight> insight = insights.insight(folder);
    if (!insight)
        return std::nullopt;
    const qint64 folderCount = insight->kinds.value(ContentKind::Folders, 0);
    const bool mostlyFolders = insight->itemCount < 2 * folderCount;
    GlyphContents contents;
    if (!mostlyFolders) {
        for (const QString& path : insight->recentFiles) {
            GlyphContents::Paper paper;
            const QString key = QStringLiteral("paper:") + path;
            const auto it = insights.images().constFind(key);
            if (it != insights.images().constEnd()) {
                paper.image = decoded(key, *it, insights.images());
                paper.isIcon = it->isIcon;
            }
            paper.isPicture = isPictureName(path);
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
    inputs.isOpen = m_dropKind == TileDropKind::files || swallowing;
    inputs.isMissing = missing;
    inputs.contents = m_glyphContents;
    inputs.isPeeking = m_isHovering && !missing && m_dropKind != TileDropKind::files
        && !m_model->drag().draggingFolderID().has_value();
    inputs.isEmptied = ownsSpread() && m_model->spreading().isSpreadOut();
    return inputs;
}

void FolderTileView::refreshGlyph(bool animated)
{
    m_glyph->setInputs(glyphInputs(), animated);
    update();
}

void FolderTileView::refreshGlyphContents()
{
    const std::optional<GlyphContents> contents
        = makeGlyphContents(m_folder, m_model->insights(), m_model->settings().showsFolderContents());
    if (contents == m_glyphContents)
        return;
    m_glyphContents = contents;
    refreshGlyph();
}

void FolderTileView::refreshDerived()
{
    refreshMarks();
    invalidateLabels();
    refreshGlyph();
    if (isMissing() && m_isHovering) {
        m_restTask.cancel();
    }
}

void FolderTileView::releasePictures()
{
    m_liftPicture = QPixmap();
    m_liftPictureValid = false;
    m_glyph->dropCache();
    m_labels = QPixmap();
    m_labelsValid = false;
}

void FolderTileView::invalidateLabels()
{
    m_labelsValid = false;
    const std::optional<Homonym> h = homonym();
    m_labelHomonym = h;
    const bool showsHomonym = !isMissing() && !sortOrigin() && h;
    if (showsHomonym) {
        if (!m_homonymLabel) {
            m_homonymLabel = new HomonymLabel(*h, this);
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
    update();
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

QPointF FolderTileView::mouthPoint() const
{
    const QRectF frame = glyphFrame();
    return QPointF(frame.center().x(), frame.top() + 0.4 * frame.height());
}

QRectF FolderTileView::plateRect() const
{
    // The whole tile; grown under the pointer, it and its shadow reach beyond the tile, onto the
    // lift layer.
    return QRectF(rect());
}

qreal FolderTileView::contentScale() const
{
    const double now = MotionClock::now();
    const qreal press = m_pressAmount->valueAt(now);
    const qreal hover = m_hoverAmount->valueAt(now);
    const qreal hovered = MotionPreference::instance()->reduceMotion() ? 1 : 1 + 0.045 * hover;
    return hovered + (0.94 - hovered) * press;
}

QPointF FolderTileView::contentOffset() const
{
    const double now = MotionClock::now();
    const qreal lift = MotionPreference::instance()->reduceMotion() ? 0 : -2 * m_hoverAmount->valueAt(now);
    return QPointF(6 * m_reorderAmount->valueAt(now), lift);
}

void FolderTileView::animate(AnimatedValue* value, qreal target, const Spring& spring)
{
    value->animateTo(target, spring);
    update();
}

void FolderTileView::setDropKind(const std::optional<TileDropKind>& kind)
{
    if (m_dropKind == kind)
        return;
    m_dropKind = kind;
    animate(m_filesAmount, kind == TileDropKind::files ? 1 : 0, Springs::tileDrop);
    animate(m_reorderAmount, kind == TileDropKind::reorder ? 1 : 0, Springs::tileDrop);
    refreshMarks();
    refreshGlyph();
}

void FolderTileView::refreshMarks()
{
    const bool selected = isSelected();
    const bool files = m_dropKind == TileDropKind::files;
    const std::optional<QString> origin = sortOrigin();
    if (origin)
        m_shownOrigin = *origin;
    // A sort and its undo change the library inside their own spring; the rings follow it.
    const Spring spring = AnimationContext::current().value_or(Springs::tileRing);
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

// ---- Painting ----
// ---- Painting ----

qreal FolderTileView::nameHeight() const
{
    return QFontMetricsF(TypeScale::font(font(), TypeScale::calloutStrong)).height() * nameLineLimit();
}

qreal FolderTileView::ringClearance(qreal top, qreal bottom) const
{
    // The ring's inner edge, its corners taken as quarter circles, and a little air.
    constexpr qreal stroke = 1.5;
    constexpr qreal air = 1.5;
    const QRectF ring = plateRect();
    const qreal radius = kCornerRadius;
    qreal dy = 0;
    if (bottom > ring.bottom() - radius)
        dy = std::min(bottom, ring.bottom()) - (ring.bottom() - radius);
    if (top < ring.top() + radius)
        dy = std::max(dy, ring.top() + radius - std::max(top, ring.top()));
    const qreal inward = radius - std::sqrt(std::max(0.0, radius * radius - dy * dy));
    return stroke + air + inward;
}

void FolderTileView::paintLabels(QPainter& painter, const QRectF& area)
{
    const bool dark = Appearance::instance()->isDark();
    const QFont nameFont = TypeScale::font(font(), TypeScale::calloutStrong);
    HighlightedText::Style style;
    style.font = nameFont;
    style.color = Appearance::systemColor(SystemColor::Label, dark);
    style.tint = tintColor();
    style.maxLines = nameLineLimit();
    style.elide = Qt::ElideMiddle;
    style.alignment = Qt::AlignHCenter | Qt::AlignTop;
    const QString name = m_folder.displayName();
    style.minimumScaleFactor = name.contains(QLatin1Char(' ')) ? 1 : 0.8;
    const qreal width = area.width();
    const HighlightedText::Fitted fitted = HighlightedText::fit(name, m_highlightedIndices, style, width);
    const qreal nameH = fitted.size.height();
    if (!isRenaming())
        HighlightedText::paint(
            painter, QRectF(area.left(), area.top(), width, nameH), name, m_highlightedIndices, style);
    const qreal subTop = area.top() + (isRenaming() ? 22 : nameH) + kSpacing;
    const QRectF sub(area.left(), subTop, width, 14);
    const QFont small = TypeScale::font(font(), TypeScale::footnote);
    // `margin`: room kept free on either side of the line. A wider desktop font ("from To sort"
    // in DejaVu Sans) first gets a little smaller, as the name does; where `symbolGivesWay`,
    // the symbol then goes (the words say it all) before the text gets smaller still; the text
    // is cut only below that.
    auto symbolLine = [&](const QString& symbol, const QString& text, const QColor& color, QFont f, qreal margin = 0,
                          bool symbolGivesWay = false) {
        const qreal line = width - 2 * margin;
        constexpr qreal gap = 3;
        const int size = f.pixelSize();
        QList<std::pair<bool, int>> tries; // (with the symbol, pixel size)
        for (int pixels = size; pixels >= (symbolGivesWay ? size - 1 : 8); --pixels)
            tries.append({ true, pixels });
        if (symbolGivesWay) {
            for (int pixels = size; pixels >= 8; --pixels)
                tries.append({ false, pixels });
        }
        bool withSymbol = true;
        for (const auto& [symbolShown, pixels] : std::as_const(tries)) {
            withSymbol = symbolShown;
            f = TypeScale::font(f, pixels, f.weight());
            const qreal needed = QFontMetricsF(f).horizontalAdvance(text) + (withSymbol ? Symbols::boxSize(10) + gap : 0);
            if (needed <= line)
                break;
        }
        const qreal symbolSize = withSymbol ? Symbols::boxSize(10) : 0;
        const qreal room = line - (withSymbol ? symbolSize + gap : 0);
        const QFontMetricsF metrics(f);
        const QString shown = metrics.elidedText(text, Qt::ElideMiddle, room);
        const qreal textWidth = metrics.horizontalAdvance(shown);
        const qreal total = (withSymbol ? symbolSize + gap : 0) + textWidth;
        const qreal x = area.left() + (width - total) / 2;
        if (withSymbol)
            Symbols::draw(painter, QRectF(x, sub.top(), symbolSize, sub.height()), symbol, color, 10);
        painter.setFont(f);
        painter.setPen(color);
        painter.drawText(QRectF(x + total - textWidth, sub.top(), textWidth + 1, sub.height()),
            Qt::AlignLeft | Qt::AlignVCenter, shown);
    };
    if (isMissing()) {
        symbolLine(
            m_folder.volumePath() ? QStringLiteral("externaldrive.badge.xmark") : QStringLiteral("questionmark.folder"),
            missingText(), Appearance::systemColor(SystemColor::SecondaryLabel, dark), small);
    } else if (const qreal line = std::clamp(m_originLineAmount->value(), 0.0, 1.0);
               line > 0.001 && !m_shownOrigin.isEmpty()) {
        // It comes and goes fading, from and to 0.8 of its size (only fading with motion
        // reduced).
        painter.save();
        painter.setOpacity(painter.opacity() * line);
        const qreal scale = MotionPreference::instance()->reduceMotion()
            ? 1
            : kOriginLineStartScale + (1 - kOriginLineStartScale) * line;
        painter.translate(sub.center());
        painter.scale(scale, scale);
        painter.translate(-sub.center());
        const QFont bold = TypeScale::font(font(), TypeScale::footnoteStrong);
        // The line lies inside the dashed ring, low in the tile where the ring's corners turn
        // in: it keeps clear of the ring. The labels are drawn from (6, below the glyph).
        const qreal labelsTop = glyphFrame().bottom() + kSpacing;
        const qreal ink = QFontMetricsF(bold).capHeight() / 2 + 1;
        const qreal middle = labelsTop + sub.center().y();
        const qreal margin = std::max(0.0, ringClearance(middle - ink, middle + ink) - 6);
        symbolLine(
            QStringLiteral("arrow.turn.down.right"), tr("from ") + m_shownOrigin, tintColor(), bold, margin, true);
        painter.restore();
    } else if (homonym() && m_homonymLabel) {
        const QSize hint = m_homonymLabel->sizeHint();
        int w = std::min(int(width), hint.width());
        // A pill alone is centred under the name.
        const Homonym h = m_homonymLabel->homonym();
        if (HomonymLabel::form(h, font(), width) != HomonymLabel::Form::PillAndRest)
            w = std::min(int(width),
                int(std::ceil(DifferencePill::idealSize(h.difference, font(), HomonymLabel::kSize).width())));
        m_homonymLabel->resize(w, hint.height());
        m_homonymLabel->render(
            &painter, QPointF(sub.left() + (width - w) / 2, sub.top()).toPoint(), QRegion(), QWidget::DrawChildren);
    } else if (m_showsParent && m_locationLabel) {
        const QSize hint = m_locationLabel->sizeHint();
        const int w = std::min(int(width), hint.width());
        m_locationLabel->resize(w, hint.height());
        m_locationLabel->render(
            &painter, QPointF(sub.left() + (width - w) / 2, sub.top()).toPoint(), QRegion(), QWidget::DrawChildren);
    }
}

void FolderTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTile(painter);
}

QTransform FolderTileView::contentTransform() const
{
    const qreal scale = contentScale();
    const QPointF offset = contentOffset();
    QTransform content;
    content.translate(width() / 2.0 + offset.x(), height() / 2.0 + offset.y());
    content.scale(scale, scale);
    content.translate(-width() / 2.0, -height() / 2.0);
    if (m_levitate->isActive())
        content = content * m_levitate->transform(rect());
    return content;
}

void FolderTileView::paintTile(QPainter& painter)
{
    if (!drawsBeyondItself()) {
        paintContents(painter);
        return;
    }
    // Lifted, the tile and the layer each draw part of the same picture: drawn once per change,
    // and the two parts meet exactly. The glow's plus-lighter blend lights the plate it lies
    // on, as within the plate's own layer.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const QRect area = liftBounds().toAlignedRect();
    if (!m_liftPictureValid || m_liftArea != area || m_liftPicture.devicePixelRatio() != dpr) {
        QPixmap picture(area.size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.translate(-area.topLeft());
        paintContents(p);
        p.end();
        m_liftPicture = picture;
        m_liftArea = area;
        m_liftPictureValid = true;
    }
    painter.drawPixmap(area.topLeft(), m_liftPicture);
}

void FolderTileView::paintContents(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::instance()->isDark();
    const double now = MotionClock::now();
    const qreal hover = std::clamp(m_hoverAmount->valueAt(now), 0.0, 1.0);
    const qreal files = std::clamp(m_filesAmount->valueAt(now), 0.0, 1.0);
    const bool selected = isSelected();
    const qreal lit = std::max({ hover, files, selected ? 1.0 : 0.0 });
    const QColor tint = tintColor();
    const QTransform content = contentTransform();

    const QRectF plate = plateRect();
    const QPainterPath plateShape = Drawing::continuousRoundedRect(plate, kCornerRadius);

    painter.save();
    painter.setTransform(content, true);
    if (lit > 0.001) {
        // Around the plate only: under the translucent plate it would wash it grey.
        if (hover > 0.001)
            Shadows::drawRoundedRectOutside(painter, plate, kCornerRadius,
                ShadowStyle { QColor::fromRgbF(0, 0, 0, float(0.12 * hover)), kHoverShadowRadius, kHoverShadowOffset });
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, float((dark ? 0.1 : 0.45) * lit)));
        painter.drawPath(plateShape);
        if (hover > 0.001) {
            const QPointF centre(m_hoverPoint.x(), m_hoverPoint.y());
            QRadialGradient glow(centre, 70);
            glow.setColorAt(0, QColor::fromRgbF(1, 1, 1, float((dark ? 0.22 : 0.5) * hover)));
            glow.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            painter.setBrush(glow);
            painter.drawPath(plateShape);
            painter.restore();
        }
        const qreal border = std::max(hover, files);
        if (border > 0.001) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float((dark ? 0.18 : 0.6) * border)), 0.75));
            painter.drawPath(Drawing::continuousRoundedRect(
                plate.adjusted(0.375, 0.375, -0.375, -0.375), kCornerRadius - 0.375));
        }
    }

    painter.save();
    if (isMissing())
        painter.setOpacity(0.55);
    // The glyph grows about its centre while files hover over it or are taken in.
    const bool swallowing = m_model->swallowingFolderID() == m_folder.id;
    const qreal glyphScale = swallowing ? 1.18 : 1 + 0.12 * files;
    const QRectF frame = glyphFrame();
    painter.save();
    if (!qFuzzyCompare(glyphScale, 1.0)) {
        painter.translate(frame.center());
        painter.scale(glyphScale, glyphScale);
        painter.translate(-frame.center());
    }
    m_glyph->paint(painter, frame, dark);
    painter.restore();

    // Name and subtitle, drawn once into a picture and reused.
    const QRectF labelArea(6, frame.bottom() + kSpacing, width() - 12, height() - frame.bottom() - kSpacing);
    const qreal dpr = devicePixelRatioF();
    if (!m_labelsValid || m_labels.devicePixelRatio() != dpr || m_labels.size() != (labelArea.size() * dpr).toSize()) {
        QPixmap labels((labelArea.size() * dpr).toSize());
        labels.setDevicePixelRatio(dpr);
        labels.fill(Qt::transparent);
        QPainter p(&labels);
        p.setRenderHint(QPainter::Antialiasing);
        paintLabels(p, QRectF(QPointF(0, 0), labelArea.size()));
        p.end();
        m_labels = labels;
        m_labelsValid = true;
    }
    painter.drawPixmap(labelArea.topLeft(), m_labels);
    painter.restore();

    // The dashed ring of a folder the last sort moved fades as the selection ring comes.
    const qreal originRing = std::clamp(m_originRingAmount->valueAt(now), 0.0, 1.0);
    if (originRing > 0.001) {
        QColor edge = tint;
        edge.setAlphaF(float(0.55 * originRing));
        QPen pen(edge, 1.5);
        pen.setDashPattern({ 4 / 1.5, 3 / 1.5 });
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        painter.drawPath(Drawing::continuousRoundedRect(
            plate.adjusted(0.75, 0.75, -0.75, -0.75), kCornerRadius - 0.75));
    }
    const qreal ring = std::clamp(m_ringAmount->valueAt(now), 0.0, 1.0);
    if (ring > 0.001)
        paintSelectionRing(painter, plate, ring);

    // The insertion mark moves with the contents as they make room for it; it fades in growing
    // from 0.4 of its size.
    const qreal reorder = std::clamp(m_reorderAmount->valueAt(now), 0.0, 1.0);
    if (reorder > 0.001) {
        const QRectF mark = markRect();
        painter.save();
        painter.setOpacity(reorder);
        const qreal markScale = 0.4 + 0.6 * reorder;
        painter.translate(mark.center());
        painter.scale(markScale, markScale);
        painter.translate(-mark.center());
        QColor glow = tint;
        glow.setAlphaF(0.8f);
        Shadows::drawRoundedRect(painter, mark, mark.width() / 2, ShadowStyle { glow, kMarkGlowRadius, QPointF() });
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(mark, mark.width() / 2, mark.width() / 2);
        painter.restore();
    }
    painter.restore();
}

void FolderTileView::paintSelectionRing(QPainter& painter, const QRectF& plate, qreal amount)
{
    const QColor tint = tintColor();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    const qreal inset = kRingWidth / 2;
    const QPainterPath ring
        = Drawing::continuousRoundedRect(plate.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset);
    // The glow is the ring's own shadow, blurred on both sides of it.
    const qreal margin = std::ceil(3 * Drawing::sigmaForRadius(kRingGlowRadius));
    const QString key = QStringLiteral("%1x%2@%3/%4")
                            .arg(plate.width())
                            .arg(plate.height())
                            .arg(dpr)
                            .arg(tint.rgba());
    if (m_ringGlowKey != key) {
        const QSizeF logical = plate.size() + QSizeF(2 * margin, 2 * margin);
        QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(margin - plate.left(), margin - plate.top());
            QColor glow = tint;
            glow.setAlphaF(0.6f);
            p.setPen(QPen(glow, kRingWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(ring);
        }
        Drawing::blur(image, Drawing::sigmaForRadius(kRingGlowRadius) * dpr);
        image.setDevicePixelRatio(dpr);
        m_ringGlow = QPixmap::fromImage(std::move(image));
        m_ringGlowKey = key;
    }
    // It comes in from a little larger, as it fades in (only fading with motion reduced).
    painter.save();
    const qreal scale = MotionPreference::instance()->reduceMotion() ? 1 : kRingStartScale + (1 - kRingStartScale) * amount;
    painter.translate(plate.center());
    painter.scale(scale, scale);
    painter.translate(-plate.center());
    painter.setOpacity(painter.opacity() * amount);
    painter.drawPixmap(plate.topLeft() - QPointF(margin, margin), m_ringGlow);
    QColor edge = tint;
    edge.setAlphaF(0.9f);
    painter.setPen(QPen(edge, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
    painter.restore();
}

QRectF FolderTileView::markRect() const
{
    return QRectF(kMarkLeft, (height() - kMarkSize.height()) / 2, kMarkSize.width(), kMarkSize.height());
}

QRectF FolderTileView::insertionMarkRect() const
{
    return contentTransform().mapRect(markRect());
}

// ---- Drawing beyond the tile ----

bool FolderTileView::drawsBeyondItself() const
{
    const double now = MotionClock::now();
    const auto on = [now](const AnimatedValue* value) { return value->isAnimating() || std::abs(value->valueAt(now)) > 0.001; };
    return on(m_hoverAmount) || on(m_pressAmount) || on(m_filesAmount) || on(m_reorderAmount) || on(m_ringAmount)
        || m_glyph->isAnimating() || m_glyph->pose().peek > 0.001 || m_model->swallowingFolderID() == m_folder.id;
}

QRectF FolderTileView::liftBounds() const
{
    const QRectF plate = plateRect();
    QRectF area = plate.adjusted(-kRingGlow, -kRingGlow, kRingGlow, kRingGlow);
    area |= Shadows::bounds(plate, ShadowStyle { Qt::black, kHoverShadowRadius, kHoverShadowOffset });
    // The glyph as large as it grows (taking files in), with what it draws beyond its frame.
    const QRectF frame = glyphFrame();
    const QSizeF grown = frame.size() * 1.18;
    area |= GlyphRenderer::bounds(
        QRectF(frame.center() - QPointF(grown.width(), grown.height()) / 2, grown));
    const qreal glow = Shadows::margin(ShadowStyle { Qt::black, kMarkGlowRadius, QPointF() });
    area |= markRect().adjusted(-glow, -glow, glow, glow);
    return contentTransform().mapRect(area).adjusted(-1, -1, 1, 1);
}

void FolderTileView::update()
{
    m_liftPictureValid = false;
    QWidget::update();
    syncLift();
}

void FolderTileView::update(const QRect& rect)
{
    m_liftPictureValid = false;
    QWidget::update(rect);
    syncLift();
}

void FolderTileView::syncLift()
{
    if (drawsBeyondItself()) {
        if (!m_liftLayer)
            m_liftLayer = TileLiftLayer::of(this);
        if (m_liftLayer)
            m_liftLayer->lift(this);
    } else {
        m_liftPicture = QPixmap();
        if (m_liftLayer) {
            m_liftLayer->drop(this);
            m_liftLayer = nullptr;
        }
    }
}

void FolderTileView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_labelsValid = false;
    if (m_nameField) {
        const QRectF frame = glyphFrame();
        m_nameField->setGeometry(QRectF(6, frame.bottom() + kSpacing, width() - 12, 20).toRect());
    }
}

void FolderTileView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        invalidateLabels();
    QWidget::changeEvent(event);
}

// ---- Hover and rest ----

void FolderTileView::enterEvent(QEnterEvent* event)
{
    hover(event->position());
    QWidget::enterEvent(event);
}

void FolderTileView::leaveEvent(QEvent* event)
{
    endHover();
    QWidget::leaveEvent(event);
}

void FolderTileView::hover(const QPointF& point)
{
    m_hoverPoint = point;
    if (!m_isHovering) {
        m_isHovering = true;
        raise();
        m_model->setHoveredFolderID(m_folder.id);
        animate(m_hoverAmount, 1, Springs::tileHover);
        refreshGlyph();
    } else {
        update();
    }
    restAt(point);
}

void FolderTileView::restAt(const QPointF& point)
{
    // A name being typed: the pointer left resting on a tile (after "Rename" in a menu) must
    // not cover the field with a spread.
    if (m_hasSpread || isMissing() || isRenaming() || !m_model->canSpread() || InlineNameField::nameFieldHasKeyboard())
        return;
    if (m_restPoint && std::abs(point.x() - m_restPoint->x()) + std::abs(point.y() - m_restPoint->y()) < kRestTolerance)
        return;
    m_restPoint = point;
    m_restTask.cancel();
    const std::shared_ptr<Scheduler> scheduler = m_model->environment().scheduler;
    // The task does not hold the scheduler that holds it.
    m_restTask = scheduler->after(kLoadDelay, this, [this] {
        if (!m_contents && m_model->environment().loadSpread)
            m_contents = m_model->environment().loadSpread(m_folder.path);
        m_restTask = m_model->environment().scheduler->after(kSpreadDelay, this, [this] { restLoaded(); });
    });
}

void FolderTileView::restLoaded()
{
    if (!m_contents)
        return;
    const int generation = m_hoverGeneration;
    auto finish = [this, generation](const std::shared_ptr<const SpreadContents>& contents) {
        if (generation != m_hoverGeneration || !m_isHovering || m_hasSpread || InlineNameField::nameFieldHasKeyboard())
            return;
        m_hasSpread = true;
        m_model->showSpread(m_folder.id, m_tileID, contents, false);
    };
    if (m_contents->isFinished()) {
        finish(m_contents->result());
        return;
    }
    // The rest is over; a later rest of this hover cancels nothing of the load.
    ScheduledTask task = m_restTask;
    m_contents->then(this, [finish, task](const std::shared_ptr<const SpreadContents>& contents) {
        if (!task.isCancelled())
            finish(contents);
    });
}

void FolderTileView::endHover()
{
    if (!m_isHovering)
        return;
    m_isHovering = false;
    if (m_model->hoveredFolderID() == m_folder.id)
        m_model->setHoveredFolderID(std::nullopt);
    m_restTask.cancel();
    m_restTask = {};
    m_restPoint.reset();
    m_contents.reset();
    m_hasSpread = false;
    ++m_hoverGeneration;
    animate(m_hoverAmount, 0, Springs::tileHover);
    if (m_isPressed) {
        m_isPressed = false;
        animate(m_pressAmount, 0, Springs::tilePress);
    }
    refreshGlyph();
}

// ---- Click and drag ----

void FolderTileView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_isPressed && (event->buttons() & Qt::LeftButton)
        && (event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        m_isPressed = false;
        animate(m_pressAmount, 0, Springs::tilePress);
        startDrag();
        return;
    }
    if (rect().contains(event->position().toPoint()))
        hover(event->position());
}

void FolderTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || isRenaming()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_isPressed = true;
    m_pressPoint = event->position();
    animate(m_pressAmount, 1, Springs::tilePress);
}

void FolderTileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_isPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_isPressed = false;
    animate(m_pressAmount, 0, Springs::tilePress);
    if (rect().contains(event->position().toPoint()))
        openFolder(event->modifiers());
}

void FolderTileView::openFolder(Qt::KeyboardModifiers modifiers)
{
    const QUuid id = m_folder.id;
    m_model->setSelection(id);
    m_model->open(id, AppModel::openMode(modifiers));
}

void FolderTileView::revealFolder()
{
    m_model->open(m_folder.id, AppModel::OpenMode::reveal);
}

void FolderTileView::startDrag()
{
    m_model->drag().setDraggingFolderID(m_folder.id);
    m_model->drag().setDraggingThemeID(std::nullopt);
    QPointer<FolderTileView> self(this);
    AppModel* model = m_model;
    auto* drag = new QDrag(this);
    drag->setMimeData(DragSupport::folderPayload(m_folder));
    const qreal dpr = devicePixelRatioF();
    QPixmap picture((size() * dpr));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        m_glyph->paint(p, glyphFrame(), Appearance::instance()->isDark());
    }
    drag->setPixmap(picture);
    drag->setHotSpot(m_pressPoint.toPoint());
    DragSupport::runInternalDrag(drag, model);
    if (self)
        self->endHover();
}

void FolderTileView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->globalPos());
    event->accept();
}

void FolderTileView::showContextMenu(const QPoint& globalPos)
{
    emit contextMenuRequested(globalPos);
    popUpMenu(FolderMenu::build(FolderMenu::entries(*m_model, m_folder), this), globalPos);
}

void FolderTileView::popUpMenu(QMenu* menu, const QPoint& globalPos)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

// ---- Drops ----

void FolderTileView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dropTarget.dragEnter(event);
}

void FolderTileView::dragMoveEvent(QDragMoveEvent* event)
{
    m_dropTarget.dragMove(event);
}

void FolderTileView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropTarget.dragLeave();
    event->accept();
}

void FolderTileView::dropEvent(QDropEvent* event)
{
    m_dropTarget.drop(event);
}

// ---- Renaming ----

void FolderTileView::refreshRenaming()
{
    const bool renaming = isRenaming();
    if (renaming == m_wasRenaming)
        return;
    m_wasRenaming = renaming;
    if (renaming) {
        if (!m_nameField) {
            const QFont f = TypeScale::font(font(), TypeScale::calloutStrong);
            m_nameField = new InlineNameField(tr("Name"), f, InlineNameField::Look { 6, 0.6, 0, 6 }, this);
            m_nameField->setAlignment(Qt::AlignCenter);
            connect(m_nameField, &QLineEdit::returnPressed, this, &FolderTileView::commitRename);
            connect(m_nameField, &InlineNameField::cancelled, this, &FolderTileView::cancelRename);
        }
        const QRectF frame = glyphFrame();
        m_nameField->setGeometry(QRectF(6, frame.bottom() + kSpacing, width() - 12, 20).toRect());
        m_nameField->begin(m_folder.displayName());
        m_nameField->show();
        m_nameField->setFocus(Qt::OtherFocusReason);
        m_restTask.cancel();
    } else if (m_nameField) {
        m_nameField->hide();
    }
    invalidateLabels();
}

void FolderTileView::commitRename()
{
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
    if (ownsSpread())
        SpreadSources::instance()->publish(this, m_tint);
    else
        SpreadSources::instance()->withdraw(this);
}

QString FolderTileView::accessibleLabel() const
{
    QStringList parts { m_folder.displayName() };
    if (const std::optional<Homonym> h = homonym())
        parts.append(h->difference);
    if (const std::optional<QString> summary = m_model->contentsSummary(m_folder))
        parts.append(*summary);
    return parts.join(QStringLiteral(", "));
}

QString FolderTileView::accessibleValue() const
{
    const FolderLocation location = FolderLocation::cached(m_folder.path);
    QStringList parts = location.ancestors;
    parts.append(location.name);
    return parts.join(QStringLiteral(" \u203A "));
}
