#pragma once

#include "insights/FolderDiscovery.h"
#include "library/Theme.h"
#include "panel/CandidateTile.h"
#include "panel/SkeletonTile.h"
#include "model/KeyCombo.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppModel;
class AuroraBackground;
class BottomFade;
class IntelligenceText;
class PanelButton;
class RollingCount;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class AnimatedValue;
class TileFlowLayout;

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
    // The grid fades out at its foot while more candidates lie below, into the panel's
    // background: the window's colour and `aurora`'s wash.
    void setAurora(AuroraBackground* aurora);
    bool hasMoreBelow() const { return m_hasMoreBelow; }
    qreal bottomFadeAmount() const;

    void toggle(const FolderDiscovery::Candidate& candidate);
    void skip();
    void addSelected();

    // Ends the program, for Ctrl+Q as everywhere in the panel; QCoreApplication::quit by default.
    std::function<void()> quit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildGrid();
    void refreshSelection();
    void refreshStatus();
    void panelVisibilityChanged();
    void applyTitlePose();
    void measureGrid();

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
    BottomFade* m_fade;
    bool m_hasMoreBelow = false;
    QLabel* m_privacy;
    qreal m_privacyOpacity = 0;
    PanelButton* m_skip;
    RollingCount* m_count;
    PanelButton* m_add;
    std::function<void()> m_recolour;
};
