#pragma once

#include "insights/FolderDiscovery.h"
#include "library/Theme.h"
#include "model/KeyCombo.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class FrameDriver;
class IntelligenceText;
class PanelButton;
class RollingCount;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class AnimatedValue;
class TileFlowLayout;

// One found folder in the onboarding grid: its glyph in the tile's tint when selected (grey and
// faded when not), its name and where it lives, and a check in the corner. A click toggles it.
class CandidateTile : public QAbstractButton {
    Q_OBJECT
public:
    CandidateTile(const FolderDiscovery::Candidate& candidate, ThemeTint tint, QWidget* parent = nullptr);

    const FolderDiscovery::Candidate& candidate() const { return m_candidate; }
    ThemeTint tint() const { return m_tint; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The plate; the tile keeps a little room around it to grow into when hovered.
    static constexpr QSize kSize { 124, 112 };
    QSize sizeHint() const override;

    // Where the motion stands: hover 0 … 1, selection 0 … 1 (the tint, the check), and the
    // check's size while it bounces (1 at rest).
    qreal hoverAmount() const;
    qreal selectionAmount() const;
    qreal checkScale() const;
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF plateRect() const;
    QRectF checkRect() const;

    FolderDiscovery::Candidate m_candidate;
    ThemeTint m_tint;
    bool m_selected = false;
    bool m_hovered = false;
    AnimatedValue* m_hover;
    AnimatedValue* m_selection;
    AnimatedValue* m_check;
};

// A placeholder tile that pulses while discovery runs.
class SkeletonTile : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonTile(int index, QWidget* parent = nullptr);
    int index() const { return m_index; }
    bool isAnimating() const;
    // 0.03 … 0.1 over the dark glass, at time t.
    static qreal fillOpacity(int index, double t);
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    FrameDriver* m_driver;
};

// The first-run screen: a greeting, three tips, the recently used folders that discovery found
// (the first fourteen selected), and the two ways on: Skip, or Add These Folders.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(AppModel* model, QWidget* parent = nullptr);

    // The 11 tints handed out by position.
    static const QList<ThemeTint>& palette();
    static ThemeTint tintFor(int position);

    // Where the hot key in force comes from (the program's hot-key centre); none while no hot
    // key is registered, and then the keyboard tip is left out.
    static void setRegisteredHotKeyProvider(std::function<std::optional<KeyCombo>()> provider);
    void refreshTips();

    QList<SkeletonTile*> skeletons() const;
    QList<CandidateTile*> tiles() const;
    QString countText() const;
    QString subtitleText() const;
    QStringList tipTexts() const;
    qreal privacyNoteOpacity() const;
    PanelButton* addButton() const { return m_add; }
    PanelButton* skipButton() const { return m_skip; }
    bool isTitleShown() const { return m_titleShown; }
    // The title's entrance: 0 hidden, 1 in place (the spring may pass 1 a little).
    qreal titleProgress() const;
    bool isCountRolling() const;

    void toggle(const FolderDiscovery::Candidate& candidate);
    void skip();
    void addSelected();

    // Ends the program, for Ctrl+Q as everywhere in the panel; QCoreApplication::quit by default.
    std::function<void()> quit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildGrid();
    void refreshSelection();
    void refreshStatus();
    void panelVisibilityChanged();
    void applyTitlePose();

    AppModel* m_model;
    QWidget* m_titleBlock;
    QWidget* m_welcome;
    QWidget* m_tipsRow;
    AnimatedValue* m_title;
    bool m_titleShown = false;
    bool m_revealPending = false;
    IntelligenceText* m_tagline;
    QHBoxLayout* m_tips;
    QLabel* m_subtitle;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    TileFlowLayout* m_flow;
    QLabel* m_privacy;
    qreal m_privacyOpacity = 0;
    PanelButton* m_skip;
    RollingCount* m_count;
    PanelButton* m_add;
    std::function<void()> m_recolour;
};
