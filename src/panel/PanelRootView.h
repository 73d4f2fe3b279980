#pragma once

#include "library/Theme.h"
#include "model/DropTarget.h"
#include "model/Spring.h"
#include "panel/BottomFade.h"
#include "panel/PanelDropDelegate.h"
#include "tiles/TileGlider.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class AliasSuggestionBanner;
class AppModel;
class AuroraBackground;
class DropHighlight;
class EmptyStateView;
class FolderSpread;
class GettingStartedBanner;
class IntelligenceGlow;
class OnboardingView;
class PanelFooter;
class PanelHeader;
class QScrollArea;
class SearchResultsView;
class SortUndoBanner;
class AnimatedValue;
class SuggestionsRow;
class ThemeColumnsView;
class ColumnEndZones;

// The content of the floating panel. From back to front: the aurora; the column of header,
// main area and footer, with the spread over it; the theme editor; the drop highlight; the busy
// glow — all cut to the panel's rounded shape. The main area is the onboarding view on a first
// run, the scroll view of banners, suggestions and theme columns (or the search results) once
// there is a library, and the empty state when there is none.
//
// It owns no data: it reads the model, picks what to show and places the views that show it.
// Its own coordinates are the ones drops and column ends are measured in. It is the panel-wide
// drop target (PanelDropDelegate decides), records where the scroll view is for the drops, and
// reports to the panel window how much the cards overflow, so that it fits its height to them,
// except during a search, so that the panel keeps its height while results come and go.
class PanelRootView : public QWidget {
    Q_OBJECT
public:
    enum class MainArea { onboarding, board, emptyState };

    static constexpr qreal kCornerRadius = 30;
    static constexpr int kBottomFade = BottomFade::kHeight;
    static constexpr qreal kMoreBelowThreshold = 2;
    static constexpr int kTopContentMargin = 6;
    static constexpr int kBottomContentMargin = 0;
    static constexpr qreal kEditingBlurRadius = 6;

    // ---- The rules, as plain functions ----
    static MainArea mainArea(bool hasCompletedOnboarding, bool hasFolders, bool hasThemes);
    static bool showsHeaderAndFooter(bool hasCompletedOnboarding, bool hasFolders);
    // The first four themes by order (stable), each as its tint's colour; blue, purple, teal
    // and pink without themes.
    static QList<QColor> auroraTints(const QList<Theme>& themes, bool dark);
    static bool showsDropHighlight(bool isDropTarget, bool draggingFolder, bool columnTargeted);
    // Content height plus the insets, less the view's height; negative when the content is shorter.
    static double overflow(double contentHeight, double topInset, double bottomInset, double containerHeight);
    // More than 2 of content below the visible part.
    static bool hasMoreBelow(double contentHeight, double bottomInset, double visibleMaxY);

    explicit PanelRootView(AppModel* model, QWidget* parent = nullptr);
    ~PanelRootView() override;

    AppModel* model() const { return m_model; }
    TileGlider* tileSpace() const { return m_tileSpace; }
    // Where the theme columns' ends are, for the drops.
    ColumnEndZones* columnEnds() const { return m_columnEnds; }
    PanelDropDelegate& dropDelegate() { return m_drop; }
    bool isDropTarget() const { return m_isDropTarget; }
    bool hasMoreBelow() const { return m_hasMoreBelow; }
    MainArea shownMainArea() const { return m_mainArea; }
    // The last overflow measured (reported or not).
    std::optional<double> measuredOverflow() const { return m_overflow; }

    // ---- The parts, for tests, pictures and the panel ----
    PanelHeader* header() const { return m_header; }
    PanelFooter* footer() const { return m_footer; }
    QScrollArea* scrollArea() const { return m_scroll; }
    ThemeColumnsView* board() const { return m_board; }
    SearchResultsView* results() const { return m_results; }
    OnboardingView* onboarding() const;
    EmptyStateView* emptyState() const;
    SortUndoBanner* sortBanner() const { return m_sortBanner; }
    GettingStartedBanner* tourBanner() const { return m_tourBanner; }
    AliasSuggestionBanner* aliasBanner() const;
    DropHighlight* dropHighlight() const { return m_highlight; }
    IntelligenceGlow* busyGlow() const { return m_glow; }
    FolderSpread* spread() const { return m_spread; }
    QWidget* editor() const { return m_editor; }
    // Whether the column is blurred and inert (a theme is open in the editor).
    bool isColumnInert() const;
    // How much of the bottom fade is on: 0 … 1.
    qreal bottomFadeAmount() const;

    // Measures the scroll view now and reports what changed (normally after each layout).
    void measureScroll();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BlurCover;

    void buildScrollContent();
    void updateMainArea();
    void updateSections();
    // The board gives way to the results (or back): the one fades out over the other, and the
    // tiles of the folders both show glide from one place to the other.
    void switchSearch(bool searching);
    // The tiles of the first run glide into the cards that now hold their folders.
    void glideFromOnboarding();
    // Places in this view's coordinates that lie in the scroll view's visible part.
    QHash<QString, QRectF> inSight(const QHash<QString, QRectF>& places) const;
    void updateAlias();
    void updateAurora();
    void updateGlow();
    void updateHighlight();
    void updateSpreadSource();
    void updateEditor();
    void installHomonyms();
    void scheduleMeasure();
    void layoutLayers();
    QImage snapshotColumn();
    void setDropTarget(bool targeted);

    QPointer<AppModel> m_model;
    TileGlider* m_tileSpace = nullptr;
    // Made first, so that it is gone before the zones that register in it.
    ColumnEndZones* m_columnEnds;
    PanelDropDelegate m_drop;
    DropTarget m_dropTarget;
    bool m_isDropTarget = false;
    bool m_hasMoreBelow = false;
    MainArea m_mainArea = MainArea::board;
    // Whether the results are shown (they follow the model a turn later when a search starts).
    bool m_searching = false;
    bool m_switchPending = false;
    QHash<QString, QRectF> m_onboardingPlaces;
    QHash<QString, TileGlider::Look> m_onboardingLooks;
    std::optional<Spring> m_onboardingSpring;
    std::optional<double> m_overflow;
    bool m_measurePending = false;

    AuroraBackground* m_aurora;
    QWidget* m_column;
    QWidget* m_headerBox;
    PanelHeader* m_header;
    QWidget* m_main;
    QWidget* m_footerBox;
    PanelFooter* m_footer;
    QScrollArea* m_scroll;
    QWidget* m_content;
    SortUndoBanner* m_sortBanner;
    GettingStartedBanner* m_tourBanner;
    QPointer<AliasSuggestionBanner> m_aliasBanner;
    SearchResultsView* m_results;
    QWidget* m_boardGroup;
    SuggestionsRow* m_suggestions;
    ThemeColumnsView* m_board;
    BottomFade* m_fade;
    QPointer<OnboardingView> m_onboarding;
    QPointer<EmptyStateView> m_empty;
    FolderSpread* m_spread;
    BlurCover* m_cover;
    QPointer<QWidget> m_editor;
    std::optional<QUuid> m_editorTheme;
    AnimatedValue* m_columnOpacity;
    AnimatedValue* m_boardOpacity;
    DropHighlight* m_highlight;
    IntelligenceGlow* m_glow;
};
