#pragma once

#include "insights/FolderDiscovery.h"
#include "library/Theme.h"

#include <QAbstractButton>

class AnimatedValue;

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
    // Room around the plate for it to grow into when hovered.
    static constexpr int kMargin = 3;
    QSize sizeHint() const override;

    // Where the motion stands: hover 0 … 1, selection 0 … 1 (the tint, the check), and the
    // check's size while it bounces (1 at rest).
    qreal hoverAmount() const;
    qreal selectionAmount() const;
    qreal checkScale() const;
    bool isAnimating() const;

    // Where the name starts, in the tile's coordinates: the middle of its first line's top edge.
    QPointF nameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF plateRect() const;
    QRectF checkRect() const;
    // The glyph, 58 wide, 10 below the plate's top, centred.
    QRectF glyphFrame() const;

    FolderDiscovery::Candidate m_candidate;
    ThemeTint m_tint;
    bool m_selected = false;
    bool m_hovered = false;
    AnimatedValue* m_hover;
    AnimatedValue* m_selection;
    AnimatedValue* m_check;
};
