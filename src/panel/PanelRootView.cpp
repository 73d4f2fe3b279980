#include "panel/PanelRootView.h"

#include "kit/AnimatedValue.h"
#include "kit/Appearance.h"
#include "kit/Drawing.h"
#include "kit/Opacity.h"
#include "library/FolderStore.h"
#include "model/AnimationContext.h"
#include "model/AppModel.h"
#include "model/HotKeyCenter.h"
#include "model/Springs.h"
#include "panel/AliasSuggestionBanner.h"
#include "panel/BannerCard.h"
#include "panel/ColumnEndZones.h"
#include "panel/BottomFade.h"
#include "panel/DropHighlight.h"
#include "panel/EmptyStateView.h"
#include "panel/GettingStartedBanner.h"
#include "panel/OnboardingView.h"
#include "panel/PanelFooter.h"
#include "panel/PanelHeader.h"
#include "panel/PanelScrollBar.h"
#include "panel/SearchResultsView.h"
#include "panel/SortUndoBanner.h"
#include "panel/SuggestionsRow.h"
#include "panel/ThemeColumnsView.h"
#include "panel/ViewTransitions.h"
#include "platform/MotionPreference.h"
#include "tiles/AuroraBackground.h"
#include "tiles/FolderSpread.h"
#include "tiles/FolderTileView.h"
#include "tiles/Homonyms.h"
#include "tiles/IntelligenceGlow.h"
#include "tiles/SpreadSources.h"
#include "tiles/ThemeEditorOverlay.h"
#include "tiles/TileGlider.h"
#include "tiles/TileLiftLayer.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>


namespace {


// A widget of its own behind a margin, so that hiding the widget hides its margin too.
QWidget* padded(QWidget* content, const QMargins& margins, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setAttribute(Qt::WA_NoSystemBackground);
    box->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

} // namespace

// The column blurred, drawn in its place while a theme is being edited and no editor draws it.
class PanelRootView::BlurCover : public QWidget {
public:
    explicit BlurCover(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void setSnapshot(const QImage& snapshot)
    {
        m_blurred = snapshot;
        if (!m_blurred.isNull())
            Drawing::blur(m_blurred, Drawing::sigmaForRadius(kEditingBlurRadius) * m_blurred.devicePixelRatio());
        update();
    }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_blurred.isNull() || m_opacity <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(std::min<qreal>(1, m_opacity));
        painter.drawImage(0, 0, m_blurred);
    }

private:
    QImage m_blurred;
    qreal m_opacity = 1;
};

// ---- The rules ----

PanelRootView::MainArea PanelRootView::mainArea(bool hasCompletedOnboarding, bool hasFolders, bool hasThemes)
{
    if (!hasCompletedOnboarding && !hasFolders)
        return MainArea::onboarding;
    if (hasFolders || hasThemes)
        return MainArea::board;
    return MainArea::emptyState;
}

bool PanelRootView::showsHeaderAndFooter(bool hasCompletedOnboarding, bool hasFolders)
{
    return hasCompletedOnboarding || hasFolders;
}

QList<QColor> PanelRootView::auroraTints(const QList<Theme>& themes, bool dark)
{
    if (themes.isEmpty()) {
        return { Appearance::systemColor(SystemColor::Blue, dark), Appearance::systemColor(SystemColor::Purple, dark),
            Appearance::systemColor(SystemColor::Teal, dark), Appearance::systemColor(SystemColor::Pink, dark) };
    }
    QList<Theme> sorted = themes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Theme& a, const Theme& b) { return a.order < b.order; });
    QList<QColor> tints;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, sorted.size()); ++i)
        tints.append(Appearance::tintColor(sorted[i].tint, dark));
    return tints;
}

bool PanelRootView::showsDropHighlight(bool isDropTarget, bool draggingFolder, bool columnTargeted)
{
    return isDropTarget && !draggingFolder && !columnTargeted;
}

double PanelRootView::overflow(double contentHeight, double topInset, double bottomInset, double containerHeight)
{
    return contentHeight + topInset + bottomInset - containerHeight;
}

bool PanelRootView::hasMoreBelow(double contentHeight, double bottomInset, double visibleMaxY)
{
    return contentHeight + bottomInset - visibleMaxY > kMoreBelowThreshold;
}

// ---- Building ----

PanelRootView::PanelRootView(AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_columnEnds(new ColumnEndZones(this))
    , m_drop(model, m_columnEnds)
    , m_dropTarget(model, &m_drop)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);
    m_tileSpace = new TileGlider(this);

    m_aurora = new AuroraBackground(this);

    m_column = new QWidget(this);
    m_column->setAttribute(Qt::WA_NoSystemBackground);
    m_column->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PanelHeader(model);
    // The header keeps a margin of its own round its glass for the glass's soft shadows: that
    // margin lies inside the padding, so the capsule stands 18 from the sides like the cards,
    // 16 below the top and 10 above the scroll view.
    const int shadows = PanelHeader::kShadowRoom;
    m_headerBox = padded(m_header, QMargins(18, 16, 18, 10) - QMargins(shadows, shadows, shadows, shadows), m_column);
    column->addWidget(m_headerBox);
    m_main = new QWidget(m_column);
    m_main->setAttribute(Qt::WA_NoSystemBackground);
    m_main->setFocusPolicy(Qt::NoFocus);
    auto* main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    column->addWidget(m_main, 1);
    m_footer = new PanelFooter(model);
    m_footerBox = padded(m_footer, QMargins(20, 10, 20, 10), m_column);
    column->addWidget(m_footerBox);
    buildScrollContent();
    main->addWidget(m_scroll);
    setFocusProxy(m_header->searchField());

    m_spread = new FolderSpread(model, this);
    m_cover = new BlurCover(this);
    m_columnOpacity = new AnimatedValue(this, 1, [this] {
        const qreal opacity = m_columnOpacity->value();
        Opacity::apply(m_column, opacity);
        Opacity::apply(m_spread, opacity);
        m_cover->setOpacity(1 - opacity);
    });
    // The board fading in as the first run ends; a fade that is seen with motion reduced too.
    m_boardOpacity = new AnimatedValue(this, 1, [this] { Opacity::apply(m_scroll, m_boardOpacity->value()); });
    m_boardOpacity->setMovesWhenMotionReduced(true);
    m_highlight = new DropHighlight(this);
    m_glow = new IntelligenceGlow(this);
    m_glow->setCornerRadius(kCornerRadius);

    m_drop.targetedChanged = [this](bool targeted) { setDropTarget(targeted); };

    FolderStore& store = model->store();
    connect(&store, &FolderStore::foldersChanged, this, [this] {
        updateMainArea();
        updateAlias();
        installHomonyms();
        updateSpreadSource();
    });
    connect(&store, &FolderStore::themesChanged, this, [this] {
        updateMainArea();
        updateAurora();
        updateEditor();
    });
    connect(&store, &FolderStore::hasCompletedOnboardingChanged, this, &PanelRootView::updateMainArea);
    connect(model, &AppModel::isSearchingChanged, this, &PanelRootView::updateSections);
    connect(model, &AppModel::undoableSortChanged, this, &PanelRootView::updateSections);
    connect(model, &AppModel::isTourActiveChanged, this, &PanelRootView::updateSections);
    connect(&model->onboarding(), &OnboardingState::suggestionsChanged, this, [this] {
        updateSections();
        installHomonyms();
    });
    connect(model, &AppModel::aliasSuggestionChanged, this, &PanelRootView::updateAlias);
    for (auto signal : { &SearchState::searchResultsChanged, &SearchState::intelligenceResultsChanged,
             &SearchState::diskResultsChanged })
        connect(&model->search(), signal, this, &PanelRootView::installHomonyms);
    connect(model, &AppModel::isPanelVisibleChanged, this, &PanelRootView::updateAurora);
    connect(&model->sorting(), &SortState::isSortingChanged, this, &PanelRootView::updateGlow);
    connect(&model->search(), &SearchState::isIntelligenceSearchingChanged, this, &PanelRootView::updateGlow);
    connect(&model->drag(), &DragState::draggingFolderIDChanged, this, &PanelRootView::updateHighlight);
    connect(&model->drag(), &DragState::columnDropTargetChanged, this, &PanelRootView::updateHighlight);
    connect(&model->spreading(), &SpreadState::spreadChanged, this, &PanelRootView::updateSpreadSource);
    connect(SpreadSources::instance(), &SpreadSources::changed, this, &PanelRootView::updateSpreadSource);
    connect(model, &AppModel::editingThemeIDChanged, this, &PanelRootView::updateEditor);
    connect(Appearance::instance(), &Appearance::changed, this, &PanelRootView::updateAurora);

    updateMainArea();
    updateSections();
    updateAlias();
    updateAurora();
    updateGlow();
    installHomonyms();
    layoutLayers();
}

PanelRootView::~PanelRootView()
{
    // The views go before the delegate's binding to this root does.
    m_drop.targetedChanged = nullptr;
    delete m_editor.data();
    // The scroll area dies inside the column: its viewport's last events must not reach the
    // filter, which asks the half-destroyed scroll area for its viewport.
    m_content->removeEventFilter(this);
    m_scroll->viewport()->removeEventFilter(this);
    delete m_column;
}

void PanelRootView::buildScrollContent()
{
    m_scroll = new QScrollArea(m_main);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // A focus change would repaint the whole board; the search field keeps the keyboard.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setAttribute(Qt::WA_NoSystemBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->setAttribute(Qt::WA_NoSystemBackground);
    m_scroll->setVerticalScrollBar(new PanelScrollBar);
    m_scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    m_content = new QWidget;
    m_content->setAttribute(Qt::WA_NoSystemBackground);
    m_content->setAutoFillBackground(false);
    m_content->setFocusPolicy(Qt::NoFocus);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(18, kTopContentMargin, 18, 8);
    stack->setSpacing(16);

    m_sortBanner = new SortUndoBanner(m_model, m_content);
    stack->addWidget(m_sortBanner);
    m_tourBanner = new GettingStartedBanner(m_model, m_content);
    stack->addWidget(m_tourBanner);
    // The alias banner, when there is one, goes in at index 2.
    m_results = new SearchResultsView(m_model, m_content);
    stack->addWidget(m_results);
    // Shown while a search is active (updateSections).
    m_results->hide();

    m_boardGroup = new QWidget(m_content);
    // The tiles made below take the homonyms' map as they are made: it is worked out from
    // the library as loaded before the first of them.
    Homonyms::install(m_boardGroup, m_model->suggestionHomonyms());
    m_boardGroup->setAttribute(Qt::WA_NoSystemBackground);
    m_boardGroup->setFocusPolicy(Qt::NoFocus);
    auto* group = new QVBoxLayout(m_boardGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(16);
    m_suggestions = new SuggestionsRow(m_model, m_boardGroup);
    group->addWidget(m_suggestions);
    m_board = new ThemeColumnsView(m_model, m_tileSpace, m_columnEnds, m_boardGroup);
    group->addWidget(m_board);
    stack->addWidget(m_boardGroup);
    stack->addStretch(1);
    m_scroll->setWidget(m_content);
    // setWidget() turns the background filling on: the glass and the aurora show through.
    m_content->setAutoFillBackground(false);
    // Above the cards and results: where a hovered tile draws beyond its rectangle.
    new TileLiftLayer(m_content);

    m_fade = new BottomFade(m_aurora, m_scroll);

    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        scheduleMeasure();
        updateSpreadSource();
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &PanelRootView::scheduleMeasure);
}

// ---- What shows ----

namespace {

// The header slides down from the panel's top edge as it fades in; the footer only fades.
const ViewTransitions::Pose headerAway { 0, 1, {}, { 0, -1 } };
const ViewTransitions::Pose faded { 0, 1, {}, {} };

QString pathKey(const QString& path)
{
    return QDir::cleanPath(path);
}

// How long after the first-run screen starts leaving the board comes in: once all but a twentieth of the
// screen have faded (with motion reduced it leaves on the plain fade).
double boardDelay(bool reduced)
{
    const Spring leaving = reduced ? Springs::fade : Springs::firstRunLeaves;
    double elapsed = 0;
    while (leaving.value(elapsed) < 0.95 && elapsed < leaving.settlingDuration())
        elapsed += 1.0 / 240;
    return elapsed;
}

} // namespace

void PanelRootView::updateMainArea()
{
    if (!m_model)
        return;
    const FolderStore& store = m_model->store();
    const MainArea area
        = mainArea(store.hasCompletedOnboarding(), !store.folders().isEmpty(), !store.themes().isEmpty());
    auto* layout = static_cast<QVBoxLayout*>(m_main->layout());
    const Spring spring = AnimationContext::current().value_or(Springs::contentSettle);
    const bool seen = isVisible();
    // How long the header and footer wait before they come in.
    double chromeDelay = 0;

    if (m_empty && area != MainArea::emptyState) {
        // A click already on its way must not empty a library that just got folders.
        m_empty->disarm();
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    if (m_onboarding && area != MainArea::onboarding) {
        if (seen && m_onboarding->isVisible()) {
            // The folders picked glide from their tiles into the cards that now hold them (once
            // the cards are made); the rest of the first-run screen fades out.
            QList<std::pair<QString, QWidget*>> picked;
            for (CandidateTile* tile : m_onboarding->tiles()) {
                if (tile->isSelected() && !MotionPreference::instance()->reduceMotion())
                    picked.append({ pathKey(tile->candidate().url.toLocalFile()), tile });
            }
            m_onboardingPlaces = m_tileSpace->places(picked);
            m_onboardingSpring = spring;
            // Each picked tile that will fly leaves the screen's picture, its look kept for the flight.
            for (CandidateTile* tile : m_onboarding->tiles()) {
                const QString path = pathKey(tile->candidate().url.toLocalFile());
                if (!m_onboardingPlaces.contains(path))
                    continue;
                m_onboardingLooks.insert(path, TileGlider::lookOf(tile, tile->nameTop()));
                tile->setVisible(false);
            }
            // The rest of the first-run screen fades out where it stands, under the column (the
            // main area shrinks for the header and footer that come in), and quickly; the board,
            // header and footer fade in only once it has nearly gone, so that no text of the
            // screen shows through the banner, cards and hints. The picked folders fly meanwhile.
            const bool reduced = MotionPreference::instance()->reduceMotion();
            QWidget* picture = ViewTransitions::leave(
                m_onboarding, faded, Springs::firstRunLeaves, ViewTransitions::WhenReduced::Fades, this);
            if (picture) {
                picture->stackUnder(m_column);
                m_boardOpacity->jumpTo(0);
                m_boardOpacity->animateTo(1, reduced ? Springs::fade : spring, boardDelay(reduced));
                chromeDelay = boardDelay(reduced);
            }
            if (!m_onboardingPlaces.isEmpty())
                QMetaObject::invokeMethod(this, &PanelRootView::glideFromOnboarding, Qt::QueuedConnection);
        }
        m_onboarding->hide();
        m_onboarding->deleteLater();
        m_onboarding = nullptr;
    }
    if (area == MainArea::onboarding && !m_onboarding) {
        m_onboarding = new OnboardingView(m_model, m_main);
        m_onboarding->setAurora(m_aurora);
        layout->addWidget(m_onboarding);
        m_onboarding->show();
    }
    if (area == MainArea::emptyState && !m_empty) {
        m_empty = new EmptyStateView(m_model, m_main);
        layout->addWidget(m_empty);
        m_empty->show();
    }
    const bool wasBoard = m_mainArea == MainArea::board;
    m_mainArea = area;
    m_scroll->setVisible(area == MainArea::board);
    const bool chrome = showsHeaderAndFooter(store.hasCompletedOnboarding(), !store.folders().isEmpty());
    const bool hadChrome = !m_headerBox->isHidden();
    if (hadChrome && !chrome && seen) {
        ViewTransitions::leave(m_headerBox, headerAway, spring, ViewTransitions::WhenReduced::Fades);
        ViewTransitions::leave(m_footerBox, faded, spring, ViewTransitions::WhenReduced::Fades);
    }
    m_headerBox->setVisible(chrome);
    m_footerBox->setVisible(chrome);
    if (!hadChrome && chrome && seen) {
        // Laid out first, so that each comes in to where it will stay.
        m_column->layout()->activate();
        ViewTransitions::enter(m_headerBox, headerAway, spring, ViewTransitions::WhenReduced::Fades, chromeDelay);
        ViewTransitions::enter(m_footerBox, faded, spring, ViewTransitions::WhenReduced::Fades, chromeDelay);
    }
    if (area == MainArea::onboarding && m_onboarding)
        m_onboarding->setFocus();
    else if (!wasBoard && area != MainArea::onboarding && isVisible())
        m_header->searchField()->setFocus();
    scheduleMeasure();
}

void PanelRootView::glideFromOnboarding()
{
    const QHash<QString, QRectF> places = std::exchange(m_onboardingPlaces, {});
    const QHash<QString, TileGlider::Look> looks = std::exchange(m_onboardingLooks, {});
    const Spring spring = std::exchange(m_onboardingSpring, std::nullopt).value_or(Springs::contentSettle);
    if (places.isEmpty() || m_mainArea != MainArea::board)
        return;
    // The cards of the new library first, laid out; then their own entrance, which ours replaces
    // for the folders that come from the first run.
    QCoreApplication::sendPostedEvents(m_board, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_tileSpace->settle();
    // Only between places in sight of the board: a tile whose place lies below its visible part
    // (on the first-run screen or in its card) would fly out over the footer and past the
    // panel's edge. The grid and the card differ in shape, so their tiles are kept apart on the
    // way; those that cannot glide clear of the others come in where they stand.
    const QRectF visible(
        QPointF(m_scroll->viewport()->mapTo(this, QPoint(0, 0))), QSizeF(m_scroll->viewport()->size()));
    QList<std::pair<QString, FolderTileView*>> arriving;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        if (FolderTileView* tile = m_tileSpace->tile(it.key()))
            arriving.append({ it.key(), tile });
    }
    m_tileSpace->glideApart(places, arriving, spring, looks, visible);
}

QHash<QString, QRectF> PanelRootView::inSight(const QHash<QString, QRectF>& places) const
{
    const QRectF visible(QPointF(m_scroll->viewport()->mapTo(this, QPoint(0, 0))), QSizeF(m_scroll->viewport()->size()));
    QHash<QString, QRectF> seen;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        if (visible.intersects(it.value()))
            seen.insert(it.key(), it.value());
    }
    return seen;
}

void PanelRootView::updateSections()
{
    if (!m_model)
        return;
    const bool searching = m_model->isSearching();
    m_sortBanner->setVisible(m_model->undoableSort().has_value() && !searching);
    // The sort report comes and goes by itself; the tour banner slides in and out here.
    const bool showsTour = m_model->isTourActive() && !searching;
    if (showsTour == m_tourBanner->isHidden()) {
        if (!showsTour && isVisible())
            BannerCard::leaveToTop(m_tourBanner);
        m_tourBanner->setVisible(showsTour);
        if (showsTour && isVisible())
            BannerCard::enterFromTop(m_tourBanner);
    }
    if (searching != m_searching) {
        if (searching && isVisible()) {
            // The model finds the results right after it says a search started: the board gives
            // way once they are there, so that their tiles have places to glide to.
            if (!m_switchPending) {
                m_switchPending = true;
                QMetaObject::invokeMethod(
                    this, [this] {
                        m_switchPending = false;
                        if (m_model && m_model->isSearching() != m_searching)
                            switchSearch(m_model->isSearching());
                    },
                    Qt::QueuedConnection);
            }
        } else {
            switchSearch(searching);
        }
    }
    m_suggestions->setVisible(!m_model->onboarding().suggestions().isEmpty());
    installHomonyms();
    scheduleMeasure();
}

void PanelRootView::switchSearch(bool searching)
{
    m_searching = searching;
    QWidget* leaving = searching ? m_boardGroup : m_results;
    QWidget* coming = searching ? m_results : m_boardGroup;
    const bool seen = isVisible() && leaving->isVisible();
    const bool glides = seen && !MotionPreference::instance()->reduceMotion();

    // The folders both show, by path: the tile that goes and the tile that comes.
    QList<std::pair<QString, QWidget*>> sources;
    QList<std::pair<QString, FolderTileView*>> targets;
    if (glides) {
        for (FolderTileView* result : m_results->localTiles()) {
            FolderTileView* card = result ? m_tileSpace->tile(result->folder().path) : nullptr;
            if (!card)
                continue;
            const QString path = result->folder().path;
            sources.append({ path, searching ? card : result });
            targets.append({ path, searching ? result : card });
        }
    }
    const QHash<QString, QRectF> from = inSight(m_tileSpace->places(sources));
    if (seen) {
        // What goes leaves as a picture, without the tiles that glide out of it.
        QList<QWidget*> lifted;
        for (const auto& [path, tile] : std::as_const(sources)) {
            if (from.contains(path) && !tile->isHidden()) {
                tile->hide();
                lifted.append(tile);
            }
        }
        ViewTransitions::leave(leaving, faded, Springs::contentStack, ViewTransitions::WhenReduced::Fades);
        for (QWidget* tile : std::as_const(lifted))
            tile->show();
    }
    leaving->setVisible(false);
    coming->setVisible(true);
    if (!seen)
        return;
    m_content->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The view that comes is there at once, under the picture of the one that goes as it fades:
    // an entrance of its own would first take a picture of all of it (a board of 200 folders).
    // Only tiles seen at both ends: one from far down the board would fly across the header.
    QList<std::pair<QString, QWidget*>> arriving;
    for (const auto& [path, tile] : std::as_const(targets))
        arriving.append({ path, tile });
    const QHash<QString, QRectF> toSeen = inSight(m_tileSpace->places(arriving));
    QList<std::pair<QString, FolderTileView*>> seenTargets;
    for (const auto& [path, tile] : std::as_const(targets)) {
        if (from.contains(path) && toSeen.contains(path))
            seenTargets.append({ path, tile });
    }
    m_tileSpace->glideFrom(from, seenTargets, Springs::contentStack);
}

void PanelRootView::updateAlias()
{
    if (!m_model)
        return;
    const std::optional<AppModel::AliasSuggestion> proposal = m_model->aliasSuggestion();
    std::optional<FolderItem> folder;
    if (proposal)
        folder = m_model->store().folder(proposal->folderID);
    const bool same = m_aliasBanner && folder && m_aliasBanner->property("folderID").toUuid() == folder->id
        && m_aliasBanner->property("name").toString() == proposal->name;
    if (same)
        return;
    if (m_aliasBanner && isVisible())
        BannerCard::leaveToTop(m_aliasBanner);
    delete m_aliasBanner.data();
    if (!folder)
        return;
    auto* banner = new AliasSuggestionBanner(m_model, *folder, proposal->name, m_content);
    banner->setProperty("folderID", folder->id);
    banner->setProperty("name", proposal->name);
    static_cast<QVBoxLayout*>(m_content->layout())->insertWidget(2, banner);
    banner->show();
    if (isVisible())
        BannerCard::enterFromTop(banner);
    m_aliasBanner = banner;
    scheduleMeasure();
}

void PanelRootView::installHomonyms()
{
    if (!m_model)
        return;
    if (m_model->isSearching())
        Homonyms::install(m_results, m_model->searchController().homonyms());
    else
        Homonyms::install(m_boardGroup, m_model->suggestionHomonyms());
}

void PanelRootView::updateAurora()
{
    if (!m_model)
        return;
    m_aurora->setTints(auroraTints(m_model->store().themes(), Appearance::instance()->isDark()));
    m_aurora->setActive(m_model->isPanelVisible());
}

void PanelRootView::updateGlow()
{
    if (m_model)
        m_glow->setActive(m_model->sorting().isSorting() || m_model->search().isIntelligenceSearching());
}

void PanelRootView::setDropTarget(bool targeted)
{
    if (m_isDropTarget == targeted)
        return;
    m_isDropTarget = targeted;
    updateHighlight();
}

void PanelRootView::updateHighlight()
{
    if (!m_model)
        return;
    m_highlight->setShown(showsDropHighlight(m_isDropTarget, m_model->drag().draggingFolderID().has_value(),
        m_model->drag().columnDropTarget().has_value()));
}

void PanelRootView::updateSpreadSource()
{
    if (!m_model)
        return;
    std::optional<FolderSpread::Source> source;
    const std::optional<SpreadSources::Source> current = SpreadSources::instance()->current();
    const std::optional<AppModel::Spread>& spread = m_model->spreading().spread();
    if (current && current->tile && spread && m_model->store().folder(spread->folderID)) {
        FolderTileView* tile = current->tile;
        if (isAncestorOf(tile)) {
            // The spread is a layer beside the column, not one of the tile's parents: map through the root.
            const QPointF origin = m_spread->mapFrom(this, tile->mapTo(this, QPoint(0, 0)));
            source = FolderSpread::Source { QRectF(origin, QSizeF(tile->size())), current->tint,
                tile->glyphFrame().translated(origin) };
        }
    }
    m_spread->setSource(source);
}

bool PanelRootView::isColumnInert() const
{
    return m_column->testAttribute(Qt::WA_TransparentForMouseEvents);
}

QImage PanelRootView::snapshotColumn()
{
    const qreal ratio = devicePixelRatioF();
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The fade is the glass colour laid over the content: blurred, it would show as a band.
    const bool fading = m_fade->isVisible();
    m_fade->hide();
    m_column->render(&painter, m_column->pos(), QRegion(), QWidget::DrawChildren);
    m_fade->setVisible(fading);
    if (m_spread->isVisible())
        m_spread->render(&painter, m_spread->pos(), QRegion(), QWidget::DrawChildren);
    return image;
}

void PanelRootView::updateEditor()
{
    if (!m_model)
        return;
    const std::optional<QUuid> id = m_model->editingThemeID();
    const bool editing = id.has_value();
    const bool wasEditing = isColumnInert();
    QImage snapshot;
    if (editing && !wasEditing) {
        // A drop that opens the editor changed the board a moment ago: the board is rebuilt and
        // laid out before its picture is taken, so the editor's backdrop never shows it half made.
        QCoreApplication::sendPostedEvents(m_board, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        snapshot = snapshotColumn();
        m_cover->setSnapshot(snapshot);
    }
    // Blurred and inert while a theme is being edited, whether or not the theme still exists.
    // The spread needs nothing: it lets the pointer through everywhere (its plate's own
    // sibling takes it), and the editor lies above that.
    m_column->setAttribute(Qt::WA_TransparentForMouseEvents, editing);
    m_columnOpacity->animateTo(editing ? 0 : 1, Springs::editing);

    std::optional<Theme> theme;
    if (id)
        theme = m_model->store().theme(*id);
    if (m_editor && (!theme || m_editorTheme != id)) {
        auto* leaving = static_cast<ThemeEditorOverlay*>(m_editor.data());
        m_editor = nullptr;
        m_editorTheme.reset();
        connect(leaving, &ThemeEditorOverlay::exitFinished, leaving, &QObject::deleteLater);
        leaving->playExit();
    }
    if (theme && !m_editor) {
        if (snapshot.isNull())
            snapshot = snapshotColumn();
        auto* editor = new ThemeEditorOverlay(m_model, *theme, this);
        editor->setBackdrop(snapshot);
        editor->setGeometry(rect());
        m_editor = editor;
        m_editorTheme = id;
        editor->show();
        layoutLayers();
        editor->playEntrance();
    }
    // Without an editor (its theme is gone) the blurred column is drawn here.
    m_cover->setVisible(editing && !m_editor);
    layoutLayers();
}

// ---- Geometry ----

void PanelRootView::layoutLayers()
{
    const QRect all = rect();
    // The aurora and the editor's dimming reach the edges; they are cut to the panel's shape.
    const QRegion shape(Drawing::continuousRoundedRect(QRectF(all), kCornerRadius).toFillPolygon().toPolygon());
    m_aurora->setGeometry(all);
    m_aurora->setShape(shape);
    m_column->setGeometry(all);
    m_spread->setGeometry(all);
    m_cover->setGeometry(all);
    if (m_editor) {
        m_editor->setGeometry(all);
        m_editor->setMask(shape);
    }
    m_highlight->setGeometry(all);
    m_glow->setGeometry(all);

    m_aurora->lower();
    m_column->raise();
    m_spread->raiseWithPlate();
    m_cover->raise();
    if (m_editor)
        m_editor->raise();
    m_highlight->raise();
    m_glow->raise();

    const QRect viewport = m_scroll->viewport()->geometry();
    m_fade->setGeometry(viewport.left(), viewport.bottom() + 1 - kBottomFade, viewport.width(), kBottomFade);
    m_fade->raise();
}

void PanelRootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
    scheduleMeasure();
}

void PanelRootView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The pointer is out of the panel: a spread opened by resting on a tile goes back, whatever
    // hover events the tile itself got (a menu or a name field may have taken them). A spread
    // opened from the keyboard stays.
    if (!m_model || rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    const std::optional<AppModel::Spread>& spread = m_model->spreading().spread();
    if (spread && !spread->isHeld && m_model->spreading().isSpreadOut())
        m_model->spreadController().close(SpreadController::Close::afterItemsReturn);
}

void PanelRootView::scheduleMeasure()
{
    if (m_measurePending)
        return;
    m_measurePending = true;
    QMetaObject::invokeMethod(
        this, [this] {
            if (m_measurePending)
                measureScroll();
        },
        Qt::QueuedConnection);
}

void PanelRootView::measureScroll()
{
    m_measurePending = false;
    if (!m_model)
        return;
    QWidget* viewport = m_scroll->viewport();
    const QRect viewportRect = viewport->geometry();
    m_fade->setGeometry(viewportRect.left(), viewportRect.bottom() + 1 - kBottomFade, viewportRect.width(), kBottomFade);
    if (m_mainArea != MainArea::board)
        return;
    m_columnEnds->setViewport(QRectF(QPointF(viewport->mapTo(this, QPoint(0, 0))), QSizeF(viewport->size())));

    const int width = viewport->width();
    const int natural = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    // The content's own height, without the inset above it.
    const double content = natural - kTopContentMargin;
    const double height = viewport->height();
    const double over = overflow(content, kTopContentMargin, kBottomContentMargin, height);
    if (!m_overflow || *m_overflow != over) {
        m_overflow = over;
        // During a search the panel keeps its height while results come and go.
        if (!m_model->isSearching())
            m_model->cardsOverflowChanged(over);
    }
    // The visible part in the content's coordinates (the inset lies above 0).
    const double visibleMaxY = m_scroll->verticalScrollBar()->value() + height - kTopContentMargin;
    const bool more = hasMoreBelow(content, kBottomContentMargin, visibleMaxY);
    if (more != m_hasMoreBelow) {
        m_hasMoreBelow = more;
        m_fade->setOn(more);
    }
}

OnboardingView* PanelRootView::onboarding() const
{
    return m_onboarding;
}

EmptyStateView* PanelRootView::emptyState() const
{
    return m_empty;
}

AliasSuggestionBanner* PanelRootView::aliasBanner() const
{
    return m_aliasBanner;
}

qreal PanelRootView::bottomFadeAmount() const
{
    return m_fade->amount();
}

bool PanelRootView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content || watched == m_scroll->viewport()) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            scheduleMeasure();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Drops ----

void PanelRootView::dragEnterEvent(QDragEnterEvent* event)
{
    m_dropTarget.dragEnter(event);
}

void PanelRootView::dragMoveEvent(QDragMoveEvent* event)
{
    m_dropTarget.dragMove(event);
}

void PanelRootView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropTarget.dragLeave();
    event->accept();
}

void PanelRootView::dropEvent(QDropEvent* event)
{
    m_dropTarget.drop(event);
}
