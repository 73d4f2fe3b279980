#include "tiles/ThemeCardView.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Palette.h"
#include "kit/PoseEffect.h"
#include "kit/TypeScale.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/Springs.h"
#include "platform/Symbols.h"
#include "tiles/FolderMenu.h"
#include "tiles/FolderTileView.h"
#include "tiles/InlineNameField.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/RevealOnPresent.h"
#include "tiles/Shadows.h"
#include "tiles/ThemeBadge.h"
#include "tiles/ThemeCardHeader.h"
#include "tiles/TileFlowLayout.h"
#include "tiles/TileGlider.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

using Palette::withAlpha;

constexpr qreal kMarkHeight = 4;
constexpr qreal kMarkRise = 9;
constexpr qreal kMarkStartScale = 0.3;

QColor white(qreal alpha)
{
    return withAlpha(Qt::white, alpha);
}

void strokeInside(QPainter& p, const QRectF& rect, qreal radius, qreal width, const QBrush& brush)
{
    const qreal h = width / 2;
    p.setPen(QPen(brush, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Drawing::continuousRoundedRect(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
}

} // namespace

// ---- Empty state -----------------------------------------------------------------------------

// "Drop folders here", and "Add Folders…" as a link except on the inbox card.
class ThemeCardView::EmptyState : public QWidget {
public:
    explicit EmptyState(ThemeCardView* card)
        : QWidget(card)
        , m_card(card)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("emptyState"));
    }

    QSize sizeHint() const override { return QSize(120, int(kEmptyStateHeight)); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Layouts ask the card's stack, not the card, for its height at a width: the stack must
    // answer even when it holds no tiles.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return int(kEmptyStateHeight); }

    QFont textFont() const { return TypeScale::font(font(), TypeScale::callout); }
    QFont linkFont() const { return TypeScale::font(font(), TypeScale::calloutMedium); }

    QRectF linkRect() const
    {
        if (m_card->isInbox())
            return {};
        const QFontMetricsF text(textFont());
        const QFontMetricsF link(linkFont());
        const qreal total = text.height() + 4 + link.height();
        const qreal width = std::ceil(link.horizontalAdvance(ThemeCardView::tr("Add Folders…")));
        return QRectF((this->width() - width) / 2, (height() - total) / 2 + text.height() + 4, width, link.height());
    }

    void click() { m_card->model()->chooseFoldersToAdd(m_card->theme().id); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool dark = Appearance::instance()->isDark();
        const QFontMetricsF text(textFont());
        const QRectF link = linkRect();
        const qreal total = text.height() + (link.isEmpty() ? 0 : 4 + link.height());
        p.setFont(textFont());
        p.setPen(Appearance::systemColor(SystemColor::TertiaryLabel, dark));
        p.drawText(QRectF(0, (height() - total) / 2, width(), text.height()), Qt::AlignCenter,
            ThemeCardView::tr("Drop folders here"));
        if (!link.isEmpty()) {
            QFont font = linkFont();
            font.setUnderline(m_hoverLink);
            p.setFont(font);
            p.setPen(Palette::link());
            p.drawText(link, Qt::AlignCenter, ThemeCardView::tr("Add Folders…"));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const bool over = linkRect().contains(event->position());
        if (over != m_hoverLink) {
            m_hoverLink = over;
            setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    }

    void leaveEvent(QEvent*) override
    {
        m_hoverLink = false;
        unsetCursor();
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && linkRect().contains(event->position()))
            click();
    }

private:
    ThemeCardView* m_card;
    bool m_hoverLink = false;
};

// ---- Insertion mark --------------------------------------------------------------------------

// The glowing line above a card that a dragged card would land before. It lives beside the
// card (in the card's parent) because it stands above the card's top edge.
class ThemeCardView::InsertionMark : public QWidget {
public:
    static constexpr int kGlow = 12;

    explicit InsertionMark(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setAmount(qreal amount)
    {
        if (qFuzzyCompare(amount, m_amount))
            return;
        m_amount = amount;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_amount <= 0.001)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Appearance::instance()->color(SystemColor::Blue);
        const QRectF line(kGlow, (height() - kMarkHeight) / 2, width() - 2 * kGlow, kMarkHeight);
        const qreal scale = kMarkStartScale + (1 - kMarkStartScale) * std::clamp(m_amount, 0.0, 1.2);
        const QRectF scaled(line.center().x() - line.width() * scale / 2, line.center().y() - line.height() * scale / 2,
            line.width() * scale, line.height() * scale);
        p.setOpacity(std::clamp(m_amount, 0.0, 1.0));
        Shadows::drawRoundedRect(p, scaled, scaled.height() / 2, ShadowStyle { withAlpha(accent, 0.8), 5, QPointF() });
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawPath(Drawing::capsule(scaled));
    }

private:
    qreal m_amount = 0;
};

// ---- Tile area -------------------------------------------------------------------------------

// Where the tiles stand. Its height follows from the number of folders alone; each time it is
// laid out anew or moves in the card, the card builds the tiles that came into sight.
class ThemeCardView::TileArea : public QWidget {
public:
    explicit TileArea(ThemeCardView* card)
        : QWidget(card)
        , m_card(card)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // After the layout has placed the tiles at the new size (it hears of the resize first).
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_card->realizeTiles();
    }
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        m_card->realizeTiles();
    }

private:
    ThemeCardView* m_card;
};

// ---- The card --------------------------------------------------------------------------------

ThemeCardView::ThemeCardView(AppModel* model, const Theme& theme, const QList<FolderItem>& folders, int index,
    TileGlider* glider, QWidget* parent, const std::optional<QRect>& sight)
    : QWidget(parent)
    , m_model(model)
    , m_theme(theme)
    , m_index(index)
    , m_glider(glider)
    , m_drop(model, theme, [this](std::optional<CardDropKind> kind) { setDropKind(kind); })
    , m_dropTarget(model, &m_drop)
    , m_foldersAmount(new AnimatedValue(this, 0, [this] { followDropAmounts(); }))
    , m_cardAmount(new AnimatedValue(this, 0, [this] { followDropAmounts(); }))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setAccessibleName(theme.name);

    auto* stack = new QVBoxLayout(this);
    const int margin = kPadding + kBleed;
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(kStackSpacing);
    m_header = new Header(this);
    m_rename = new ThemeNameEditor(model, m_header);
    connect(m_rename, &ThemeNameEditor::started, this, [this] {
        refreshHeader();
        m_header->followRenaming();
    });
    connect(m_rename, &ThemeNameEditor::ended, this, [this](const QPixmap& leavingField, const QRectF& where) {
        m_header->followRenaming(leavingField, where);
        refreshHeader();
    });
    stack->addWidget(m_header);
    m_tileArea = new TileArea(this);
    m_flow = new TileFlowLayout(kMinTileWidth, kTileSpacing, m_tileArea);
    m_flow->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_tileArea);
    m_empty = new EmptyState(this);
    stack->addWidget(m_empty);

    if (m_glider)
        m_glider->capture();
    m_folders = folders;
    m_sight = sight;
    rebuildTiles({});
    m_header->follow(std::nullopt);

    m_reveal = new RevealOnPresent(this, index, kRevealStagger, RevealOnPresent::Blur::On);
    m_reveal->setPresented(model->isPanelVisible());
    connect(model, &AppModel::isPanelVisibleChanged, this, [this] {
        m_reveal->setPresented(m_model->isPanelVisible());
        if (!m_model->isPanelVisible() && isRenaming())
            commitRename();
        if (!m_model->isPanelVisible())
            releaseHiddenPictures();
    });
    connect(model, &AppModel::undoableSortChanged, this, [this] {
        invalidateFace();
        refreshHeader();
    });
    connect(Appearance::instance(), &Appearance::changed, this, [this] {
        invalidateFace();
        refreshHeader();
    });
}

ThemeCardView::~ThemeCardView()
{
    // The mark belongs to the parent, which may be deleting its children right now.
    if (m_mark) {
        m_mark->hide();
        m_mark->deleteLater();
    }
    if (m_glider) {
        m_glider->capture();
        for (FolderTileView* tile : std::as_const(m_tiles))
            m_glider->remove(tile);
    }
}

void ThemeCardView::setContent(const Theme& theme, const QList<FolderItem>& folders, int index)
{
    if (m_glider)
        m_glider->capture();
    const bool faceChanged = theme.tint != m_theme.tint;
    const QList<FolderItem> old = std::exchange(m_folders, folders);
    m_theme = theme;
    m_index = index;
    m_drop.setTheme(theme);
    setAccessibleName(theme.name);
    rebuildTiles(old);
    if (faceChanged)
        invalidateFace();
    refreshHeader();
}

void ThemeCardView::rebuildTiles(const QList<FolderItem>& old)
{
    Q_UNUSED(old);
    // Each folder's place; a folder listed twice (a hand-edited library) shows at its first.
    m_places.clear();
    m_places.reserve(m_folders.size());
    for (int p = 0; p < m_folders.size(); ++p) {
        if (!m_places.contains(m_folders.at(p).id))
            m_places.insert(m_folders.at(p).id, p);
    }

    // Tiles of folders that left this card.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (m_places.contains(it.key())) {
            ++it;
            continue;
        }
        if (m_glider)
            m_glider->remove(*it);
        delete *it;
        it = m_tiles.erase(it);
    }
    while (QLayoutItem* item = m_flow->takeAt(0))
        delete item;
    m_flow->setSlots(int(m_folders.size()), FolderTileView::kTileSize.height());

    // The tiles kept follow their folders to their new places.
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        FolderTileView* tile = it.value();
        const int place = m_places.value(it.key());
        const FolderItem& folder = m_folders.at(place);
        if (tile->folder().path != folder.path && m_glider)
            m_glider->remove(tile);
        tile->setFolder(folder);
        tile->setTint(m_theme.tint);
        m_flow->addWidgetAt(tile, place);
        if (m_glider)
            m_glider->add(tile);
        tile->show();
    }
    realizeTiles();

    m_tileArea->setVisible(!m_folders.isEmpty());
    m_empty->setVisible(m_folders.isEmpty());
    // The stack caches its heights for width: they change with the tiles.
    m_flow->invalidate();
    m_tileArea->updateGeometry();
    layout()->invalidate();
    updateGeometry();
}

void ThemeCardView::setSight(const std::optional<QRect>& sight)
{
    if (sight == m_sight)
        return;
    m_sight = sight;
    realizeTiles();
}

bool ThemeCardView::holdsTile(const FolderTileView* tile) const
{
    // What the person is working with stays, in sight or not.
    return tile->isHovering() || tile->isPressed() || tile->isRenaming() || tile->ownsSpread()
        || m_model->drag().draggingFolderID() == tile->folder().id;
}

void ThemeCardView::realizeTiles()
{
    if (!m_flow)
        return;
    const int count = int(m_folders.size());
    std::pair<int, int> build { 0, count };
    std::pair<int, int> keep { 0, count };
    if (m_sight) {
        build = keep = { 0, 0 };
        if (!m_sight->isEmpty()) {
            const QRect part = m_sight->translated(-m_tileArea->pos());
            build = slotsWithin(part.top(), part.bottom() + 1);
            keep = slotsWithin(part.top() - kSightSlack, part.bottom() + 1 + kSightSlack);
        }
    }
    // Far out of sight: let go.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        const int place = m_places.value(it.key(), -1);
        FolderTileView* tile = *it;
        if ((place >= keep.first && place < keep.second) || holdsTile(tile)) {
            ++it;
            continue;
        }
        if (m_glider)
            m_glider->release(tile);
        m_flow->removeWidget(tile);
        delete tile;
        it = m_tiles.erase(it);
    }
    for (int p = build.first; p < build.second; ++p) {
        const FolderItem& folder = m_folders.at(p);
        if (m_tiles.contains(folder.id) || m_places.value(folder.id) != p)
            continue;
        auto* tile = new FolderTileView(m_model, folder, m_theme.tint, {}, m_index * kTileIndexStride + p, false, m_tileArea);
        m_flow->addWidgetAt(tile, p);
        m_tiles.insert(folder.id, tile);
        if (m_glider)
            m_glider->add(tile);
        tile->setGeometry(slotRect(p));
        tile->show();
    }
}

std::optional<QRect> ThemeCardView::tileRect(const QUuid& folderID) const
{
    const auto place = m_places.constFind(folderID);
    if (place == m_places.cend())
        return std::nullopt;
    return slotRect(*place).translated(m_tileArea->pos());
}

QRect ThemeCardView::slotRect(int place) const
{
    return TileFlowLayout::slotRect(m_tileArea->rect(), kMinTileWidth, kTileSpacing, int(m_folders.size()),
        FolderTileView::kTileSize.height(), place);
}

std::pair<int, int> ThemeCardView::slotsWithin(int top, int bottom) const
{
    return TileFlowLayout::slotsWithin(m_tileArea->rect(), kMinTileWidth, kTileSpacing, int(m_folders.size()),
        FolderTileView::kTileSize.height(), top, bottom);
}

QList<FolderTileView*> ThemeCardView::tiles() const
{
    QList<FolderTileView*> list;
    for (const FolderItem& folder : m_folders) {
        if (FolderTileView* tile = m_tiles.value(folder.id))
            list.append(tile);
    }
    return list;
}

FolderTileView* ThemeCardView::tile(const QUuid& folderID) const
{
    return m_tiles.value(folderID);
}

bool ThemeCardView::isNew() const
{
    const std::optional<SortReport> sort = m_model->undoableSort();
    return sort && sort->newThemeIDs.contains(m_theme.id);
}

QString ThemeCardView::badgeSymbol() const
{
    return ThemeBadge::displayedSymbol(m_theme.symbol);
}

bool ThemeCardView::hasHeightForWidth() const
{
    return true;
}

int ThemeCardView::heightForWidth(int width) const
{
    // Without tiles nothing in the stack depends on the width.
    if (!layout()->hasHeightForWidth())
        return layout()->totalSizeHint().height();
    return layout()->totalHeightForWidth(width);
}

QSize ThemeCardView::sizeHint() const
{
    const QSize hint = layout()->totalSizeHint();
    return QSize(hint.width(), heightForWidth(hint.width()));
}

QSize ThemeCardView::minimumSizeHint() const
{
    return layout()->totalMinimumSize();
}

QWidget* ThemeCardView::header() const
{
    return m_header;
}

QRectF ThemeCardView::nameRect() const
{
    return m_header->parts().name.translated(m_header->pos());
}

QRectF ThemeCardView::editButtonRect() const
{
    const QRectF edit = m_header->parts().edit;
    return edit.isEmpty() ? QRectF() : edit.translated(m_header->pos());
}

void ThemeCardView::refreshHeader()
{
    m_header->follow(AnimationContext::current());
    m_header->invalidate();
    update(m_header->geometry().adjusted(-8, -8, 8, 8));
    m_rename->place(m_header->parts().field.adjusted(-6, 0, 0, 0).toAlignedRect());
}

qreal ThemeCardView::renameAmount() const
{
    return m_header->renameAmount();
}

qreal ThemeCardView::headerHoverAmount() const
{
    return m_header->hoverAmount();
}

void ThemeCardView::setHoveringHeader(bool hovering)
{
    if (hovering == m_isHoveringHeader)
        return;
    m_isHoveringHeader = hovering;
    m_header->setHovering(hovering, isVisible());
}

// ---- Painting --------------------------------------------------------------------------------

qreal ThemeCardView::dropScale() const
{
    return 1 + (kDropScale - 1) * std::max(0.0, m_foldersAmount->value());
}

bool ThemeCardView::isDrawnScaled() const
{
    return m_scaleEffect && graphicsEffect() == m_scaleEffect.data();
}

QRectF ThemeCardView::faceRect() const
{
    const QRectF rest = QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed);
    if (isDrawnScaled())
        return rest;
    const qreal scale = dropScale();
    const QSizeF size(std::min(rest.width() * scale, qreal(width())), std::min(rest.height() * scale, qreal(height())));
    return QRectF(rest.center() - QPointF(size.width(), size.height()) / 2, size);
}

void ThemeCardView::applyDropScale()
{
    const bool scaled = m_foldersAmount->isAnimating() || std::abs(m_foldersAmount->value()) > 0.0005;
    if (scaled && !m_scaleEffect && !graphicsEffect()) {
        // The entrance draws the card through its own effect for its first moments; a drop then
        // grows the face alone.
        // The card, header and tiles with it, enlarged about its centre: a widget cannot scale
        // its children. They stay where they are for the pointer, which the 1.5 % moves by at
        // most a few pixels at the card's edge. Only what the device shows of the card is
        // drawn: a card of hundreds of folders is far taller.
        m_scaleEffect = new PoseEffect(
            this, [this](const QSizeF&) { return PoseEffect::Pose { 1, dropScale(), {}, 0 }; },
            PoseEffect::Picture::Device);
        m_scaleEffect->setReach(
            [](const QRectF& rect) {
                const qreal grow = kDropScale - 1;
                const qreal dx = std::ceil(rect.width() * grow / 2) + 1;
                const qreal dy = std::ceil(rect.height() * grow / 2) + 1;
                return rect.adjusted(-dx, -dy, dx, dy);
            },
            PoseEffect::Covers::Reach);
        setGraphicsEffect(m_scaleEffect);
    } else if (scaled && !m_scaleEffect && isVisible()) {
        // Once the entrance is over: its effect is deleted as it ends. One wait at a time,
        // however many frames ask.
        if (!m_scaleRetry) {
            m_scaleRetry = connect(
                graphicsEffect(), &QObject::destroyed, this,
                [this] {
                    m_scaleRetry = {};
                    applyDropScale();
                },
                Qt::QueuedConnection);
        }
    } else if (!scaled && isDrawnScaled()) {
        setGraphicsEffect(nullptr);
    }
    if (m_scaleEffect)
        m_scaleEffect->update();
}

void ThemeCardView::invalidateFace()
{
    m_face.clear();
    update();
}

void ThemeCardView::releaseHiddenPictures()
{
    // What was scrolled out of sight keeps no pictures while the panel is hidden: scrolling
    // through hundreds of folders would otherwise keep them all. What is in sight keeps them
    // for the next opening's first frame.
    if (Drawing::uncoveredPart(this).isEmpty())
        m_face.clear();
    for (FolderTileView* tile : std::as_const(m_tiles)) {
        if (Drawing::uncoveredPart(tile).isEmpty())
            tile->releasePictures();
    }
}

void ThemeCardView::paintFace(QPainter& p, const QRectF& r) const
{
    const bool dark = Appearance::instance()->isDark();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Drawing::continuousRoundedRect(r, kCornerRadius);
    const QColor tint = Appearance::tintColor(m_theme.tint, dark);
    // A faint white glass, over which the tint washes in from the top-leading corner and is
    // gone at (0.6, 0.7) of the card. Both in one fill: the tint over the white at the start,
    // the white alone at the end (gradients blend premultiplied, so every point between is
    // the same as the two fills one over the other). A card's face is large, and each fill of
    // it costs Qt's raster engine a round of hand-offs to its thread pool.
    const qreal glass = dark ? 0.055 : 0.38;
    const qreal washAlpha = dark ? 0.2 : 0.14;
    const qreal startAlpha = washAlpha + glass * (1 - washAlpha);
    const auto over = [&](qreal channel) { return (channel * washAlpha + glass * (1 - washAlpha)) / startAlpha; };
    QLinearGradient wash(r.topLeft(), QPointF(r.left() + 0.6 * r.width(), r.top() + 0.7 * r.height()));
    wash.setColorAt(0, QColor::fromRgbF(float(over(tint.redF())), float(over(tint.greenF())), float(over(tint.blueF())),
                           float(startAlpha)));
    wash.setColorAt(1, white(glass));
    p.fillPath(shape, wash);
    QLinearGradient rim(r.topLeft(), r.bottomLeft());
    rim.setColorAt(0, white(dark ? 0.16 : 0.7));
    rim.setColorAt(1, white(0.04));
    strokeInside(p, r, kCornerRadius, 0.75, rim);
    if (isNew()) {
        p.setOpacity(0.7);
        strokeInside(p, r, kCornerRadius, 1.5, IntelligenceGlow::paletteGradient(r.topLeft(), r.bottomRight()));
        p.setOpacity(1);
    }
}

bool ThemeCardView::cachesFace() const
{
    // A card of hundreds of folders would keep tens of megabytes (and past 32767 pixels no
    // picture can be made at all): such a card paints its face directly, only where exposed.
    return height() * devicePixelRatioF() <= kLargestCachedFace;
}

namespace {

// The key of a face picture that holds `part` of the card (in the card's coordinates); a null
// rectangle for the whole face.
CachedPicture::Key facePartKey(const QRect& part)
{
    return qHashMulti(0, part.x(), part.y(), part.width(), part.height());
}

} // namespace

QPixmap ThemeCardView::face() const
{
    const QSize size = QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed).size().toSize();
    return m_face.picture(size, devicePixelRatioF(), facePartKey(QRect()),
        [&](QPainter& p) { paintFace(p, QRectF(QPointF(), QSizeF(size))); });
}

void ThemeCardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF target = faceRect();
    const QRectF rest = QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed);
    if (!cachesFace()) {
        // Too tall to keep whole: the card keeps the part of its face in sight, which each
        // frame of the aurora behind repaints. Its gradient drawn afresh would be shared out
        // among Qt's paint threads at every frame; a copy stays on the GUI thread.
        const QRect inSight = Drawing::uncoveredPart(this);
        if (target != rest || !inSight.contains(event->rect())) {
            m_face.clear();
            painter.save();
            painter.setClipRect(event->rect());
            paintFace(painter, target);
            painter.restore();
        } else {
            const QPixmap& picture
                = m_face.picture(inSight.size(), devicePixelRatioF(), facePartKey(inSight), [&](QPainter& p) {
                      p.translate(-inSight.topLeft());
                      paintFace(p, target);
                  });
            painter.drawPixmap(inSight.topLeft(), picture);
        }
    } else if (const QPixmap picture = face(); target == rest) {
        painter.drawPixmap(rest.topLeft(), picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, picture, QRectF(QPointF(), picture.size()));
    }
    ThemeBadge::paint(painter, m_header->parts().badge.translated(m_header->pos()), badgeSymbol(), m_theme.tint);
    const qreal folders = std::clamp(m_foldersAmount->value(), 0.0, 1.0);
    if (folders > 0.001) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(folders);
        strokeInside(painter, target, kCornerRadius, 2, Appearance::instance()->tint(m_theme.tint));
    }
}

void ThemeCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_face.clear();
    placeInsertionMark();
}

// ---- Drop feedback ---------------------------------------------------------------------------

void ThemeCardView::setDropKind(const std::optional<CardDropKind>& kind)
{
    if (kind == m_dropKind)
        return;
    m_dropKind = kind;
    m_foldersAmount->animateTo(kind == CardDropKind::folders ? 1 : 0, Springs::dropKind);
    m_cardAmount->animateTo(kind == CardDropKind::card ? 1 : 0, Springs::dropKind);
    if (kind == CardDropKind::card && !m_mark && parentWidget()) {
        m_mark = new InsertionMark(parentWidget());
        m_mark->show();
    }
    followDropAmounts();
}

void ThemeCardView::followDropAmounts()
{
    applyCardOffset();
    applyDropScale();
    placeInsertionMark();
    update();
    if (!m_cardAmount->isAnimating() && !m_dropKind && m_mark)
        delete m_mark.data();
}

void ThemeCardView::applyCardOffset()
{
    const int offset = int(std::lround(kCardDropOffset * m_cardAmount->value()));
    if (offset == m_appliedOffset)
        return;
    m_movingSelf = true;
    move(m_home + QPoint(0, offset));
    m_movingSelf = false;
    m_appliedOffset = offset;
}

void ThemeCardView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_movingSelf)
        return;
    // The parent's layout placed the card: that is its home from now on.
    m_home = pos();
    if (m_appliedOffset != 0) {
        m_appliedOffset = 0;
        applyCardOffset();
    }
    placeInsertionMark();
}

void ThemeCardView::placeInsertionMark()
{
    if (!m_mark)
        return;
    const qreal amount = m_cardAmount->value();
    const int glow = InsertionMark::kGlow;
    const int top = y() - int(kMarkRise) - int(kMarkHeight / 2) - glow;
    m_mark->setGeometry(x() + kBleed - glow, top, width() - 2 * kBleed + 2 * glow, int(kMarkHeight) + 2 * glow);
    m_mark->setAmount(amount);
    m_mark->raise();
}

// ---- Drops -----------------------------------------------------------------------------------

void ThemeCardView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dropTarget.dragEnter(event);
}

void ThemeCardView::dragMoveEvent(QDragMoveEvent* event)
{
    m_dropTarget.dragMove(event);
}

void ThemeCardView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTarget.dragLeave();
}

void ThemeCardView::dropEvent(QDropEvent* event)
{
    m_dropTarget.drop(event);
}

void ThemeCardView::startDrag()
{
    m_model->dropController().startThemeDrag(m_theme.id);
    auto* drag = new QDrag(this);
    drag->setMimeData(DragSupport::themePayload(m_theme));
    const QPixmap picture = grab();
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(m_header->geometry().center());
    }
    DragSupport::runInternalDrag(drag, m_model);
}

// ---- Renaming --------------------------------------------------------------------------------

void ThemeCardView::startRename()
{
    if (!isInbox())
        m_rename->start(m_theme.id, m_theme.name, m_header->nameFont());
}

void ThemeCardView::commitRename()
{
    m_rename->commit();
}

void ThemeCardView::endRename()
{
    m_rename->cancel();
}

bool ThemeCardView::isInsideNameField(const QPointF& globalPosition) const
{
    return m_rename->keepsEditing(globalPosition);
}

void ThemeCardView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refreshHeader();
}

void ThemeCardView::openEditor()
{
    AnimationContext animation(Springs::cardEditor);
    m_model->setEditingThemeID(m_theme.id);
}

// ---- Menu ------------------------------------------------------------------------------------

QMenu* ThemeCardView::makeMenu(QWidget* parent)
{
    if (isInbox())
        return nullptr;
    auto* menu = new DestructiveAwareMenu(parent ? parent : this);
    const QPointer<ThemeCardView> self(this);
    const QUuid id = m_theme.id;
    AppModel* model = m_model;
    menu->addAction(tr("Add Folders…"), this, [model, id] { model->chooseFoldersToAdd(id); });
    menu->addSeparator();
    menu->addAction(tr("Rename"), this, [self] {
        if (self)
            self->startRename();
    });
    menu->addAction(tr("Edit Theme…"), this, [model, id] { model->setEditingThemeID(id); });
    const QColor iconColour = menu->palette().color(QPalette::Text);
    if (m_theme.isLocked) {
        QAction* unlock = menu->addAction(tr("Unlock Theme"), this, [model, id] {
            AnimationContext animation(Springs::cardLock);
            model->setThemeLocked(id, false);
        });
        unlock->setIcon(QIcon(Symbols::pixmap(QStringLiteral("lock.open"), iconColour, 13, devicePixelRatioF())));
    } else {
        QAction* lock = menu->addAction(tr("Lock Theme"), this, [model, id] {
            AnimationContext animation(Springs::cardLock);
            model->setThemeLocked(id, true);
        });
        lock->setIcon(QIcon(Symbols::pixmap(QStringLiteral("lock"), iconColour, 13, devicePixelRatioF())));
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(tr("Delete Theme"), this, [model, id] {
        AnimationContext animation(Springs::cardDeletion);
        model->deleteTheme(id);
    });
    remove->setProperty(DestructiveAwareMenu::destructiveProperty, true);
    return menu;
}

void ThemeCardView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu();
    if (!menu) {
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
